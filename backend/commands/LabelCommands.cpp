/*
 * Serves the mailing-label commands: branch and reason lists, listing and deleting stored labels
 * by reason and sequence range, the sender's address, the country, state and city lists, and the
 * recipient search over sales. Local helpers turn Brazilian decimal text into integers scaled by a
 * fixed number of decimals, and a bad value throws Refused before the store is read. The label
 * commands share one LabelHousekeeping, so the day's purge of expired labels runs before the first
 * of them.
 */
#include "commands/LabelCommands.h"

#include "replies/Formats.h"
#include "replies/Recordset.h"
#include "replies/StatusDocument.h"
#include "store/Database.h"
#include "store/LabelStore.h"

#include <atomic>
#include <memory>

namespace zalt::backend {

// Parses digits with an optional decimal comma into the value times 10^scale. It takes no sign and
// no thousands dots, at most 12 whole digits, and 1 to scale fraction digits. Example with scale
// 6: "12,5" gives 12, then 125 after the fraction, then five more factors of ten, so 12500000. The
// 12-digit limit keeps even scale 6 below the int64 maximum.
std::optional<std::int64_t> parseBrScaled(std::string_view text, int scale) {
    const std::size_t comma = text.find(',');
    const std::string_view whole = text.substr(0, comma);
    const std::string_view fraction =
        comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (whole.empty() || whole.size() > 12) return std::nullopt;
    // A comma must be followed by at least one digit, so "5," is refused; a second comma falls
    // into the fraction and fails the digit test.
    if (comma != std::string_view::npos &&
        (fraction.empty() || fraction.size() > static_cast<std::size_t>(scale)))
        return std::nullopt;
    std::int64_t value = 0;
    for (char ch : whole) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
    }
    std::size_t digits = 0;
    for (char ch : fraction) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
        ++digits;
    }
    // Pads the missing decimals so every result has exactly scale implied decimals: "3" and "3,0"
    // both become 3 times 10^scale.
    for (; digits < static_cast<std::size_t>(scale); ++digits)
        value *= 10;
    return value;
}

namespace {

using F = SessionField;

// Reason value meaning that none was chosen; excluiEtiquetas deletes nothing for it.
constexpr std::string_view kPlaceholder = "--------";

// The housekeeping task: labels older than their lifetime go, once per server day, before the
// first label command of the day reads or deletes anything. The dispatcher runs it before the command
// (CommandDef::upkeep), so the label reads stay reads.
class LabelHousekeeping : public Upkeep {
public:
    explicit LabelHousekeeping(const ServerSettings& settings) : settings_(settings) {}
    // Compares day keys, so only the first call on a new server day purges. The key is stored
    // after the write returns, so a purge that throws leaves the day due and the next command
    // tries again.
    void runIfDue(Store& store) override {
        const Date today = settings_.today();
        if (lastRun_.load() == dayKey(today)) return;
        store.write([&](Connection& c) { purgeExpiredLabels(c, today); });
        lastRun_.store(dayKey(today));
    }

private:
    // Packs the date as year*10000 + month*100 + day, which is a different integer for each
    // calendar day because month and day stay below 100.
    static int dayKey(const Date& d) { return d.year * 10000 + d.month * 100 + d.day; }

