#pragma once
// The real page printer: QPainter on QPrinter, A4, full page, high resolution, positions in
// centimetres turned into device units. Prints on a CUPS printer or into a PDF file.
//
// Each picture file is loaded once per document and the same image is painted wherever it
// recurs, so a document of many pages stores it once.
#include "platform/PageCanvas.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <memory>

namespace zalt {

class QtPageCanvas : public PageCanvas {
public:
    // A PDF file at the path.
    static std::unique_ptr<QtPageCanvas> paraPdf(const QString& caminho);
    // The named CUPS printer; an empty name: the system's default printer.
    static std::unique_ptr<QtPageCanvas> paraImpressora(const QString& nomeImpressora = {});

    ~QtPageCanvas() override;

    bool text(double xCm, double yCm, const QString& text, const PageFont& font) override;
    bool line(double x1Cm, double y1Cm, double x2Cm, double y2Cm, int widthDots) override;
    bool picture(double xCm, double yCm, const QString& filePath) override;
    bool newPage() override;
    bool end() override;
    QString error() const override { return erro_; }

private:
    QtPageCanvas();
    void inicia(const QString& destino);
    // Ready to draw: no earlier failure, and a pending new page started.
    bool pronto();
    bool falha(const QString& erro);
    double cm(double valor) const { return valor / 2.54 * printer_.resolution(); }
    // The picture of the file, loaded on its first use in the document; null when unreadable.
    const QImage& figura(const QString& caminho);

    QPrinter printer_;
    QPainter painter_;
    QString erro_;
    bool falhou_ = false;
    bool encerrado_ = false;
    bool paginaPendente_ = false;
    QHash<QString, QImage> figuras_;
};

} // namespace zalt
