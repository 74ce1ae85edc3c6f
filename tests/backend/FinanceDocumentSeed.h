#pragma once
// Financial documents in bulk for the tests: receivables of type 1 (duplicatas)
// at one establishment, spread over the company's customers and a few months before 25/12/2009.

#include "store/Database.h"

#include <cstdint>

namespace zalt::backend::test {

void addDuplicatas(Connection& c, std::int64_t company, std::int64_t establishment, int count);

} // namespace zalt::backend::test
