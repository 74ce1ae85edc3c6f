/*
 * Holds, as one SQL script, the tables behind the address labels. Reasons group labels per company
 * and kind, and each label keeps its own copy of the addressee. A country, state and city
 * hierarchy serves the choice of recipients, and sale lines record who bought what. The script
 * runs once as a migration step, so the tables it references or reads from must already exist.
 */
#pragma once
// Schema of the address labels: print reasons per company and kind, the labels filed under them,
// countries, states and cities, and the sales lines the sales-filter labels choose recipients from.

#include <string_view>

namespace zalt::backend {

// The script reads states for the copy into country_states, and references companies,
// establishments and customers, so it must run after the steps that create them. The country with
// id 1 is Brazil, and the city lookups look states up under country_id 1, so that id must not
// change. Amounts are in hundredths and quantities in thousandths: 12.5 units are stored as 12500.
// labels_created_on indexes the column the date purge compares.
inline constexpr std::string_view kLabelSchema = R"SQL(
-- A print reason is known to the client by its text only, so the text is unique per company across
-- both kinds. "--------" is the client's placeholder and never a reason.
CREATE TABLE label_reasons (
    reason_id    INTEGER PRIMARY KEY,
    company_code INTEGER NOT NULL REFERENCES companies (company_code),
    kind         TEXT NOT NULL,              -- sIc_Ver_Eti: 'C' customers, 'F' suppliers
    description  TEXT NOT NULL,              -- DC_MOT_IMP
    UNIQUE (company_code, description),
    CHECK (kind IN ('C', 'F')),
    CHECK (description <> '--------')
);

-- A label keeps its own copy of the addressee: later changes to a customer do not change it.
CREATE TABLE labels (
    label_id      INTEGER PRIMARY KEY,
    reason_id     INTEGER NOT NULL REFERENCES label_reasons (reason_id),
    sequence      INTEGER NOT NULL,          -- SEQUENCIAL
    name          TEXT NOT NULL,             -- NOME
    code          TEXT NOT NULL,             -- CODIGO
    street        TEXT NOT NULL,             -- SOMENTE_ENDERECO (ENDERECO adds the number)
    street_number TEXT NOT NULL,             -- NUMERO
    complement    TEXT NOT NULL,             -- COMPLEMENTO
    district      TEXT NOT NULL,             -- BAIRRO
    city          TEXT NOT NULL,             -- MUNICIPIO
    state_code    TEXT NOT NULL,             -- UF
    country       TEXT NOT NULL,             -- PAIS
    postal_code   TEXT NOT NULL,             -- CEP, as printed
    created_on    TEXT NOT NULL,             -- yyyy-mm-dd; removed 15 days later
    UNIQUE (reason_id, sequence),
    CHECK (sequence > 0)
);
CREATE INDEX labels_created_on ON labels (created_on);

CREATE TABLE countries (
    country_id INTEGER PRIMARY KEY,          -- ID_PAIS
    name       TEXT NOT NULL UNIQUE          -- NM_PAIS
);
INSERT INTO countries (country_id, name) VALUES (1, 'Brasil');

CREATE TABLE country_states (
    state_id   INTEGER PRIMARY KEY,          -- ID_UF
    country_id INTEGER NOT NULL REFERENCES countries (country_id),
    state_code TEXT NOT NULL,                -- SG_UF
    name       TEXT NOT NULL,                -- NM_UF
    UNIQUE (country_id, state_code)
);
INSERT INTO country_states (country_id, state_code, name)
    SELECT 1, state_code, state_name FROM states ORDER BY state_name;

CREATE TABLE cities (
    city_id  INTEGER PRIMARY KEY,            -- ID_MUN
    state_id INTEGER NOT NULL REFERENCES country_states (state_id),
    name     TEXT NOT NULL,                  -- NM_MUN
    UNIQUE (state_id, name)
);

-- One line of a sale: who bought which product, when, for how much and how many.
CREATE TABLE customer_sales (
    sale_line_id     INTEGER PRIMARY KEY,
    company_code     INTEGER NOT NULL,
    establishment_id INTEGER NOT NULL,
    customer_id      INTEGER NOT NULL REFERENCES customers (customer_id),
    product_code     TEXT NOT NULL,          -- nIdMatPro
    sold_on          TEXT NOT NULL,          -- yyyy-mm-dd
    amount           INTEGER NOT NULL,       -- x100
    quantity         INTEGER NOT NULL,       -- x1000
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id)
);
CREATE INDEX customer_sales_company ON customer_sales (company_code, establishment_id, sold_on);
)SQL";

} // namespace zalt::backend
