#pragma once
// The help window: whom to ask for support (contacts and picture from the settings).
#include <QDialog>

class QPushButton;

namespace zalt {

class Contexto;

class frmAjuda : public QDialog {
    Q_OBJECT
public:
    explicit frmAjuda(Contexto& ctx, QWidget* parent = nullptr);
    QPushButton* cmdVoltar() const { return cmdVoltar_; }

    // The picture shown: AJUDA.jpg in the pictures folder of the settings.
    static QString caminhoFigura(const Contexto& ctx);

private:
    QPushButton* cmdVoltar_;
};

} // namespace zalt
