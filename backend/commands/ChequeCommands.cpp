/*
 * Serves the cheque register: the company's bank accounts, looking up one issued cheque, and
 * recording a printed cheque. Request fields are checked and parsed first, then the right is
 * checked, and only then does the store write run. The account check and the insert happen inside
 * that single write, and the insert's result decides whether the cheque is a duplicate. Company
 * and establishment are taken from the session, never from the request body.
 */
#include "commands/ChequeCommands.h"

#include "commands/Guards.h"
#include "commands/Timestamp.h"
#include "replies/BrNumbers.h"
#include "replies/Formats.h"
#include "replies/Recordset.h"
#include "replies/StatusDocument.h"
#include "store/ChequeStore.h"
#include "store/Database.h"

#include <algorithm>

namespace zalt::backend {

// Builds the text of a duplicate refusal, quoting the number and series as they were typed.
std::string chequeAlreadyIssuedText(std::string_view number, std::string_view series) {
    return "O cheque nº " + std::string(number) + " da série " + std::string(series) +
           " já foi emitido para esta conta.";
}

namespace {

// Length limits, counted in characters, that apply to NR_CHE and NR_SER.
constexpr std::size_t kMaxChequeNumber = 15; // the window's limits
constexpr std::size_t kMaxSeries = 15;

// "A" selects active accounts and "I" inactive ones. An empty value selects all of them, and
// anything else is refused.
AccountStatusFilter requireStatusFilter(const Request& req) {
    const std::string_view status = req.text("IC_ATV_INA");
    if (status == "A") return AccountStatusFilter::Active;
    if (status == "I") return AccountStatusFilter::Inactive;
    if (status.empty()) return AccountStatusFilter::All;
    throw Refused(invalidValueText("IC_ATV_INA"));
}

constexpr Column kAccountColumns[] = {
    {"ID_PES_BAN", FieldType::Integer},  {"BANCO", FieldType::Text, 60},     {"CD_AGE_BAN", FieldType::Text, 10},
    {"NR_CCOR", FieldType::Text, 20},    {"NR_OFI_BAN", FieldType::Text, 5}, {"DC_CCOR", FieldType::Text, 2},
};

// The accounts of the session's company: of every establishment when ID_ETB_ZALT is empty, else
// of the session's (the dispatcher has checked it).
Reply selBancoAgenciaConta(const Request& req, const Session* s, Store& store) {
    const std::optional<std::int64_t> establishment = req.optionalWholeNumber("ID_ETB_ZALT");
    const AccountStatusFilter filter = requireStatusFilter(req);
    Recordset rs(kAccountColumns);
    // This reads through store.connection() directly rather than through store.read.
    for (const BankAccountRow& a : bankAccounts(store.connection(), s->company, establishment, filter)) {
        rs.row().integer(a.bankId).text(a.bankName).text(a.agency).text(a.account).text(a.officialNumber);
        // When a digit is present it is sent even if empty; only a missing digit becomes null.
        if (a.accountDigit)
            rs.text(*a.accountDigit);
        else
            rs.null(); // no DC_CCOR attribute at all, as the client tells the two kinds apart
    }
    return std::move(rs).finish();
}

// Number and series of a cheque: present, within the window's limits and not blank (kept as typed;
// the register compares them by chequeNumberKey and chequeSeriesKey).
std::string requireChequeText(const Request& req, std::string_view key, std::size_t maxLength) {
    const std::string_view v = req.requireText(key);
    // Characters, not bytes: UTF-8 continuation bytes are not counted.
    const auto characters = static_cast<std::size_t>(
        std::count_if(v.begin(), v.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
    // Text made only of spaces is refused, and so is text longer than maxLength characters.
    if (v.find_first_not_of(' ') == std::string_view::npos || characters > maxLength)
        throw Refused(invalidValueText(key));
    return std::string(v);
}

// The cheque number is a whole number: digits, with blanks around them at most (the number box
// filters keys, but pasted text passes it).
std::string requireChequeNumber(const Request& req) {
    std::string number = requireChequeText(req, "NR_CHE", kMaxChequeNumber);
    // The digit test runs on chequeNumberKey of the text, while the text exactly as typed is what
    // gets returned and stored.
    if (chequeNumberKey(number).find_first_not_of("0123456789") != std::string::npos)
        throw Refused(invalidValueText("NR_CHE"));
    return number;
}

constexpr Column kChequeColumns[] = {
    {"ID_PES_BAN", FieldType::Integer}, {"CD_AGE_BAN", FieldType::Text, 10}, {"NR_CCOR", FieldType::Text, 20},
    {"NR_CHE", FieldType::Text, 15},    {"NR_SER", FieldType::Text, 15},     {"VL_CH", FieldType::Decimal, 2},
    {"DC_FAV", FieldType::Text, 50},    {"DT_DEP", FieldType::Date},         {"DC_OBS", FieldType::Text, 250},
};

// The register's row of the cheque, or no row. The placeholder of the client's list (bank 0,
// empty agency and account) simply finds none.
Reply selecionaUmControleChequeEmitido(const Request& req, const Session* s, Store& store) {
    // The request keys here use mixed case, unlike those of adiciona_controle_cheque_emitido.
    ChequeKey key{s->company,
                  s->establishment,
                  req.requireWholeNumber("Id_Pes_Ban"),
                  std::string(req.requireText("Cd_Age_Ban")),
                  std::string(req.requireText("Nr_Ccor")),
                  std::string(req.requireText("Nr_Che")),
                  std::string(req.requireText("Nr_Ser"))};
    Recordset rs(kChequeColumns);
    if (const auto cheque = findIssuedCheque(store.connection(), key)) {
        // Bank, agency and account are echoed from the request, while number and series come from
        // the stored row, so they read exactly as they were first recorded.
        rs.row()
            .integer(key.bankId)
            .text(key.agency)
            .text(key.account)
            .text(cheque->key.number)
            .text(cheque->key.series)
            .decimal(cheque->amountCents)
            .text(cheque->payee)
            .date(cheque->depositDateIso)
            .text(cheque->note);
    }
    return std::move(rs).finish();
}

// Every field is checked before the right. A malformed request is therefore refused with its
// field's text, even for a user who lacks EMI005.
Reply adicionaControleChequeEmitido(const Request& req, const Session* s, Store& store) {
    IssuedChequeRow row;
    row.key = ChequeKey{s->company,
                        s->establishment,
                        req.requireWholeNumber("ID_PES_BAN"),
                        std::string(req.requireText("CD_AGE_BAN")),
                        std::string(req.requireText("NR_CCOR")),
                        requireChequeNumber(req),
                        requireChequeText(req, "NR_SER", kMaxSeries)};
    // Money in the client's form; a value that parseBrMoney rejects is refused under VL_CH.
    const auto amount = parseBrMoney(req.requireText("VL_CH"));
    if (!amount) throw Refused(invalidValueText("VL_CH"));
    row.amountCents = *amount;
    row.payee = std::string(req.requireText("DC_FAV"));
    const auto deposit = parseBrDate(req.requireText("DT_DEP"));
    if (!deposit) throw Refused(invalidValueText("DT_DEP"));
    // The date arrives as dd/mm/yyyy and is stored in ISO form.
    row.depositDateIso = formatIsoDate(*deposit);
    row.note = std::string(req.requireText("DC_OBS"));
    row.issuedBy = s->userCode;
    requireRight(*s, store, "EMI005");

    // The account checks and the insert share one write. This keeps an account from changing state
    // between the check and the insert.
    store.write([&](Connection& c) {
        const ChequeKey& k = row.key;
        const auto account = findBankAccount(c, k.company, k.bankId, k.agency, k.account);
        if (!account) throw Refused(std::string(kBankAccountNotFoundText));
        if (!account->active) throw Refused(std::string(kBankAccountInactiveText));
        // The timestamp is taken inside the write, just before the insert.
        row.issuedAt = utcTimestamp();
        // A false result from the insert means the cheque is already in the register.
        if (!insertIssuedCheque(c, row)) throw Refused(chequeAlreadyIssuedText(k.number, k.series));
    });
    return StatusDocument("adiciona_controle_cheque_emitido", "OK").finish();
}

} // namespace

void registerChequeCommands(CommandRegistry& r) {
    using F = SessionField;
    const SessionKey company{"ID_EMP_ZALT", F::Company};
    const SessionKey server{"ServerName", F::ServerName};
    // The third member, true, lets ID_ETB_ZALT be empty for the account list.
    r.add({"sel_banco_agencia_conta",
           &selBancoAgenciaConta,
           Access::Session,
           {company, {"ID_ETB_ZALT", F::Establishment, true}, {"UserCode", F::User}, server}});
    r.add({"seleciona_um_controle_cheque_emitido",
           &selecionaUmControleChequeEmitido,
           Access::Session,
           {company, {"ID_ETB_ZALT", F::Establishment}, server}});
    // Recording also matches UserCode against the session user, whose code is stored as issuedBy.
    r.add({"adiciona_controle_cheque_emitido",
           &adicionaControleChequeEmitido,
           Access::Session,
           {company, {"ID_ETB_ZALT", F::Establishment}, {"UserCode", F::User}, server}});
}

} // namespace zalt::backend
