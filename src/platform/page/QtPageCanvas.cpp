#include "platform/page/QtPageCanvas.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <utility>

namespace zalt {

QtPageCanvas::QtPageCanvas(Spooler& spooler, QString nomeDocumento, QDateTime criadoEm, Paper papel)
    : spooler_(spooler), nome_(std::move(nomeDocumento)), criadoEm_(std::move(criadoEm)), papel_(papel),
      pdf_(&documento_) {
    documento_.open(QIODevice::WriteOnly);
    pdf_.setResolution(1200);
    pdf_.setPageLayout(papel == Paper::A5Landscape
                           ? QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF())
                           : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    if (!painter_.begin(&pdf_)) falha(QStringLiteral("Não foi possível iniciar o documento %1.").arg(nome_));
}

PageCanvasOpener impressoraPagina(Spooler& spooler, const Clock& clock) {
    return [&spooler, &clock](const QString& nomeDocumento, Paper papel) -> std::unique_ptr<PageCanvas> {
        return std::make_unique<QtPageCanvas>(spooler, nomeDocumento, clock.now(), papel);
    };
}

QtPageCanvas::~QtPageCanvas() {
    if (painter_.isActive()) painter_.end(); // a document never ended is not sent
}

bool QtPageCanvas::falha(const QString& erro) {
    if (!falhou_) {
        falhou_ = true;
        erro_ = erro;
    }
    return false;
}

bool QtPageCanvas::pronto() {
    if (falhou_) return false;
    if (encerrado_) return falha(QStringLiteral("O documento já foi encerrado."));
    if (!painter_.isActive()) return falha(QStringLiteral("A impressora não está pronta."));
    if (paginaPendente_) {
        paginaPendente_ = false;
        if (!pdf_.newPage()) return falha(QStringLiteral("Não foi possível começar uma nova página."));
    }
    return true;
}

bool QtPageCanvas::text(double xCm, double yCm, const QString& text, const PageFont& font) {
    if (!pronto()) return false;
    QFont f(font.name);
    f.setPointSizeF(font.sizePt);
    f.setBold(font.bold);
    painter_.setFont(f);
    painter_.setPen(Qt::black);
    // Anchored by its top-left corner; never wrapped or clipped.
    const QRectF caixa(cm(xCm), cm(yCm), cm(100), cm(100));
    painter_.drawText(caixa, Qt::AlignTop | Qt::AlignLeft | Qt::TextDontClip, text);
    return true;
}

bool QtPageCanvas::line(double x1Cm, double y1Cm, double x2Cm, double y2Cm, int widthDots) {
    if (!pronto()) return false;
    painter_.setPen(QPen(Qt::black, widthDots * pdf_.resolution() / 600.0));
    painter_.drawLine(QPointF(cm(x1Cm), cm(y1Cm)), QPointF(cm(x2Cm), cm(y2Cm)));
    return true;
}

const QImage& QtPageCanvas::figura(const QString& caminho) {
    auto it = figuras_.find(caminho);
    if (it == figuras_.end()) it = figuras_.insert(caminho, QImage(caminho));
    return *it;
}

bool QtPageCanvas::picture(double xCm, double yCm, const QString& filePath) {
    if (!pronto()) return false;
    // The PDF engine keeps one image per QImage it is given: painting the one kept here
    // stores the picture once however many pages show it.
    const QImage& imagem = figura(filePath);
    if (imagem.isNull()) return falha(QStringLiteral("Não foi possível abrir a figura %1.").arg(filePath));
    // At its own size: its pixels at the picture's own resolution (96 dpi when it has none).
    const double pontosPorCmX = imagem.dotsPerMeterX() > 0 ? imagem.dotsPerMeterX() / 100.0 : 96 / 2.54;
    const double pontosPorCmY = imagem.dotsPerMeterY() > 0 ? imagem.dotsPerMeterY() / 100.0 : 96 / 2.54;
    const QRectF destino(cm(xCm), cm(yCm), cm(imagem.width() / pontosPorCmX),
                         cm(imagem.height() / pontosPorCmY));
    painter_.drawImage(destino, imagem);
    return true;
}

bool QtPageCanvas::newPage() {
    if (!pronto()) return false;
    // Started only when something is drawn on it, so a new page right before the end adds
    // no blank page.
    paginaPendente_ = true;
    return true;
}

bool QtPageCanvas::end() {
    if (encerrado_) return !falhou_;
    encerrado_ = true;
    paginaPendente_ = false;
    if (!painter_.isActive()) return falhou_ ? false : falha(QStringLiteral("A impressora não está pronta."));
    const bool completo = painter_.end();
    if (falhou_) return false; // a document that failed halfway is not sent
    if (!completo) return falha(QStringLiteral("Não foi possível concluir o documento %1.").arg(nome_));
    const SpoolResult envio = spooler_.print({nome_, documento_.data(), JobFormat::Pdf, criadoEm_, papel_});
    documento_.close();
    documento_.setData(QByteArray());
    return envio.ok || falha(envio.error);
}

} // namespace zalt
