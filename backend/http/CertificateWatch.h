#pragma once
// What the server says of its certificate's end while it serves it: at start, at each certificate
// read on SIGHUP, and at every hourly check. While it ends within 30 days, a line marked AVISO, once
// a day (and at once for each new certificate); once it has ended and is still served, an error line
// at every check, as clients refuse it.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace zalt::backend {

class CertificateWatch {
public:
    using Clock = std::chrono::system_clock;
    static constexpr std::chrono::hours kCheckEvery{1};

    struct Line {
        bool error = false; // true: the certificate has ended; false: it ends soon (AVISO)
        std::string text;
    };

    // A certificate starts being served (at start, on SIGHUP): its line, if one is due.
    std::optional<Line> serve(const std::filesystem::path& file, Clock::time_point notAfter,
                              Clock::time_point now);
    // The hourly check of the certificate served: its line, if one is due.
    std::optional<Line> check(Clock::time_point now);

private:
    std::optional<Line> lineAt(Clock::time_point now, bool renewed);

    std::mutex mutex_; // serve() on the signal's thread, check() on the watch's
    std::filesystem::path file_;
    std::optional<Clock::time_point> notAfter_; // none: nothing served
    std::optional<Clock::time_point> lastWarning_;
};

} // namespace zalt::backend
