#pragma once
#include <string>

namespace zalt::backend {

// The time a change is recorded with: UTC, ISO 8601 ("2009-12-25T14:03:00Z").
std::string utcTimestamp();

} // namespace zalt::backend
