/*
 * Keeps the command table in a map keyed by the lower-cased name, so registration and lookup both
 * fold ASCII case before touching the map. add refuses an entry without a handler or with a name
 * already taken. keepReplies and writeNothing change the flags of entries already added, so they
 * must run after the add calls. checkSessionKeys compares each listed request key with the
 * session, stopping at the first one that fails. Mistakes in building the table throw
 * std::logic_error, while a request that does not match throws Refused.
 */
#include "commands/Registry.h"

#include <stdexcept>

namespace zalt::backend {

namespace {
// Folds only the bytes A to Z. Bytes of non-ASCII letters, such as UTF-8 accents, pass unchanged,
// so "AÇÃO" and "ação" become different keys.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
} // namespace

void CommandRegistry::add(CommandDef def) {
    // The key is computed before def is moved into the map. The handler check below still reads
    // def.name for its error text.
    std::string key = lowerAscii(def.name);
    if (!def.handler) throw std::logic_error("command without handler: " + def.name);
    // emplace leaves the map unchanged when the lower-cased key already exists, so "LOGIN" and
    // "login" count as the same name and the second add throws.
    if (!commands_.emplace(std::move(key), std::move(def)).second)
        throw std::logic_error("command registered twice");
}

const CommandDef* CommandRegistry::find(std::string_view name) const {
    auto it = commands_.find(lowerAscii(name));
    return it == commands_.end() ? nullptr : &it->second;
}

CommandDef& CommandRegistry::named(std::string_view name) {
    auto it = commands_.find(lowerAscii(name));
    if (it == commands_.end()) throw std::logic_error("no such command: " + std::string(name));
    return it->second;
}

void CommandRegistry::keepReplies(std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        CommandDef& def = named(name);
        // Only Session commands may keep replies. Marking one also clears writes, because a kept
        // reply is served again without running anything.
        if (def.access != Access::Session)
            throw std::logic_error("reply of a public command kept: " + std::string(name));
        def.keepsReply = true;
        def.writes = false;
    }
}

void CommandRegistry::writeNothing(std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names)
        named(name).writes = false;
}

// Each listed key must be present in the request. An empty value passes only when mayBeEmpty is
// set. Otherwise ServerName is compared as text, and the other fields are parsed strictly as whole
// numbers and compared with the session's codes. The first key that fails throws.
void checkSessionKeys(const Request& req, const Session& session, const std::vector<SessionKey>& keys) {
    for (const SessionKey& k : keys) {
        const std::string* value = req.find(k.key);
        if (!value) throw Refused(missingKeyText(k.key));
        // An empty value skips the comparison entirely: with mayBeEmpty, Id_Etb_Zalt="" is
        // accepted whatever the session's establishment is.
        if (value->empty() && k.mayBeEmpty) continue;
        bool same = false;
        if (k.field == SessionField::ServerName) {
            same = *value == session.serverName;
        } else {
            const auto n = parseWholeNumber(*value);
            if (!n) throw Refused(invalidValueText(k.key));
            switch (k.field) {
            case SessionField::User:
                same = *n == session.userCode;
                break;
            case SessionField::Company:
                same = *n == session.company;
                break;
            case SessionField::Establishment:
                same = *n == session.establishment;
                break;
            // Already handled as text above; it is listed so the switch names every enumerator.
            case SessionField::ServerName:
                break;
            }
        }
        if (!same) throw Refused(std::string(kSessionMismatchText));
    }
}

} // namespace zalt::backend
