/*
 * Serves the financial lookups: the branch list, a customer search by part of the name, and the
 * document search of sel_duplicata. Each handler that takes request keys checks them and turns
 * them into values or a DocumentFilter. Any bad value throws Refused before the store is read. One
 * store read then fills a Recordset with fixed columns, and registerFinanceCommands binds each
 * handler to its command name and to the session fields its keys must match.
 */
#include "commands/FinanceCommands.h"

#include "replies/Formats.h"
#include "replies/Recordset.h"
#include "store/Database.h"
#include "store/FinanceStore.h"
#include "store/LikePattern.h"

namespace zalt::backend {

// Splits the text at each comma and hands every piece, unchanged, to parseWholeNumber; if one
// piece fails, the whole list fails. Example: "1,201" gives the piece "1", then the rest "201" has
// no comma, so {1, 201} is returned. A trailing comma leaves an empty last piece, which goes
// through parseWholeNumber like any other piece.
std::optional<std::vector<std::int64_t>> parseWholeNumberList(std::string_view text) {
    std::vector<std::int64_t> out;
    while (true) {
        const std::size_t comma = text.find(',');
        const auto n = parseWholeNumber(text.substr(0, comma));
        if (!n) return std::nullopt;
        out.push_back(*n);
        if (comma == std::string_view::npos) return out;
        // Drops the piece and its comma, so the next find starts on the next piece.
        text.remove_prefix(comma + 1);
    }
}

// Status text for a date key that is neither empty nor a valid dd/mm/aaaa date; it names the key
// that failed.
std::string invalidDateText(std::string_view key) {
    return "Data inválida no parâmetro " + std::string(key) + ": informe a data como dd/mm/aaaa.";
}

// Empty: an open bound; otherwise a real date written dd/mm/yyyy, else refused.
std::optional<Date> optionalDate(const Request& req, std::string_view key) {
    const std::string_view text = req.text(key);
    if (text.empty()) return std::nullopt;
    const auto date = parseBrDate(text);
    if (!date) throw Refused(invalidDateText(key));
    return date;
}

// Reads the keys in this order, so when several are bad the refusal names the first of DT_VNC_DE,
// DT_VNC_ATE, DT_EMS_DE and DT_EMS_ATE.
void readDateBounds(const Request& req, DocumentFilter& f) {
    f.dueFrom = optionalDate(req, "DT_VNC_DE");
    f.dueTo = optionalDate(req, "DT_VNC_ATE");
    f.issuedFrom = optionalDate(req, "DT_EMS_DE");
    f.issuedTo = optionalDate(req, "DT_EMS_ATE");
}

namespace {

// Columns of sel_filiais: the establishment id and the branch's short name.
constexpr Column kBranchColumns[] = {{"ID_ETB_ZALT", FieldType::Integer}, {"SG_FIL", FieldType::Text, 20}};

// Takes no request keys; the company and the user come from the session, so the list holds only
// the branches that visibleBranches returns for that user.
Reply selFiliais(const Request&, const Session* s, Store& store) {
    Recordset rs(kBranchColumns);
    store.read([&](Connection& c) {
        for (const BranchRow& b : visibleBranches(c, s->company, s->userCode))
            rs.row().integer(b.id).text(b.shortName);
    });
    return std::move(rs).finish();
}

constexpr Column kCustomerColumns[] = {{"NM_PES_CPL", FieldType::Text, 80},
                                       {"DC_TIP_EMP", FieldType::Text, 40},
                                       {"ID_PES_CLI", FieldType::Integer}};

Reply selCliente(const Request& req, const Session* s, Store& store) {
    std::string filter(req.text("Filtro"));
    for (char& ch : filter)
        if (ch == '|') ch = '&'; // the client cannot send "&" inside a value of its own
    // The fragment is built after the "|" swap, so a restored "&" is matched as a literal
    // character; if no fragment can be built, the request is refused naming Filtro.
    const auto fragment = LikeFragment::of(filter);
    if (!fragment) throw Refused(invalidValueText("Filtro"));
    Recordset rs(kCustomerColumns);
    store.read([&](Connection& c) {
        for (const CustomerMatch& m : customersMatching(c, s->company, *fragment))
            rs.row().text(m.name).text(m.businessType).integer(m.id);
    });
    return std::move(rs).finish();
}

constexpr Column kDocumentColumns[] = {
    {"SG_FIL", FieldType::Text, 20},       {"DT_VNC_DOC_FMA", FieldType::Date},
    {"DT_EMS_DOC", FieldType::Date},       {"NR_DOC", FieldType::Text, 20},
    {"NM_CLI_ETB", FieldType::Text, 80},   {"DC_LG_CPL", FieldType::Text, 120},
    {"VL_PRN_DOC", FieldType::Decimal, 2}, {"CD_CEP", FieldType::Text, 9},
    {"NM_MUN", FieldType::Text, 50},       {"SG_UF", FieldType::Text, 2},
    {"CD_ICR_EST", FieldType::Text, 20},   {"TIPO_DOCTO", FieldType::Text, 20},
    {"ID_TIP_DOC", FieldType::Integer},    {"NR_DOC_NF", FieldType::Text, 20},
    {"EG_COB", FieldType::Text, 120},      {"MUN_COB", FieldType::Text, 50},
    {"ES_COB", FieldType::Text, 2},        {"CD_CEP_COB", FieldType::Text, 9},
    {"PES_JUR", FieldType::Integer},       {"NR_CGC_CPL", FieldType::Text, 14},
    {"ID_NR_CTL", FieldType::Integer},     {"DC_REF_REC", FieldType::Text, 300},
    {"ID_ETB_ZALT", FieldType::Integer},
};

// Builds the filter from the session's company and user plus the request keys, then writes one row
// for every matching document. ID_TIP_DOC is required, while the customer and the establishment
// are optional.
Reply selDuplicata(const Request& req, const Session* s, Store& store) {
    DocumentFilter f;
    f.company = s->company;
    f.user = s->userCode;
    const auto types = parseWholeNumberList(req.requireText("ID_TIP_DOC"));
    if (!types) throw Refused(invalidValueText("ID_TIP_DOC"));
    f.types = *types;
    f.customer = req.optionalWholeNumber("ID_PES_CLI");
    f.establishment = req.optionalWholeNumber("ID_ETB_ZALT");
    readDateBounds(req, f);

    Recordset rs(kDocumentColumns);
    store.read([&](Connection& c) {
        forEachDocument(c, f, [&rs](const DocumentView& d) {
            // TIPO_DOCTO carries this same source text; only a receivable document can fill
            // ID_NR_CTL.
            const bool receivable = d.source == kSourceReceivable;
            rs.row()
                .text(d.branch)
                .date(d.dueOn)
                .date(d.issuedOn)
                .text(d.number)
                .text(d.customerName)
                .text(d.address)
                .decimal(d.amount)
                .text(d.postalCode)
                .text(d.city)
                .text(d.stateCode)
                .text(d.stateRegistration)
                .text(d.source)
                .integer(d.type)
                .text(d.nfNumber)
                .text(d.chargeAddress)
                .text(d.chargeCity)
                .text(d.chargeState)
                .text(d.chargePostalCode)
                .integer(d.legalEntity ? 1 : 0)
                .text(d.taxId);
            // ID_NR_CTL and DC_REF_REC exclude each other. A receivable with a control number
            // gives that number and a null reference. Any other document gives a null control
            // number and its reference text. The establishment column follows in both cases, so
            // every row fills all 23 columns.
            if (receivable && d.controlNumber)
                rs.integer(*d.controlNumber).null();
            else
                rs.null().text(d.reference);
            rs.integer(d.establishment);
        });
    });
    return std::move(rs).finish();
}

} // namespace

// The key names differ per command: Sel_Cliente binds the company to lowercase id_emp_zalt and
// binds no user key, and sel_duplicata binds the user to ID_PES_USU where sel_filiais uses
// UserCode.
void registerFinanceCommands(CommandRegistry& r) {
    r.add({"sel_filiais",
           &selFiliais,
           Access::Session,
           {{"ID_EMP_ZALT", SessionField::Company},
            {"UserCode", SessionField::User},
            {"ServerName", SessionField::ServerName}}});
    r.add({"Sel_Cliente",
           &selCliente,
           Access::Session,
           {{"id_emp_zalt", SessionField::Company}, {"ServerName", SessionField::ServerName}}});
    r.add({"sel_duplicata",
           &selDuplicata,
           Access::Session,
           {{"ID_EMP_ZALT", SessionField::Company},
            {"ID_PES_USU", SessionField::User},
            {"ServerName", SessionField::ServerName}}});
}

} // namespace zalt::backend