    const ServerSettings& settings_;
    // Day key of the last finished purge; it stays 0 until the first one.
    std::atomic<int> lastRun_{0};
};

// A sequence number of a range: empty gives nothing; a fraction rounds towards the inside of the
// range (up for the first number, down for the last).
std::optional<std::int64_t> sequenceBound(const Request& req, std::string_view key, bool first) {
    const std::string_view text = req.text(key);
    if (text.empty()) return std::nullopt;
    const auto scaled = parseBrScaled(text, 6);
    if (!scaled) throw Refused(invalidValueText(key));
    // Uses six decimals and divides by one million. Example: "2,5" is 2500000, which rounds up to
    // 3 as a first number and down to 2 as a last number; a whole "3" gives 3 either way.
    constexpr std::int64_t kOne = 1'000'000;
    return first ? (*scaled + kOne - 1) / kOne : *scaled / kOne;
}

// The label kind accepts only the exact texts "C" and "F"; anything else, lowercase included, is
// refused.
std::string_view kindOf(const Request& req) {
    const std::string_view kind = req.requireText("sIc_Ver_Eti");
    if (kind != "C" && kind != "F") throw Refused(invalidValueText("sIc_Ver_Eti"));
    return kind;
}

constexpr Column kBranchColumns[] = {{"FILIAL", FieldType::Text, 60}, {"ID_ETB", FieldType::Integer}};

// sel_filiais_remetente and sel_filias: the branches the user may see.
Reply branches(const Request&, const Session* s, Store& store) {
    Recordset rs(kBranchColumns);
    for (const NamedId& b : branchesOf(store.connection(), s->company, s->userCode))
        rs.row().text(b.name).integer(b.id);
    return std::move(rs).finish();
}

constexpr Column kReasonColumns[] = {{"DC_MOT_IMP", FieldType::Text, 60}};

// Lists the reasons stored for the session's company and the requested kind, one text column per
// row.
Reply selMotivos(const Request& req, const Session* s, Store& store) {
    const std::string_view kind = kindOf(req);
    Recordset rs(kReasonColumns);
    for (const std::string& r : labelReasons(store.connection(), s->company, kind))
        rs.row().text(r);
    return std::move(rs).finish();
}

constexpr Column kLabelColumns[] = {
    {"SEQUENCIAL", FieldType::Integer},
    {"CEP", FieldType::Text, 9},
    {"NOME", FieldType::Text, 80},
    {"CODIGO", FieldType::Text, 20},
    {"ENDERECO", FieldType::Text, 100},
    {"COMPLEMENTO", FieldType::Text, 60},
    {"BAIRRO", FieldType::Text, 60},
    {"MUNICIPIO", FieldType::Text, 60},
    {"UF", FieldType::Text, 2},
    {"PAIS", FieldType::Text, 40},
    {"SOMENTE_ENDERECO", FieldType::Text, 80},
    {"NUMERO", FieldType::Text, 10},
};

// The street with its number, as the list shows it.
std::string streetAndNumber(const std::string& street, const std::string& number) {
    // Example: street "Rua A" with number "10" gives "Rua A, 10"; an empty number leaves the
    // street alone, with no trailing comma.
    return number.empty() ? street : street + ", " + number;
}

// The reason is required, while either end of the sequence range may be empty and then stays open.
// ENDERECO carries the joined street and number, while SOMENTE_ENDERECO and NUMERO repeat the two
// parts separately.
Reply selEtiquetas(const Request& req, const Session* s, Store& store) {
    const std::string_view reason = req.requireText("sDc_Mot_Imp");
    const SequenceRange range{sequenceBound(req, "nSeq_De", true), sequenceBound(req, "nSeq_Ate", false)};
    Recordset rs(kLabelColumns);
    for (const LabelRecord& l : labelsOf(store.connection(), s->company, reason, range))
        rs.row()
            .integer(l.sequence)
            .text(l.postalCode)
            .text(l.name)
            .text(l.code)
            .text(streetAndNumber(l.street, l.streetNumber))
            .text(l.complement)
            .text(l.district)
            .text(l.city)
            .text(l.stateCode)
            .text(l.country)
            .text(l.street)
            .text(l.streetNumber);
    return std::move(rs).finish();
}

// Unlike the listing, this needs both ends of the range, and a missing end is refused before the
// reason is read. The reply always reports OK with the number deleted, which is 0 when the
// placeholder reason or an inverted range skips the write.
Reply excluiEtiquetas(const Request& req, const Session* s, Store& store) {
    // Rounding can invert a narrow range: "1,5" to "1,7" gives first 2 and last 1, so nothing is
    // deleted.
    const auto from = sequenceBound(req, "nSeq_De", true);
    const auto to = sequenceBound(req, "nSeq_Ate", false);
    if (!from) throw Refused(missingKeyText("nSeq_De"));
    if (!to) throw Refused(missingKeyText("nSeq_Ate"));
    const std::string_view reason = req.requireText("nId_Motivo");
    int deleted = 0;
    // The placeholder is no reason, and a first number above the last is an empty range.
    if (reason != kPlaceholder && *from <= *to)
        deleted = store.write([&](Connection& c) { return deleteLabels(c, s->company, reason, *from, *to); });
    StatusDocument doc("exclui_etiquetas", "OK");
    doc.row("ETIQUETAS").attr("QT_EXCLUIDAS", deleted);
    return std::move(doc).finish();
}

constexpr Column kSenderColumns[] = {
    {"NOME", FieldType::Text, 80},      {"ENDERECO", FieldType::Text, 80}, {"NUMERO", FieldType::Text, 10},
    {"DESCRICAO", FieldType::Text, 60}, {"BAIRRO", FieldType::Text, 60},   {"MUNICIPIO", FieldType::Text, 60},
    {"UF", FieldType::Text, 2},         {"CEP", FieldType::Text, 9},
};

Reply selDadosRemetente(const Request& req, const Session* s, Store& store) {
    // With no sender the reply is still a recordset carrying the eight sender columns and no row.
    Recordset rs(kSenderColumns);
    // No branch chosen yet (an empty value), the placeholder 0 or a branch the user may not see: no
    // sender.
    const auto branch = req.optionalWholeNumber("nId_Etb_Zalt");
    if (branch && *branch > 0)
        if (const auto r = senderOf(store.connection(), s->company, s->userCode, *branch))
            rs.row()
                .text(r->name)
                .text(r->street)
                .text(r->number)
                .text(r->complement)
                .text(r->district)
                .text(r->city)
                .text(r->stateCode)
                .text(r->postalCode);
    return std::move(rs).finish();
}

constexpr Column kCountryColumns[] = {{"NM_PAIS", FieldType::Text, 60}, {"ID_PAIS", FieldType::Integer}};
constexpr Column kStateColumns[] = {{"NM_UF", FieldType::Text, 60}, {"ID_UF", FieldType::Integer}};
constexpr Column kCityColumns[] = {{"NM_MUN", FieldType::Text, 60}, {"ID_MUN", FieldType::Integer}};

// Shared by the country, state and city lists: a text name column then an integer id column, one
// row for each entry in the order given.
Reply namedIdReply(std::span<const Column> columns, const std::vector<NamedId>& rows) {
    Recordset rs(columns);
    for (const NamedId& r : rows)
        rs.row().text(r.name).integer(r.id);
    return std::move(rs).finish();
}

// The branch list of the sales filter: whole numbers separated by a comma and blanks; an empty list
// gives none.
std::vector<std::int64_t> branchList(const Request& req) {
    std::vector<std::int64_t> out;
    const std::string_view text = req.text("nIdEtbZalt");
    if (text.empty()) return out;
    std::size_t start = 0;
    // The loop ends through the break after the last piece, because start only moves past a comma
    // found inside the text.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        std::string_view piece =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        // Only leading blanks are dropped: "1, 20" gives {1, 20}, while a blank after a number
        // reaches parseWholeNumber as part of its piece.
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        const auto id = parseWholeNumber(piece);
        if (!id) throw Refused(invalidValueText("nIdEtbZalt"));
        out.push_back(*id);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// Optional decimal bound at the given scale; an empty key gives no bound. Example at scale 2:
// "10,5" gives 1050.
std::optional<std::int64_t> optionalScaled(const Request& req, std::string_view key, int scale) {
    const std::string_view text = req.text(key);
    if (text.empty()) return std::nullopt;
    const auto v = parseBrScaled(text, scale);
    if (!v) throw Refused(invalidValueText(key));
    return v;
}

// Postal code as a whole number of at most eight characters; a nine-character text is refused by
// the length check whatever parseWholeNumber returns.
std::optional<std::int64_t> optionalPostalCode(const Request& req, std::string_view key) {
    const std::string_view text = req.text(key);
    if (text.empty()) return std::nullopt;
    const auto v = parseWholeNumber(text);
    if (!v || text.size() > 8) throw Refused(invalidValueText(key));
    return v;
}

// Works like the finance commands' date bound, but a bad date is refused with the generic
// invalid-value text for the key.
std::optional<Date> optionalDate(const Request& req, std::string_view key) {
    const std::string_view text = req.text(key);
    if (text.empty()) return std::nullopt;
    const auto d = parseBrDate(text);
    if (!d) throw Refused(invalidValueText(key));
    return d;
}

constexpr Column kRecipientColumns[] = {
    {"CD_CEP", FieldType::Text, 9},  {"NM_PES_CPL", FieldType::Text, 80}, {"DC_LG_CPL", FieldType::Text, 100},
    {"NM_BRR", FieldType::Text, 60}, {"SG_UF", FieldType::Text, 2},       {"NM_MUN", FieldType::Text, 60},
};

// Parses and checks every filter key first, so a bad value is refused even when the branch list is
// empty. Amounts are scaled by 100 and quantities by 1000.
Reply selDadosEtq(const Request& req, const Session* s, Store& store) {
    SalesFilter f;
    f.branches = branchList(req);
    f.country = req.optionalWholeNumber("nIdPais");
    f.state = req.optionalWholeNumber("nIdUf");
    f.city = req.optionalWholeNumber("nIdMun");
    f.product = std::string(req.text("nIdMatPro"));
    f.postalFrom = optionalPostalCode(req, "nCepDe");
    f.postalTo = optionalPostalCode(req, "nCepAte");
    f.soldFrom = optionalDate(req, "dDtDe");
    f.soldTo = optionalDate(req, "dDtAte");
    f.amountFrom = optionalScaled(req, "nVlrDe", 2);
    f.amountTo = optionalScaled(req, "nVlrAte", 2);
    f.quantityFrom = optionalScaled(req, "nQtDe", 3);
    f.quantityTo = optionalScaled(req, "nQtAte", 3);
    const std::string_view order = req.text("nIdOrd");
    // nIdOrd has no default: only "CEP", which sets ordering by postal code, or "NOME" is
    // accepted, and an empty value is refused.
    if (order != "CEP" && order != "NOME") throw Refused(invalidValueText("nIdOrd"));
    f.byPostalCode = order == "CEP";
    Recordset rs(kRecipientColumns);
    // With an empty branch list the store is not queried, and the reply carries only the columns.
    if (!f.branches.empty())
        for (const SaleRecipient& r : saleRecipients(store.connection(), s->company, s->userCode, f))
            rs.row()
                .text(r.postalCode)
                .text(r.name)
                .text(r.street)
                .text(r.district)
                .text(r.stateCode)
                .text(r.city);
    return std::move(rs).finish();
}

} // namespace

// withHousekeeping captures the registry by reference, so it is used only inside this call. The
// three label commands share the one housekeeping object and therefore its day key, so whichever
// of them comes first on a day runs the purge for all.
void registerLabelCommands(CommandRegistry& r, const ServerSettings& settings) {
    // Every command here requires the session's server name; the country, state and city lists and
    // sel_dados_etq require no other session key.
    const SessionKey server{"ServerName", F::ServerName};
    // The commands that read or delete labels see them only after the day's housekeeping.
    const auto housekeeping = std::make_shared<LabelHousekeeping>(settings);
    const auto withHousekeeping = [&](CommandDef def) {
        def.upkeep = housekeeping;
        r.add(std::move(def));
    };
    r.add({"sel_filiais_remetente",
           &branches,
           Access::Session,
           {{"ID_EMP_ZALT", F::Company}, {"nId_Pes_Usu", F::User}, server}});
    withHousekeeping({"sel_motivos", &selMotivos, Access::Session, {{"ID_EMP_ZALT", F::Company}, server}});
    withHousekeeping(
        {"sel_etiquetas", &selEtiquetas, Access::Session, {{"ID_EMP_ZALT", F::Company}, server}});
    withHousekeeping(
        {"exclui_etiquetas", &excluiEtiquetas, Access::Session, {{"ID_EMP_ZALT", F::Company}, server}});
    r.add(
        {"sel_dados_remetente", &selDadosRemetente, Access::Session, {{"nId_Emp_Zalt", F::Company}, server}});
    // Same handler as sel_filiais_remetente, registered with the nId_Emp_Zalt spelling of the
    // company key.
    r.add({"sel_filias",
           &branches,
           Access::Session,
           {{"nId_Emp_Zalt", F::Company}, {"nId_Pes_Usu", F::User}, server}});
    r.add({"sel_pais",
           [](const Request&, const Session*, Store& store) {
               return namedIdReply(kCountryColumns, countries(store.connection()));
           },
           Access::Session,
           {server}});
    r.add({"sel_estado",
           [](const Request& req, const Session*, Store& store) {
               // The state list needs the Pais id and the city list the Estado id, each required
               // as a whole number.
               return namedIdReply(kStateColumns,
                                   statesOf(store.connection(), req.requireWholeNumber("Pais")));
           },
           Access::Session,
           {server}});
    r.add({"sel_cidade",
           [](const Request& req, const Session*, Store& store) {
               return namedIdReply(kCityColumns,
                                   citiesOf(store.connection(), req.requireWholeNumber("Estado")));
           },
           Access::Session,
           {server}});
    r.add({"sel_dados_etq", &selDadosEtq, Access::Session, {server}});
}

} // namespace zalt::backend
