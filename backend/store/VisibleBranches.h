#pragma once
// The establishments of a company whose data a user may see: the ones granted to the user in
// user_establishments and the one the user's login opens (users). A subquery for
// "establishment_id IN (...)", answered from the primary keys of both tables once per statement.

#include <string>

namespace zalt::backend {

// `user` and `company` are the numbers of the statement's parameters holding them ("?N").
std::string visibleBranchIds(int user, int company);

} // namespace zalt::backend
