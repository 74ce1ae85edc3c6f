#pragma once
// The bank slip on the bank's pre-printed form, as raw ESC/P text. The form carries every fixed
// text; the slip prints only the variable fields, 24 lines per slip. Each slip is one job and is
// preceded by its own set-up job. No job carries a document name.
#include "DocumentoBoleto.h"
#include "NossoNumero.h"
#include "platform/Spooler.h"

namespace zalt {

// " " SI ESC "M": condensed, 12-pitch; no line end.
PrintJob trabalhoPreparacaoBoleto();

// Layout A (CNAB portfolio 57) and layout B (every other portfolio). The slip job starts with
// " " ESC "2" and " " SI ESC "G" (1/6-inch spacing, condensed double strike), and the slip's
// first line follows them on the same printed line.
PrintJob ImprimeBoletoA(const DocumentoBoleto& d, const NossoNumeroA& nn);
PrintJob ImprimeBoletoB(const DocumentoBoleto& d, const NossoNumeroB& nn);

// The instruction line of layout A, by which of the fine and the interest per day are zero.
QString instrucaoBoletoA(const Decimal& multa, const Decimal& jurosDia);

} // namespace zalt
