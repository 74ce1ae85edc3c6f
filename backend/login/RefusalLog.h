#pragma once
// Refused logins (LoginThrottle) written by who is refused rather than by attempt, so that a client
// that hammers a wait, however fast, adds a few lines to the log: the first refusal of a wait writes
// its line (the client's address and the account as typed), the further ones are counted, and their
// number goes in one line when the wait ends or a minute after the last line, whichever comes first.
// Refusals count together by address and account while the account waits, or by address alone while
// the address itself waits, whatever accounts it tries. A thread of its own writes the counts that
// fall due while nobody is refused; what is counted when the log ends is written then.

#include "http/AccessLog.h"
#include "login/LoginThrottle.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace zalt::backend {

class RefusalLog {
public:
    using Clock = LoginLimits::Clock;

    // clock: the throttle's (empty: the steady clock). At most maxEntries counts are kept; when one
    // more is needed, all are written out first.
    RefusalLog(AccessLog& log, std::function<Clock::time_point()> clock, std::size_t maxEntries);
    ~RefusalLog();
    RefusalLog(const RefusalLog&) = delete;
    RefusalLog& operator=(const RefusalLog&) = delete;

    struct Refusal {
        std::uint64_t who; // the pair of address and account, or the address when it waits itself
        const LoginThrottle::Lockout& lockout;
        std::string_view address, company, user; // as the line shows them
        std::string_view result;                 // the reply's text
        std::chrono::nanoseconds took;
    };
    void refused(const Refusal& refusal);

private:
    struct Entry {
        std::string address, company, user; // of the first refusal
        bool anyAccount = false;
        std::uint64_t count = 0; // since the last line
        Clock::time_point waitEnds, nextLine;
    };

    Clock::time_point now() const;
    // Writes the count of `entry` when its line is due; true when its wait has ended (it goes).
    bool writeIfDue(Entry& entry, Clock::time_point now);
    void writeCount(Entry& entry);
    void writeDue();

    AccessLog& log_;
    const std::function<Clock::time_point()> clock_;
    const std::size_t maxEntries_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::thread writer_; // last: starts once the rest is built
};

} // namespace zalt::backend
