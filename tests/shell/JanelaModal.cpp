#include "shell/JanelaModal.h"
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt::test {

namespace {
constexpr int kPassoMs = 10;
}

AoAbrirModal::AoAbrirModal(std::function<void(QWidget*)> acao, int timeoutMs)
    : acao_(std::move(acao)), timeoutMs_(timeoutMs) {
    timer_.setInterval(kPassoMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { verifica(); });
    timer_.start();
}

AoAbrirModal::~AoAbrirModal() {
    timer_.stop();
}

void AoAbrirModal::verifica() {
    decorrido_ += kPassoMs;
    if (!executou_) {
        QWidget* modal = QApplication::activeModalWidget();
        const bool visivel = modal && modal->isVisible();
        // Wait for the window to be active too: until then it has no keyboard focus.
        if (visivel && modal->isActiveWindow()) {
            executou_ = true;
            janela_ = modal->objectName();
            modal_ = modal;
            decorrido_ = 0;
            acao_(modal);
            if (!modal_ || !modal_->isVisible()) timer_.stop();
        } else if (decorrido_ >= timeoutMs_) {
            timer_.stop();
            ADD_FAILURE() << "Nenhuma janela modal abriu e ficou ativa em " << timeoutMs_ << " ms";
        } else if (visivel) {
            modal->activateWindow();
        }
        return;
    }
    // The action ran: watch that the window really closes.
    if (!modal_ || !modal_->isVisible()) {
        timer_.stop();
    } else if (decorrido_ >= timeoutMs_) {
        timer_.stop();
        ADD_FAILURE() << "A janela modal " << janela_.toStdString() << " continuou aberta";
        if (auto* dialogo = qobject_cast<QDialog*>(modal_.data()))
            dialogo->done(QDialog::Rejected);
        else
            modal_->close();
    }
}

void digita(QWidget* widget, const QString& texto) {
    for (const QChar c : texto) {
        if (c.unicode() < 128 && c.isPrint())
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void enter(QWidget* widget) {
    QTest::keyClick(widget, Qt::Key_Return);
}

bool esperaAte(const std::function<bool()>& condicao, int timeoutMs) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, kPassoMs);
        QTest::qWait(1);
    }
    return true;
}

} // namespace zalt::test
