#pragma once
// The real page printer: QPainter on a PDF writer, full page on the document's paper (A4, or A5
// turned), 1200 dpi, positions in centimetres turned into device units. The document is drawn in
// memory and handed, complete, to the installation's spooler as one PDF job when it ends: the
// spooler sends it to the CUPS queue or writes it into the print folder, so a document is printed
// whole or not at all, and a failed delivery is reported as the failure of the document.
//
// Each picture file is loaded once per document and the same image is painted wherever it
// recurs, so a document of many pages stores it once.
#include "platform/Clock.h"
#include "platform/PageCanvas.h"
#include "platform/Spooler.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <functional>
#include <memory>

namespace zalt {

class QtPageCanvas : public PageCanvas {
public:
    // A document for the spooler, named after the document ("Nota Fiscal 123") and the time it
    // is drawn at (a print folder names its file after both), on that paper.
    QtPageCanvas(Spooler& spooler, QString nomeDocumento, QDateTime criadoEm, Paper papel = Paper::A4);
    ~QtPageCanvas() override;
    QtPageCanvas(const QtPageCanvas&) = delete;
    QtPageCanvas& operator=(const QtPageCanvas&) = delete;

    bool text(double xCm, double yCm, const QString& text, const PageFont& font) override;
    bool line(double x1Cm, double y1Cm, double x2Cm, double y2Cm, int widthDots) override;
    bool picture(double xCm, double yCm, const QString& filePath) override;
    bool newPage() override;
    bool end() override;
    QString error() const override { return erro_; }

private:
    // Ready to draw: no earlier failure, and a pending new page started.
    bool pronto();
    bool falha(const QString& erro);
    double cm(double valor) const { return valor / 2.54 * pdf_.resolution(); }
    // The picture of the file, loaded on its first use in the document; null when unreadable.
    const QImage& figura(const QString& caminho);

    Spooler& spooler_;
    QString nome_;
    QDateTime criadoEm_;
    Paper papel_;
    QBuffer documento_;
    QPdfWriter pdf_;
    QPainter painter_;
    QString erro_;
    bool falhou_ = false;
    bool encerrado_ = false;
    bool paginaPendente_ = false;
    QHash<QString, QImage> figuras_;
};

// The installation's page printer: each call opens a new document named as given, on the paper
// given, drawn now by the clock, for the spooler.
PageCanvasOpener impressoraPagina(Spooler& spooler, const Clock& clock);

} // namespace zalt
