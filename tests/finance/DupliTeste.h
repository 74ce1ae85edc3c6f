#pragma once
// Replies and a window for the tests of the duplicata search window and its printout.
#include "finance/FrmPesqDupli.h"
#include "shell/ContextoTeste.h"
#include "support/ReplyBuilders.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace zalt::test {

// One sel_duplicata row; the fields given replace the defaults (a receivable duplicata of a
// company customer, charged at its own address).
Fields documentoDupli(const Fields& troca = {});
QByteArray filiaisDupli(); // SP MATRIZ 100, CAMPINAS 5281, SANTOS 5282
QByteArray emitenteDupli(const Fields& troca = {});

// The fake context logged in as company 100 / establishment 100, user 10001 at ZALTSQL01,
// answering sel_filiais; and the window, shown (its first activation done).
struct JanelaDupli {
    JanelaDupli();
    void pesquisa(const QString& tipo, const std::vector<Fields>& linhas); // chooses the type, types the
                                                                           // due date and searches
    ContextoTeste t;
    std::unique_ptr<FrmPesqDupli> janela;
};

} // namespace zalt::test
