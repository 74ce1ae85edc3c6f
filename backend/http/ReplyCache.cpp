/*
 * Builds reply keys and keeps replies in eight mutex-guarded shards, chosen by hashing the key,
 * each with an equal share of the byte budget. find returns an entry only when its stored
 * generation equals the caller's. keep charges each entry for its key, body, log result and a
 * fixed overhead, then frees room through makeRoom before inserting. bytes and size lock one shard
 * at a time, so their totals are not one snapshot.
 */
#include "http/ReplyCache.h"

#include <functional>

namespace zalt::backend {

namespace {

// The length prefix keeps parts apart: "ab","c" gives "2:ab1:c", but "a","bc" gives "1:a2:bc".
void appendPart(std::string& key, std::string_view part) {
    key += std::to_string(part.size());
    key += ':';
    key += part;
}

void appendNumber(std::string& key, std::int64_t n) {
    key += std::to_string(n);
    key += ';';
}

// Map node, hash and bookkeeping of an entry besides its key and reply bytes.
constexpr std::size_t kEntryOverhead = 128;

} // namespace

std::string replyKey(const Date& today, std::string_view command, const Session& session, const Request& req) {
    std::string key;
    key.reserve(128);
    // year*10000+month*100+day makes one number per day, so every key changes when the date does.
    appendNumber(key, today.year * 10000 + today.month * 100 + today.day);
    appendPart(key, command);
    appendNumber(key, session.userCode);
    appendNumber(key, session.company);
    appendNumber(key, session.establishment);
    appendPart(key, session.serverName);
    appendPart(key, session.login);
    appendNumber(key, static_cast<std::int64_t>(req.params().size()));
    for (const auto& [name, value] : req.params()) {
        appendPart(key, name);
        appendPart(key, value);
    }
    return key;
}

// Integer division, so the default 32 MiB gives each shard 4 MiB.
ReplyCache::ReplyCache(std::size_t maxBytes) : shardBudget_(maxBytes / kShards) {}

ReplyCache::Shard& ReplyCache::shardOf(const std::string& key) const {
    return shards_[std::hash<std::string>{}(key) % kShards];
}

std::shared_ptr<const Reply> ReplyCache::find(const std::string& key, std::uint64_t generation) const {
    Shard& shard = shardOf(key);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.entries.find(key);
    if (it == shard.entries.end() || it->second.generation != generation) return nullptr;
    return it->second.reply;
}

void ReplyCache::makeRoom(Shard& shard, std::size_t needed, std::size_t budget, std::uint64_t generation) {
    auto erase = [&shard](auto it) {
        shard.bytes -= it->second.bytes;
        return shard.entries.erase(it);
    };
    // First pass, in the map's order: it drops only entries older than the incoming generation,
    // and stops once the new cost fits.
    for (auto it = shard.entries.begin(); it != shard.entries.end() && shard.bytes + needed > budget;)
        it = it->second.generation < generation ? erase(it) : std::next(it);
    // Then any entry goes, in hash-map order rather than by age, until the cost fits or the shard
    // is empty.
    while (shard.bytes + needed > budget && !shard.entries.empty())
        erase(shard.entries.begin());
}

void ReplyCache::keep(std::string key, std::uint64_t generation, std::shared_ptr<const Reply> kept) {
    const std::size_t cost = key.size() + kept->body.size() + kept->logResult.size() + kEntryOverhead;
    // A cost above the shard budget is never kept, which also means makeRoom can always free
    // enough room.
    if (cost > shardBudget_) return;
    Shard& shard = shardOf(key);
    std::lock_guard lock(shard.mutex);
    if (const auto it = shard.entries.find(key); it != shard.entries.end()) {
        // An equal or older generation is replaced, and its bytes are subtracted first so
        // shard.bytes stays exact.
        if (it->second.generation > generation) return; // a newer reply is kept already
        shard.bytes -= it->second.bytes;
        shard.entries.erase(it);
    }
    makeRoom(shard, cost, shardBudget_, generation);
    shard.bytes += cost;
    shard.entries.emplace(std::move(key), Entry{generation, std::move(kept), cost});
}

std::size_t ReplyCache::bytes() const {
    std::size_t total = 0;
    for (const Shard& s : shards_) {
        std::lock_guard lock(s.mutex);
        total += s.bytes;
    }
    return total;
}

std::size_t ReplyCache::size() const {
    std::size_t total = 0;
    for (const Shard& s : shards_) {
        std::lock_guard lock(s.mutex);
        total += s.entries.size();
    }
    return total;
}

} // namespace zalt::backend
