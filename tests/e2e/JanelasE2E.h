#pragma once
// What the end-to-end tests do as a user in the main window: log in, choose a menu entry,
// find the window it opened, click a button.
#include "e2e/ClienteReal.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt::test {

// What a user can click: shown and enabled; then clicked with the mouse.
inline void clica(QAbstractButton* botao) {
    ASSERT_NE(botao, nullptr);
    ASSERT_TRUE(botao->isVisible()) << botao->objectName().toStdString();
    ASSERT_TRUE(botao->isEnabled()) << botao->objectName().toStdString();
    QTest::mouseClick(botao, Qt::LeftButton);
}

// A menu entry chosen by the user: enabled, then triggered.
inline void escolhe(MDIMenu& menu, const char* entrada) {
    auto* acao = menu.findChild<QAction*>(QLatin1String(entrada));
    ASSERT_NE(acao, nullptr) << entrada;
    ASSERT_TRUE(acao->isEnabled()) << entrada;
    acao->trigger();
}

// The window of that type open in the main window's MDI area; null when none.
template <typename Janela> Janela* janelaAberta(MDIMenu& menu) {
    for (QMdiSubWindow* sub : menu.mdiArea()->subWindowList())
        if (auto* j = qobject_cast<Janela*>(sub->widget())) return j;
    return nullptr;
}

// Starts the main window and logs in through the login window; returns when the branch name
// has arrived in the status bar.
inline void entra(MDIMenu& menu, ClienteReal& c, const QString& empresa, const QString& usuario,
                  const QString& senha) {
    {
        AoAbrirModal login(digitaLogin(empresa, usuario, senha));
        ASSERT_TRUE(menu.iniciar());
        ASSERT_TRUE(login.executou());
    }
    ASSERT_TRUE(esperaAte([&] { return !menu.painel2()->text().isEmpty(); }))
        << c.boxes.texts().join(" | ").toStdString();
}

} // namespace zalt::test
