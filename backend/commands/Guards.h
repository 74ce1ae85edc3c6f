#pragma once
// Right checks on the server, for the commands that change data or show protected documents.
// They read the rights from the store on every call, so a right taken away counts at once.

#include "session/Sessions.h"

#include <span>
#include <string>
#include <string_view>

namespace zalt::backend {

class Store;

bool hasRight(const Session& session, Store& store, std::string_view transaction);
// Throws Refused with noRightText(transaction) unless the user holds the right.
void requireRight(const Session& session, Store& store, std::string_view transaction);
// Throws Refused (naming the first) unless the user holds at least one of the rights.
void requireAnyRight(const Session& session, Store& store, std::span<const std::string_view> transactions);

std::string noRightText(std::string_view transaction);

} // namespace zalt::backend
