#pragma once
// A page canvas that records every call as one text line; it can be told to fail from a
// given call on, like a printer that goes away in the middle of a document.
#include "platform/PageCanvas.h"

#include <QString>
#include <QStringList>

namespace zalt::testing {

class RecordingCanvas : public PageCanvas {
public:
    struct Texto {
        double x;
        double y;
        QString texto;
        PageFont fonte;
    };

    // The n-th call (from 1) and every later one fail; 0: none fails.
    void falhaNaChamada(int n) { falhaEm_ = n; }

    bool text(double xCm, double yCm, const QString& text, const PageFont& font) override {
        if (!chamada(QStringLiteral("text %1 %2 %3 %4%5 \"%6\"")
                         .arg(cm(xCm), cm(yCm), font.name)
                         .arg(font.sizePt)
                         .arg(font.bold ? QStringLiteral(" bold") : QString(), text)))
            return false;
        textos.push_back({xCm, yCm, text, font});
        return true;
    }
    bool line(double x1, double y1, double x2, double y2, int w) override {
        return chamada(QStringLiteral("line %1 %2 %3 %4 %5").arg(cm(x1), cm(y1), cm(x2), cm(y2)).arg(w));
    }
    bool picture(double x, double y, const QString& path) override {
        return chamada(QStringLiteral("picture %1 %2 %3").arg(cm(x), cm(y), path));
    }
    bool newPage() override { return chamada(QStringLiteral("newPage")); }
    bool end() override {
        ++fins;
        return chamada(QStringLiteral("end"));
    }
    QString error() const override {
        return falhou_ ? QStringLiteral("A impressora não respondeu.") : QString();
    }

    QStringList chamadas; // every call that was carried out
    std::vector<Texto> textos;
    int tentativas = 0; // every call made, failed ones included
    int fins = 0;

private:
    static QString cm(double v) { return QString::number(v, 'f', 2); }
    bool chamada(const QString& registro) {
        ++tentativas;
        if (falhaEm_ > 0 && tentativas >= falhaEm_) {
            falhou_ = true;
            return false;
        }
        chamadas.append(registro);
        return true;
    }

    int falhaEm_ = 0;
    bool falhou_ = false;
};

} // namespace zalt::testing
