#pragma once
// The NF data document: the reply of sel_gera_nf as the layouts read it. Under PRINCIPAL,
// child 0 is the header, child 1 the totals, child 2 the form's parameters and the children
// from 3 on named ITEM are the item rows. Every value is read through LeAtributo.
//
// Values that come from the server never carry printer codes: a control character inside
// a text becomes a blank. Numbers are exact decimals; a missing, empty or unreadable number
// counts as 0.
#include "printing/Decimal.h"
#include "server/ReplyDocument.h"

#include <QString>
#include <pugixml.hpp>
#include <vector>

namespace zalt {

class DocumentoNF {
public:
    static constexpr int kCabecalho = 0;
    static constexpr int kTotais = 1;
    static constexpr int kParametros = 2;
    static constexpr int kPrimeiroItem = 3;

    // Selects PRINCIPAL once; the reply must outlive this view.
    explicit DocumentoNF(const ReplyDocument& reply);

    // False when the reply has no PRINCIPAL element: it is not an NF data document.
    bool valido() const { return static_cast<bool>(principal_); }

    // A text field as sent ("" when missing).
    QString texto(int linha, const QString& campo) const;
    // A numeric field as an exact decimal.
    Decimal numero(int linha, const QString& campo) const;
    // A numeric field as read, decimal comma in place of the point ("12,5"); "0" when the
    // field is missing, empty or not a number.
    QString numeroComoLido(int linha, const QString& campo) const;
    // A count (QTDE_PARC, QT_MAX_IT): the number rounded to a whole one, within -32768 to
    // 32767; 0 when missing, empty or not a number.
    int inteiro(int linha, const QString& campo) const;

    QString cabecalho(const QString& campo) const { return texto(kCabecalho, campo); }
    Decimal total(const QString& campo) const { return numero(kTotais, campo); }

    // The row indices of the item rows: every child from index 3 named ITEM, in order.
    std::vector<int> itens() const;

private:
    pugi::xml_node principal_;
};

} // namespace zalt
