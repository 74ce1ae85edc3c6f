#pragma once
// The demo companies, establishments and users: they reach every company/establishment rule of
// the client (printer model, NF layouts), with users with and without each right. Demo passwords
// are part of the demo data; --demo prints them.

#include "demo/DemoContext.h"
#include "store/Passwords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zalt::backend {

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

// The hashes of the demo users' passwords, in the order fillDemoShell() stores the users. Argon2id
// is slow by design: call it before taking the write lock.
std::vector<std::string> hashDemoPasswords(const HashCost& cost);
void fillDemoShell(DemoContext& ctx, const std::vector<std::string>& passwordHashes);

} // namespace zalt::backend
