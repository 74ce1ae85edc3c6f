#pragma once
// The billing-order printouts: the summary of one billing order ("ORDEM DE FATURAMENTO") as
// one plain-text raw job without any printer control code and without document name.
//
// The print document is the reply of sel_impr_ordem_fatu: a status document whose element
// PRINCIPAL has the order's header row as its first child (RAZAO, DT_EMS_NF, VENDEDOR,
// NR_CTRL_INT) and carries ITEM and PARCELA elements anywhere below it.
//
// Every line is one blank, the text and CR LF. Texts are cut to their columns; a number wider
// than its column is printed whole and the line grows (plain paper, nothing to keep aligned
// with), so an amount is never shown cut.
#include "platform/Spooler.h"
#include "server/ReplyDocument.h"

#include <QString>
#include <vector>

class QWidget;

namespace zalt {

class Contexto;

// The company whose orders print with the control number (ImprimeOrdemFaturamentoCtrl).
inline constexpr int kEmpresaOrdemComControle = 1361;

// The plain printout: heading with labels, items with their gross value, all totals,
// expected installments.
std::vector<PrintJob> ImprimeOrdemFaturamento(const ReplyDocument& doc);
// The printout with the internal control number: no labels, items with their net value,
// discount and net value only, a block of lines for handwritten observations.
std::vector<PrintJob> ImprimeOrdemFaturamentoCtrl(const ReplyDocument& doc);
// The printout of the company: the control-number one for company 1361, the plain one for
// every other company.
std::vector<PrintJob> renderizaOrdemFaturamento(int empresa, const ReplyDocument& doc);

// The print button of the billing-order window, after the sales-observation check: asks the
// server for the order's print document (sel_impr_ordem_fatu, failure code 0012), says a
// failed load, an empty reply or a refusal as the server words it, renders the company's
// printout and hands it to ctx.spooler. A job the printer refused is said to the user
// ("Não foi possível imprimir a Ordem de Faturamento nº ..."). idOrdem is the order number as
// the grid shows it; it is sent and quoted as it stands. parent is the asking window, which
// takes no input while the synchronous request runs. True when the printout reached the printer.
bool imprimeOrdemFaturamento(Contexto& ctx, const QString& idOrdem, QWidget* parent);

} // namespace zalt
