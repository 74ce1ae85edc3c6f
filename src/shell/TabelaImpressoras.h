#pragma once
// The printer model that a company's pre-printed forms are made for, shown in the main
// window's first status-bar panel; chosen by company and establishment code.
#include <QString>
#include <optional>
#include <vector>

namespace zalt {

struct RegraImpressora {
    std::vector<qint32> empresas;         // empty: any company
    std::vector<qint32> estabelecimentos; // empty: any establishment
    std::optional<QString> texto;         // none: the panel keeps what it shows
};

// The rules in order; the first one that matches wins. The last one matches everything.
const std::vector<RegraImpressora>& regrasImpressora();

// The text of the first matching rule (none when that rule sets no text).
std::optional<QString> impressoraConfigurada(qint32 empresa, qint32 estabelecimento);

} // namespace zalt
