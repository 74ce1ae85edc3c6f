#pragma once
// The label stocks drawn on the page printer: the laser sheet of 3 x 10 labels, the A5 page of one
// recipient (A5 turned: the top half of an A4 sheet, so the label's two columns fit its width), the
// A4 page of recipient and sender, and the two-across sheet of the sales-filter labels. Every text
// goes through ImprimeLinha with its 0.5 cm shift, from the coordinate tables below. A stock stops
// at the first failure of the printer and reports it.
#include "labels/RegistroEtiqueta.h"
#include "platform/PageCanvas.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace zalt {

// The page-printer documents of one printing. A document is opened only when its first text is
// drawn (so no empty document is ever started), and each document gets a name of its own
// ("Etiquetas 1", "Etiquetas 2", ...), so that files of one printing never overwrite each other.
// Documents are on A4 paper unless the stock asks for another (usaPapel).
class DocumentosPagina {
public:
    using Abre = PageCanvasOpener;
    explicit DocumentosPagina(Abre abre, QString nomeBase = QStringLiteral("Etiquetas"))
        : abre_(std::move(abre)), nomeBase_(std::move(nomeBase)) {}

    // The open document, opened now when none is; null when no page printer could be opened.
    PageCanvas* atual();
    // One text through ImprimeLinha (bold "Arial" of the given size, shifted 0.5 cm), on the open
    // document. False on failure (and every later call does nothing).
    bool escreve(const QString& texto, double x, double y, double tamanho);
    // Ends the open document, if any (its last page goes with it). False on failure.
    bool encerra();
    // Starts the next page of the open document. False on failure.
    bool novaPagina();
    // The paper of the documents opened from now on.
    void usaPapel(Paper papel) { papel_ = papel; }

    bool falhou() const { return falhou_; }
    bool semImpressora() const { return semImpressora_; }
    QString erro() const { return erro_; }
    int abertos() const { return abertos_; }

private:
    bool falha(const QString& erro);

    Abre abre_;
    QString nomeBase_;
    Paper papel_ = Paper::A4;
    std::unique_ptr<PageCanvas> atual_;
    bool falhou_ = false;
    bool semImpressora_ = false;
    QString erro_;
    int abertos_ = 0;
};

// Stock 1, "PIMACO 6280 - LASER": 30 labels a sheet; each full sheet is ended as a document of its
// own. Arial 6 bold.
bool imprimeEtiquetasLaser(DocumentosPagina& docs, const std::vector<RegistroEtiqueta>& etiquetas);
// Stock 3, A5: one recipient per page at the same place, on A5 paper turned. Arial 15 bold.
bool imprimeEtiquetasA5(DocumentosPagina& docs, const std::vector<RegistroEtiqueta>& etiquetas);
// Stock 4, A4: recipient above, sender below, one page per label (each page ended here).
bool imprimeEtiquetasA4(DocumentosPagina& docs, const std::vector<RegistroEtiqueta>& etiquetas,
                        const RegistroRemetente& remetente);

// A label of the sales-filter window.
struct EtiquetaVenda {
    QString cep, nome, endereco, uf, cidade;
};
// Two labels across, ten rows a page.
bool imprimeEtiquetasDuasColunas(DocumentosPagina& docs, const std::vector<EtiquetaVenda>& etiquetas);

} // namespace zalt
