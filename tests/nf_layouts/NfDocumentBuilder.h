#pragma once
// Builds NF data documents (the sel_gera_nf reply) for the layout tests: a realistic
// header, totals and parameters, with any field replaced or left out, N items and K
// installments. Rows are written without whitespace, so the child index is the row index.
#include "server/ReplyDocument.h"

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace zalt::testing {

using CamposNF = std::vector<std::pair<QString, QString>>;

class NfDocumentBuilder {
public:
    NfDocumentBuilder(); // header, totals and parameters filled; no item, no installment

    // Sets (or adds) a field; a null QString() leaves the field out.
    NfDocumentBuilder& cabecalho(const QString& campo, const QString& valor);
    NfDocumentBuilder& total(const QString& campo, const QString& valor);
    NfDocumentBuilder& parametro(const QString& campo, const QString& valor);
    NfDocumentBuilder& semCampo(const QString& campo); // leaves a header field out

    // One item: the fields of a realistic item numbered n, with the given ones replaced.
    NfDocumentBuilder& item(const CamposNF& alterados = {});
    // n realistic items, and totals that add up.
    NfDocumentBuilder& itens(int n);
    // QTDE_PARC = k and installments 1 to k (monthly, from the emission date).
    NfDocumentBuilder& parcelas(int k);
    // Two items of quantity and unit weight 99999999999999999999999999.99: each fits the
    // arithmetic, their weights and values do not.
    static NfDocumentBuilder comItensForaDaFaixa();
    // A raw child element written after the rows built so far (for the item loop).
    NfDocumentBuilder& filhoBruto(const QString& xml);

    QByteArray xml() const;
    ReplyDocument documento() const;

    static CamposNF itemExemplo(int n);

private:
    struct Filho {
        QString nome;
        CamposNF campos;
        QString bruto;
    };
    static void define(CamposNF& campos, const QString& campo, const QString& valor);

    CamposNF cabecalho_;
    CamposNF totais_;
    CamposNF parametros_;
    std::vector<Filho> itens_;
};

// Loads a fixture file of tests/fixtures/nf (found through ZALT_SOURCE_DIR).
ReplyDocument carregaFixture(const QString& nome);
QString caminhoFonte(const QString& relativo);

} // namespace zalt::testing
