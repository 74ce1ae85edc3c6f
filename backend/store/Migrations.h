#pragma once
// Versioned schema. schema_version holds one row per applied migration; opening a Store applies
// the missing ones in order, each in its own transaction. Append new migrations at the end of the
// list in Migrations.cpp; never change one that has shipped.
//
// SQL kept portable (a PostgreSQL store can follow): INTEGER/BIGINT, TEXT, dates as ISO text
// 'yyyy-mm-dd', amounts as scaled whole numbers (column comment says the scale), explicit keys.

#include <span>
#include <string_view>

namespace zalt::backend {

class Connection;

struct Migration {
    int version;
    std::string_view name;
    std::string_view sql;
};

std::span<const Migration> migrations();
int schemaVersion(Connection& c); // 0 for a new database
void migrate(Connection& c);

} // namespace zalt::backend
