#pragma once
// Storage of the address labels: print reasons, labels and their deletion, the sender branches,
// countries, states and cities, and the recipients of the sales filter.

#include "replies/Formats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zalt::backend {

class Connection;

// Labels older than this many days from their creation are removed by the housekeeping task.
inline constexpr int kLabelLifetimeDays = 15;

struct LabelRecord {
    std::int64_t sequence = 0;
    std::string name, code, street, streetNumber, complement, district, city, stateCode, country, postalCode;
};

// The reason texts of the company for one kind ('C' or 'F'), in alphabetical order.
std::vector<std::string> labelReasons(Connection& c, std::int64_t company, std::string_view kind);

// A range of sequence numbers; an open end has no value.
struct SequenceRange {
    std::optional<std::int64_t> from, to;
};
// The labels of the company's reason with that text in the range, by sequence number. An unknown
// text (the placeholder included) lists nothing.
std::vector<LabelRecord> labelsOf(Connection& c, std::int64_t company, std::string_view reason,
                                  const SequenceRange& range);
// Deletes the labels of the company's reason in from..to; gives how many went.
int deleteLabels(Connection& c, std::int64_t company, std::string_view reason, std::int64_t from,
                 std::int64_t to);
// The day that lies `days` after d (before it when negative).
Date addDays(const Date& d, int days);
// Deletes every label created before today - kLabelLifetimeDays; gives how many went.
int purgeExpiredLabels(Connection& c, const Date& today);

struct NamedId {
    std::int64_t id = 0;
    std::string name;
};
// The company's establishments (branches) the user may see, by id.
std::vector<NamedId> branchesOf(Connection& c, std::int64_t company, std::int64_t user);

struct SenderRecord {
    std::string name, street, number, complement, district, city, stateCode, postalCode;
};
// The sender data of a branch the user may see; none for any other.
std::optional<SenderRecord> senderOf(Connection& c, std::int64_t company, std::int64_t user,
                                     std::int64_t establishment);

std::vector<NamedId> countries(Connection& c);
std::vector<NamedId> statesOf(Connection& c, std::int64_t country);
std::vector<NamedId> citiesOf(Connection& c, std::int64_t state);

// The filters of the sales search; an absent filter does not narrow.
struct SalesFilter {
    std::vector<std::int64_t> branches; // at least one
    std::optional<std::int64_t> country, state, city;
    std::string product;                              // empty: any
    std::optional<std::int64_t> postalFrom, postalTo; // CEP as a number of 8 digits
    std::optional<Date> soldFrom, soldTo;
    std::optional<std::int64_t> amountFrom, amountTo;     // x100
    std::optional<std::int64_t> quantityFrom, quantityTo; // x1000
    bool byPostalCode = true;                             // else by name
};
struct SaleRecipient {
    std::string postalCode, name, street, district, stateCode, city;
};
// One row per customer with at least one sale line that passes every filter, of a branch the user
// may see.
std::vector<SaleRecipient> saleRecipients(Connection& c, std::int64_t company, std::int64_t user,
                                          const SalesFilter& f);

// ---- Setting up data (demo data, tests) -------------------------------------------------------
std::int64_t insertLabelReason(Connection& c, std::int64_t company, std::string_view kind,
                               std::string_view description);
void insertLabel(Connection& c, std::int64_t reasonId, const LabelRecord& r, const Date& createdOn);
// The city's id, added under the state (by its code, in Brazil) when missing.
std::int64_t cityId(Connection& c, std::string_view stateCode, std::string_view name);
struct SaleLine {
    std::int64_t company = 0, establishment = 0, customer = 0;
    std::string product;
    Date soldOn;
    std::int64_t amount = 0, quantity = 0;
};
void insertSaleLine(Connection& c, const SaleLine& s);

} // namespace zalt::backend
