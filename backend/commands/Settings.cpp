/*
 * Gives the server's date: the fixed date when one is set, otherwise the local calendar date, with
 * tm's 1900-based year and 0-based month turned into plain values.
 */
#include "commands/Settings.h"

#include <ctime>

namespace zalt::backend {

Date ServerSettings::today() const {
    if (fixedDate) return *fixedDate;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace zalt::backend
