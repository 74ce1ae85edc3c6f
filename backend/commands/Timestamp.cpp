/*
 * Formats the current UTC time to whole seconds with gmtime_r and strftime. The 32-byte buffer
 * holds the 20-character result and its terminator.
 */
#include "commands/Timestamp.h"

#include <ctime>

namespace zalt::backend {

std::string utcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace zalt::backend
