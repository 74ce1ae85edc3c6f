#pragma once
// A page document drawn under an OutOfRangeWatch that opens with it. Once a value out of range
// has been used on the thread, every drawing call and end() fail with kMotivoForaDaFaixa; the
// canvas underneath is then never ended, and a canvas never ended hands nothing to the printer.
// A failure of the device itself is passed on as it is.
#include "platform/PageCanvas.h"
#include "printing/Decimal.h"

namespace zalt {

class PaginaConferida final : public PageCanvas {
public:
    explicit PaginaConferida(PageCanvas& canvas) : canvas_(canvas) {}

    bool text(double xCm, double yCm, const QString& text, const PageFont& font) override {
        return emFaixa() && anota(canvas_.text(xCm, yCm, text, font));
    }
    bool line(double x1Cm, double y1Cm, double x2Cm, double y2Cm, int widthDots) override {
        return emFaixa() && anota(canvas_.line(x1Cm, y1Cm, x2Cm, y2Cm, widthDots));
    }
    bool picture(double xCm, double yCm, const QString& filePath) override {
        return emFaixa() && anota(canvas_.picture(xCm, yCm, filePath));
    }
    bool newPage() override { return emFaixa() && anota(canvas_.newPage()); }
    bool end() override { return emFaixa() && anota(canvas_.end()); }
    QString error() const override { return foraDaFaixa_ ? kMotivoForaDaFaixa : canvas_.error(); }

private:
    // False from the first call after a value out of range was used, unless the device had
    // failed before.
    bool emFaixa() {
        if (!dispositivoFalhou_ && faixa_.seen()) foraDaFaixa_ = true;
        return !foraDaFaixa_;
    }
    bool anota(bool ok) {
        if (!ok) dispositivoFalhou_ = true;
        return ok;
    }

    PageCanvas& canvas_;
    const OutOfRangeWatch faixa_;
    bool foraDaFaixa_ = false;
    bool dispositivoFalhou_ = false;
};

} // namespace zalt
