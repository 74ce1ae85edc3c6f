#pragma once
// The page printer as the page-printer documents draw on it: positions in centimetres from
// the top-left corner of the page, texts in a named font, lines, pictures, pages.
//
// Every operation returns false when the device failed; error() then says why (Portuguese,
// for the user). Once a canvas has failed, every later operation does nothing and returns
// false, so a document stops at its first failure and reports it once.
#include "platform/Spooler.h"

#include <QString>
#include <functional>
#include <memory>

namespace zalt {

struct PageFont {
    QString name = QStringLiteral("Arial");
    double sizePt = 8.0;
    bool bold = false;
};

class PageCanvas {
public:
    virtual ~PageCanvas() = default;

    // The top-left corner of the text's first character cell stands at (x, y).
    virtual bool text(double xCm, double yCm, const QString& text, const PageFont& font) = 0;
    // A black line; its width is given in printer dots (1/600 inch).
    virtual bool line(double x1Cm, double y1Cm, double x2Cm, double y2Cm, int widthDots) = 0;
    // The picture file painted at its own size with its top-left corner at (x, y).
    virtual bool picture(double xCm, double yCm, const QString& filePath) = 0;
    // Starts the next page. A new page followed directly by end() adds no blank page.
    virtual bool newPage() = 0;
    // Ends the document and hands it to the printer (or closes the file); after a failure
    // it only releases the device: a document that failed halfway is not sent.
    virtual bool end() = 0;

    virtual QString error() const = 0;
};

// Opens the page printer for one document, named after it ("Nota Fiscal 123") and drawn on the
// given paper; null when there is no page printer.
using PageCanvasOpener = std::function<std::unique_ptr<PageCanvas>(const QString& documentName, Paper paper)>;

} // namespace zalt
