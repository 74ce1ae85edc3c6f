#pragma once
// The demo data set: companies and establishments that reach every company/establishment rule of
// the client (printer model, NF layouts), users with and without each right, and, area by area,
// the business data. Demo passwords are part of the demo data; --demo prints them.

#include "replies/Formats.h"
#include "store/Passwords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zalt::backend {

class Connection;
class Store;

struct DemoLogin {
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::string login;
    std::string password;
    std::vector<std::string_view> rights;
};

struct DemoEstablishment {
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::string_view city;
    std::string_view stateCode;
};

const std::vector<DemoLogin>& demoLogins();
const std::vector<DemoEstablishment>& demoEstablishments();
// The user code the demo gives a login (0 when there is no such demo login).
std::int64_t demoUserCode(std::int64_t company, std::string_view login);

// What each area's fill function gets; all areas run in one transaction.
struct DemoContext {
    Connection& c;
    Date today;
};

// Fills an empty database; returns false and changes nothing when it already holds companies.
// The demo passwords are hashed with `cost` (tests use the minimal one).
bool fillDemoData(Store& store, const Date& today, const HashCost& cost = kInteractiveHashCost);

// Areas, in the order fillDemoData() runs them. A new area adds its function here and a call in
// fillDemoData().
void fillDemoShell(DemoContext& ctx, const std::vector<std::string>& passwordHashes);

} // namespace zalt::backend
