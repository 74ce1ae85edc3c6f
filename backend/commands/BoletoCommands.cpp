/*
 * Serves the bank-slip commands: listing the company's collection portfolios, one portfolio's bank
 * data, the documents that can go on slips, and either marking a document with a slip number or
 * entering it into a portfolio. Company and user always come from the session, and each portfolio
 * or document is checked against that company inside the same store call that then uses it. Reads
 * go through store.read and fill a Recordset shaped by a Column table. Writes go through
 * store.write and answer an "OK" status document. registerBoletoCommands binds each command name
 * to its handler and to the request keys that are matched against the session.
 */
#include "commands/BoletoCommands.h"

#include "commands/FinanceCommands.h"
#include "replies/Formats.h"
#include "replies/Recordset.h"
#include "replies/StatusDocument.h"
#include "store/BoletoStore.h"
#include "store/Database.h"
#include "store/FinanceStore.h"

namespace zalt::backend {

namespace {

// Refusal texts. A portfolio or document of another company also ends in these, because every
// lookup is scoped to the session's company.
constexpr std::string_view kDocumentNotFound = "Documento não encontrado.";
constexpr std::string_view kPortfolioNotFound = "Carteira de cobrança não encontrada.";

constexpr Column kPortfolioColumns[] = {{"ID_CRT_COB", FieldType::Integer}, {"DC_CRT_COB", FieldType::Text, 60}};

// Lists every portfolio of the session's company, giving its id and then its description. A
// company with no portfolios gets an empty recordset rather than a refusal.
Reply selCarteira(const Request&, const Session* s, Store& store) {
    Recordset rs(kPortfolioColumns);
    store.read([&](Connection& c) {
        for (const PortfolioRow& p : companyPortfolios(c, s->company))
            rs.row().integer(p.id).text(p.description);
    });
    return std::move(rs).finish();
}

constexpr Column kPortfolioDataColumns[] = {
    {"ID_CRT_COB", FieldType::Integer},       {"DC_CRT_COB", FieldType::Text, 60},
    {"ID_PES_BAN", FieldType::Integer},       {"NR_CRT_CNAB", FieldType::Integer},
    {"CD_AGE_BAN_CNAB", FieldType::Text, 10}, {"NR_CCOR_CNAB", FieldType::Text, 20},
};

// ID_CRT_COB is read before the store is touched, so a missing or non-whole key is refused without
// a query. A found portfolio answers exactly one row.
Reply selCarteiraCob(const Request& req, const Session* s, Store& store) {
    const std::int64_t id = req.requireWholeNumber("ID_CRT_COB");
    const auto p = store.read([&](Connection& c) { return portfolioOf(c, s->company, id); });
    if (!p) throw Refused(std::string(kPortfolioNotFound));
    Recordset rs(kPortfolioDataColumns);
    rs.row().integer(p->id).text(p->description).integer(p->bankId).integer(p->cnab).text(p->agency).text(p->account);
    return std::move(rs).finish();
}

constexpr Column kSlipColumns[] = {
    {"SG_FIL", FieldType::Text, 20},        {"DT_VNC_DOC_FMA", FieldType::Date},
    {"DC_TIP_DOC", FieldType::Text, 40},    {"NR_DOC", FieldType::Text, 20},
    {"NM_CLI_ETB", FieldType::Text, 80},    {"DT_EMS_DOC", FieldType::Date},
    {"DC_LG_CPL", FieldType::Text, 120},    {"VL_PRN_DOC", FieldType::Decimal, 2},
    {"CD_CEP", FieldType::Text, 9},         {"NM_MUN", FieldType::Text, 50},
    {"SG_UF", FieldType::Text, 2},          {"NR_CGC_CPL", FieldType::Text, 14},
    {"PES_JUR", FieldType::Integer},        {"CD_ICR_EST", FieldType::Text, 20},
    {"TIPO_DOCTO", FieldType::Text, 20},    {"ID_NR_CTL", FieldType::Integer},
    {"DC_REF_REC", FieldType::Text, 300},   {"TX_JUR_DIA", FieldType::Decimal, 2},
    {"PC_MULTA", FieldType::Decimal, 2},    {"JUROS_AO_DIA", FieldType::Decimal, 2},
    {"VL_OUT_DSP", FieldType::Decimal, 2},  {"ID_ETB_ZALT", FieldType::Integer},
    {"ID_TIP_DOC", FieldType::Integer},     {"CD_AGE_BAN", FieldType::Text, 10},
    {"ID_PES_BAN", FieldType::Integer},     {"CD_EXT", FieldType::Text, 20},
    {"NR_DOC_NF", FieldType::Text, 20},     {"NR_BOL_BANC", FieldType::Integer},
};

// Interest per day in cents: the amount times the daily rate (both x100), half away from zero.
std::int64_t interestPerDay(std::int64_t amount, std::int64_t rate) {
    // Example: an amount of 12345 (123,45) at rate 150 (1,50%) gives p = 1851750, and (1851750 +
    // 5000) / 10000 = 185, which is 1,85. A negative product is rounded on its absolute value and
    // then negated, so -1851750 gives -185.
    const std::int64_t p = amount * rate;
    return p >= 0 ? (p + 5000) / 10000 : -((-p + 5000) / 10000);
}

// Lists the session's documents that pass the customer, establishment and date filters and that
// are found among the portfolio's documents, with the portfolio's slip number in the last column.
Reply selBoleto(const Request& req, const Session* s, Store& store) {
    DocumentFilter f;
    f.company = s->company;
    f.user = s->userCode;
    f.customer = req.optionalWholeNumber("ID_PES_CLI");
    f.establishment = req.optionalWholeNumber("ID_ETB_ZALT");
    const std::int64_t portfolio = req.requireWholeNumber("ID_CRT_COB");
    // Fills the date bounds of the filter from the request, in the same way the finance commands
    // read them.
    readDateBounds(req, f);
    const std::string_view include = req.requireText("IC_INC_CAR");
    // Only "S" or "N" are accepted; any other value, including an empty one, is refused before the
    // store is read.
    if (include != "S" && include != "N") throw Refused(invalidValueText("IC_INC_CAR"));

    Recordset rs(kSlipColumns);
    store.read([&](Connection& c) {
        // The portfolio is checked inside the same read that lists its documents, so both see the
        // same state of the store.
        if (!portfolioOf(c, s->company, portfolio)) throw Refused(std::string(kPortfolioNotFound));
        // With include "S", the map also holds the documents that are in no portfolio, so the
        // listing covers both kinds.
        const auto inPortfolio = portfolioDocuments(c, s->company, portfolio, include == "S");
        // The filter is widened to every document type, so only the portfolio map decides which
        // documents appear.
        f.types = allDocumentTypes(c);
        forEachDocument(c, f, [&](const DocumentView& d) {
            // A document matches on source, establishment, type and number together. Anything
            // missing from the map is skipped, and no row is started for it.
            const auto found = inPortfolio.find(DocumentKey{std::string(d.source), d.establishment, d.type, std::string(d.number)});
            if (found == inPortfolio.end()) return;
            // Values carry no column names, so they must follow kSlipColumns exactly. An absent
            // value is written as null so that the later columns stay in place.
            rs.row()
                .text(d.branch)
                .date(d.dueOn)
                .text(d.typeDescription)
                .text(d.number)
                .text(d.customerName)
                .date(d.issuedOn)
                .text(d.address)
                .decimal(d.amount)
                .text(d.postalCode)
                .text(d.city)
                .text(d.stateCode)
                .text(d.taxId)
                .integer(d.legalEntity ? 1 : 0)
                .text(d.stateRegistration)
                .text(d.source);
            if (d.controlNumber) rs.integer(*d.controlNumber); else rs.null();
            // TX_JUR_DIA carries the stored daily rate, while JUROS_AO_DIA carries the per-day
            // amount that interestPerDay derives from it.
            rs.text(d.reference)
                .decimal(d.dailyInterest)
                .decimal(d.fineRate)
                .decimal(interestPerDay(d.amount, d.dailyInterest))
                .decimal(d.otherExpenses)
                .integer(d.establishment)
                .integer(d.type)
                .text(d.bankAgency);
            if (d.bankId) rs.integer(*d.bankId); else rs.null();
            rs.text(d.externalCode).text(d.nfNumber);
            // NR_BOL_BANC is null when the portfolio entry carries no slip number.
            if (found->second) rs.integer(*found->second); else rs.null();
        });
    });
    return std::move(rs).finish();
}

Reply ok(std::string_view command) {
    return StatusDocument(command, "OK").finish();
}

// A collection document is named by establishment, document type and number. All three are
// required.
CollectionKey collectionKey(const Request& req) {
    return CollectionKey{req.requireWholeNumber("ID_ETB"), req.requireWholeNumber("ID_TIP_DOC"),
                         std::string(req.requireText("NR_DOC"))};
}

// A receivable is named by establishment and control number.
ReceivableKey receivableKey(const Request& req) {
    return ReceivableKey{req.requireWholeNumber("ID_ETB"), req.requireWholeNumber("ID_NR_CTL")};
}

// The document of the session's company, refused when there is none.
template <class Key> SlipMark requireDocument(Connection& c, const Session* s, const Key& key) {
    const auto doc = findDocument(c, s->company, key);
    if (!doc) throw Refused(std::string(kDocumentNotFound));
    return *doc;
}

// The slip number is parsed before the write begins, and the document lookup runs inside that
// write.
template <class Key> Reply mark(std::string_view command, const Key& key, const Request& req, const Session* s,
                                Store& store) {
    const std::int64_t slip = req.requireWholeNumber("NR_BOL_BANC");
    store.write([&](Connection& c) { markDocument(c, requireDocument(c, s, key), slip); });
    return ok(command);
}

// The document is looked up before the portfolio. When both are unknown, the reply is therefore
// the document's refusal text.
template <class Key> Reply enter(std::string_view command, const Key& key, const Request& req, const Session* s,
                                 Store& store) {
    const std::int64_t portfolio = req.requireWholeNumber("ID_CRT_COB");
    const std::int64_t slip = req.requireWholeNumber("NR_BOL_BANC");
    store.write([&](Connection& c) {
        const SlipMark doc = requireDocument(c, s, key);
        if (!portfolioOf(c, s->company, portfolio)) throw Refused(std::string(kPortfolioNotFound));
        enterPortfolio(c, doc, portfolio, slip, s->userCode);
    });
    return ok(command);
}

Reply alteraDoctoCob(const Request& req, const Session* s, Store& store) {
    return mark("altera_docto_cob", collectionKey(req), req, s, store);
}
Reply alteraDoctoRec(const Request& req, const Session* s, Store& store) {
    return mark("altera_docto_rec", receivableKey(req), req, s, store);
}
Reply insereCarCob(const Request& req, const Session* s, Store& store) {
    return enter("insere_car_cob", collectionKey(req), req, s, store);
}
Reply insereCarRec(const Request& req, const Session* s, Store& store) {
    return enter("insere_car_rec", receivableKey(req), req, s, store);
}

} // namespace

// Each entry lists the request keys that must equal the named session field, so a request naming
// another company or user is stopped before its handler runs.
void registerBoletoCommands(CommandRegistry& r) {
    const SessionKey company{"ID_EMP_ZALT", SessionField::Company};
    const SessionKey server{"ServerName", SessionField::ServerName};
    r.add({"sel_carteira", &selCarteira, Access::Session, {company, server}});
    r.add({"sel_carteira_cob", &selCarteiraCob, Access::Session, {company, server}});
    r.add({"sel_boleto", &selBoleto, Access::Session, {company, {"ID_PES_USU", SessionField::User}, server}});
    // These two commands list only the server key; their handlers take the company from the
    // session.
    r.add({"altera_docto_cob", &alteraDoctoCob, Access::Session, {server}});
    r.add({"altera_docto_rec", &alteraDoctoRec, Access::Session, {server}});
    // The portfolio entries name the company and the user, which must be the session's.
    const SessionKey user{"ID_PES_USU", SessionField::User};
    r.add({"insere_car_cob", &insereCarCob, Access::Session, {company, user, server}});
    r.add({"insere_car_rec", &insereCarRec, Access::Session, {company, user, server}});
}

} // namespace zalt::backend
