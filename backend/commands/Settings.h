#pragma once
// Settings of the running server that commands read.

#include "replies/Formats.h"

#include <optional>
#include <string>

namespace zalt::backend {

// The version date of the current client; a client that sends this date or a later one is current.
inline constexpr std::string_view kCurrentClientVersionDate = "07/01/2009";

struct ServerSettings {
    std::string currentVersionDate{kCurrentClientVersionDate};
    std::optional<Date> fixedDate; // the server's date for tests and demos; else the local date

    Date today() const;
};

} // namespace zalt::backend
