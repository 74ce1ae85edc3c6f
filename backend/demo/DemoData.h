#pragma once
// The demo data set: the companies, establishments and users of the shell and, area by area, the
// business data that reaches every window and print layout of the client.

#include "demo/DemoShell.h"
#include "replies/Formats.h"
#include "store/Passwords.h"

namespace zalt::backend {

class Store;

// Fills an empty database; returns false and changes nothing when it already holds companies.
// The demo passwords are hashed with `cost` (tests use the minimal one).
bool fillDemoData(Store& store, const Date& today, const HashCost& cost = kInteractiveHashCost);

} // namespace zalt::backend
