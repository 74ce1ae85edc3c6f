#pragma once
// Replies of read commands kept and served again while the database has not changed.
//
// An entry is the reply, the key that selected its data (replyKey) and the change generation read
// before it was computed (Store::changeGeneration). It is served only while the generation is still
// the same: any commit afterwards, whatever it touched and whoever made it (this server, another
// program, another server on the same file), makes every kept reply stale. A reply computed while a
// commit lands carries the generation from before it, so it is never served once the commit is seen.
// The memory is bounded: stale entries go first, then any, and a reply larger than a shard's share
// is not kept at all.

#include "replies/Formats.h"
#include "replies/Reply.h"
#include "session/Request.h"
#include "session/Sessions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zalt::backend {

// Everything that selects the data of a reply: the server's date, the command, every field of the
// session and every key and value of the request in order. Each part is written with its length, so
// that no two different requests give the same key whatever bytes their values hold.
std::string replyKey(const Date& today, std::string_view command, const Session& session, const Request& req);

class ReplyCache {
public:
    static constexpr std::size_t kDefaultBytes = 32u << 20;

    explicit ReplyCache(std::size_t maxBytes = kDefaultBytes);

    // The reply kept under key, when it was computed at this generation; else null.
    std::shared_ptr<const Reply> find(const std::string& key, std::uint64_t generation) const;
    // Keeps the reply computed from the database as it was at `generation` (read before computing).
    void keep(std::string key, std::uint64_t generation, std::shared_ptr<const Reply> reply);

    std::size_t bytes() const; // what the entries take, keys included
    std::size_t size() const;  // entries, stale ones included

private:
    static constexpr std::size_t kShards = 8; // a reply of up to 4 MiB is kept
    struct Entry {
        std::uint64_t generation = 0;
        std::shared_ptr<const Reply> reply;
        std::size_t bytes = 0;
    };
    struct Shard {
        mutable std::mutex mutex;
        std::unordered_map<std::string, Entry> entries;
        std::size_t bytes = 0;
    };
    Shard& shardOf(const std::string& key) const;
    static void makeRoom(Shard& shard, std::size_t needed, std::size_t budget, std::uint64_t generation);

    std::size_t shardBudget_;
    mutable std::array<Shard, kShards> shards_;
};

} // namespace zalt::backend
