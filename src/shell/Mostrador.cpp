#include "Mostrador.h"
#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QLabel>

namespace zalt {

namespace {

const char* const kPropriedade = "zaltMostrador";

// What a screen reader gets from a value display: name = the caption, value and text = the
// value shown.
class MostradorAcessivel : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MostradorAcessivel(QLabel* rotulo) : QAccessibleWidget(rotulo, QAccessible::StaticText) {}

    QString text(QAccessible::Text tipo) const override {
        if (tipo == QAccessible::Value) return valor();
        return QAccessibleWidget::text(tipo);
    }
    QAccessible::State state() const override {
        QAccessible::State estado = QAccessibleWidget::state();
        estado.readOnly = true;
        return estado;
    }
    void* interface_cast(QAccessible::InterfaceType tipo) override {
        if (tipo == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(tipo);
    }

    // The value as read-only text: no selection, no cursor.
    void selection(int, int* inicio, int* fim) const override { *inicio = *fim = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int inicio, int fim) const override { return valor().mid(inicio, fim - inicio); }
    int characterCount() const override { return int(valor().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int deslocamento, int* inicio, int* fim) const override {
        *inicio = *fim = deslocamento;
        return {};
    }

private:
    QString valor() const { return static_cast<QLabel*>(widget())->text(); }
};

QAccessibleInterface* fabricaMostrador(const QString&, QObject* objeto) {
    auto* rotulo = qobject_cast<QLabel*>(objeto);
    if (!rotulo || !rotulo->property(kPropriedade).toBool()) return nullptr;
    return new MostradorAcessivel(rotulo);
}

} // namespace

QLabel* criaMostrador(QWidget* parent, const QString& nome, const QString& rotulo) {
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaMostrador);
        return true;
    }();
    Q_UNUSED(instalada);

    auto* mostrador = new QLabel(parent);
    mostrador->setObjectName(nome);
    mostrador->setProperty(kPropriedade, true);
    mostrador->setAccessibleName(rotulo);
    mostrador->setTextFormat(Qt::PlainText); // the server's texts are never markup
    mostrador->setFrameStyle(QFrame::Panel | QFrame::Plain);
    mostrador->setLineWidth(1);
    mostrador->setAutoFillBackground(true);
    QPalette cores = mostrador->palette();
    cores.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    mostrador->setPalette(cores);
    return mostrador;
}

} // namespace zalt
