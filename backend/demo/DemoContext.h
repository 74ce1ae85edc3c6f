#pragma once
// What each area's demo fill function gets; all areas run in one transaction.

#include "replies/Formats.h"

namespace zalt::backend {

class Connection;

struct DemoContext {
    Connection& c;
    Date today;
};

} // namespace zalt::backend
