#pragma once
// What the database a restore replaces holds that the copy put in its place lacks: the numbers it
// issued after the copy (notas fiscais per series, cheques, bank slips) and the billing orders it
// invoiced. Found by comparing the two before the copy takes the database's name, written into the
// copy so that no number issued there is issued again, and said to the operator, who reconciles the
// rest by hand from the database set aside.
//
// Written into the copy's own tables where every version of the server reads them: a series' last
// number raised (a series the copy lacks added), the cheques recorded in its register. A bank-slip
// number is never handed out by the server, only refused to a second document of its portfolio: the
// ones the copy lacks go into slip_numbers_elsewhere (store/BoletoStore), which the marking of a
// document reads.

#include "store/ChequeStore.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zalt::backend {

// A series whose last number in the replaced database is above the copy's (or that the copy lacks).
struct SeriesLead {
    std::int64_t company = 0, establishment = 0;
    std::string series, description;
    std::int64_t lastNumber = 0;            // in the replaced database
    std::optional<std::int64_t> copyNumber; // in the copy, when it has the series
};

struct IssuedNf {
    std::int64_t company = 0, establishment = 0;
    std::string series;
    std::int64_t number = 0;
};

// A slip number given to a document: of a portfolio, or of a document in none (which no rule of the
// server checks).
struct GivenSlip {
    std::optional<std::int64_t> portfolio;
    std::int64_t slipNumber = 0, document = 0;
    std::string documentNumber;
};

struct WhatTheCopyLacks {
    // Why the replaced database was not compared: it could not be read, or is not this server's.
    // Empty when it was compared, or when there was none.
    std::string notCompared;
    bool compared = false;
    std::vector<SeriesLead> series;
    std::vector<IssuedNf> notasFiscais;
    std::vector<std::int64_t> invoicedOrders;
    std::vector<IssuedChequeRow> cheques;
    std::vector<GivenSlip> slips;

    bool anything() const;
};

// Compares the database at `replaced`, held alone by this process (store/SoleAccess), with the closed
// copy at `copy`; a private copy of the replaced one, when its "-wal" holds commits, is made in
// `scratch`. A database missing there is nothing to compare; one that cannot be read, or is not this
// server's, is said in notCompared. A stop asked meanwhile ends it with StoreError.
WhatTheCopyLacks compareWithReplaced(const std::filesystem::path& replaced, const std::filesystem::path& copy,
                                     const std::filesystem::path& scratch, const std::atomic<bool>* stop);

// Writes into the copy at `copy` what keeps the numbers found from being issued again (see above),
// in one transaction. Throws StoreError.
void recordInCopy(const std::filesystem::path& copy, const WhatTheCopyLacks& lacks);

// The operator's lines about it, the replaced database named where it was set aside (`setAside`).
std::vector<std::string> reportLines(const WhatTheCopyLacks& lacks, const std::filesystem::path& setAside);

} // namespace zalt::backend
