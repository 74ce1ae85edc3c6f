#pragma once
// The cheque printouts: one raw job "Impressao de Cheque" per cheque, on the pre-printed cheque
// form in the dot-matrix printer. The bank of official number 33 has a layout of its own; every
// other bank uses the standard one. Pure functions: the window hands the job to the spooler.
#include "platform/Spooler.h"
#include <QString>

namespace zalt {

inline const QString kNomeTrabalhoCheque = QStringLiteral("Impressao de Cheque");
inline constexpr qint64 kBancoLayoutProprio = 33;

// "JANEIRO" ... "DEZEMBRO" (no accents: "MARCO"); any other number gives "".
QString NomeMes(int mes);

// How many characters of the amount in figures the layout of that bank holds: 14 in the
// standard layout, 23 between the two "#" of the bank-33 layout.
int larguraValorCheque(qint64 nNr_Ofi_Ban);

// sValor: the amount as the window shows it ("1.234,56"); sFavorecido: trimmed, upper case;
// sDataDeposito: dd/mm/yyyy; sNmMun: the establishment's city.
PrintJob ImprimeCheque(qint64 nNr_Ofi_Ban, const QString& sValor, const QString& sFavorecido,
                       const QString& sDataDeposito, const QString& sNmMun);

// Standard layout: 18 line ends at the 1/6-inch spacing it sets first (ESC "2"), so a cheque
// after a bank-33 cheque (which leaves 6/72 inch set) keeps its height. The amount in words
// is cut at character 64; the rest goes to the next line.
PrintJob ImprimeChequePadrao(const QString& sValor, const QString& sFavorecido, const QString& sDataDeposito,
                             const QString& sNmMun);
// Bank-33 layout: 36 line ends at 6/72 inch; the words wrapped at 90, three lines at most.
PrintJob ImprimeChequeBanco33(const QString& sValor, const QString& sFavorecido, const QString& sDataDeposito,
                              const QString& sNmMun);

} // namespace zalt
