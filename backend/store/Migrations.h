#pragma once
// Versioned schema. schema_version holds one row per applied migration; opening a Store applies
// the missing ones in order, each in its own transaction. Append new migrations at the end of the
// list in Migrations.cpp; never change one that has shipped.
//
// SQL kept portable (a PostgreSQL store can follow): INTEGER/BIGINT, TEXT, dates as ISO text
// 'yyyy-mm-dd', amounts as scaled whole numbers (column comment says the scale), explicit keys.

#include <functional>
#include <limits>
#include <span>
#include <string_view>

namespace zalt::backend {

class Connection;

// Where a migration reports each stored value it changes and what it could not bring to the new
// form (one line each, no "\n"): the server's log.
using MigrationLog = std::function<void(std::string_view line)>;

struct Migration {
    int version;
    std::string_view name;
    std::string_view sql;
    // Run after the SQL, in the same transaction, for data the SQL alone cannot convert.
    void (*convert)(Connection&, const MigrationLog&) = nullptr;
};

std::span<const Migration> migrations();
int schemaVersion(Connection& c); // 0 for a new database
// Applies the missing migrations up to `upTo` (all by default).
void migrate(Connection& c, const MigrationLog& log = {}, int upTo = std::numeric_limits<int>::max());

} // namespace zalt::backend
