#include "store/VisibleBranches.h"

namespace zalt::backend {

std::string visibleBranchIds(int user, int company) {
    const std::string u = "?" + std::to_string(user);
    const std::string c = "?" + std::to_string(company);
    return "SELECT establishment_id FROM user_establishments WHERE user_code = " + u + " AND company_code = " + c +
           " UNION SELECT establishment_id FROM users WHERE user_code = " + u + " AND company_code = " + c;
}

} // namespace zalt::backend
