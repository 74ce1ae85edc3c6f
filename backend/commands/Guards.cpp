/*
 * Checks a session user's transaction rights against the store and turns a missing right into
 * Refused with text naming the transaction. hasRight is the only query, and the two require
 * functions wrap it.
 */
#include "commands/Guards.h"

#include "replies/Reply.h"
#include "store/Database.h"
#include "store/ShellStore.h"

namespace zalt::backend {

std::string noRightText(std::string_view transaction) {
    return "Usuário sem direito de acesso à transação " + std::string(transaction) + ".";
}

bool hasRight(const Session& session, Store& store, std::string_view transaction) {
    return userHasRight(store.connection(), session.userCode, transaction);
}

void requireRight(const Session& session, Store& store, std::string_view transaction) {
    if (!hasRight(session, store, transaction)) throw Refused(noRightText(transaction));
}

void requireAnyRight(const Session& session, Store& store, std::span<const std::string_view> transactions) {
    for (std::string_view t : transactions)
        if (hasRight(session, store, t)) return;
    // Reached only when no listed right is held; with an empty span this always refuses, naming an
    // empty transaction.
    throw Refused(noRightText(transactions.size() ? *transactions.begin() : std::string_view()));
}

} // namespace zalt::backend
