#pragma once
// Financial documents in bulk for the tests and the benchmark: duplicatas (type 1) of one company,
// in turn over the given establishments and the company's customers, due over two years.

#include "store/Database.h"

#include <cstdint>
#include <span>

namespace zalt::backend::test {

void addDuplicatas(Connection& c, std::int64_t company, std::span<const std::int64_t> establishments,
                   int count);

} // namespace zalt::backend::test
