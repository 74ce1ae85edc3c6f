/*
 * Keeps the schema as an ordered list of numbered steps and brings a database up to a chosen step.
 * Each Migration holds a version, a name recorded with it and an SQL script; versions 7 and 10
 * also carry a conversion that fills the new columns from rows already there. schemaVersion
 * reports the highest version recorded in schema_version. migrate walks migrations() in order and
 * runs each pending step's script, conversion and schema_version row inside one write transaction.
 * Later scripts alter and read tables of earlier ones, so the steps only work in order.
 */
#include "store/Migrations.h"

#include "store/BoletoStore.h"
#include "store/ChequeStore.h"
#include "store/Database.h"
#include "store/LabelSchema.h"
#include "store/SessionStore.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zalt::backend {

namespace {

// Version 1: companies, establishments, users and their rights.
constexpr std::string_view kShellSchema = R"SQL(
CREATE TABLE states (
    state_code   TEXT PRIMARY KEY,          -- SG_UF
    state_name   TEXT NOT NULL              -- NM_UF
);
INSERT INTO states (state_code, state_name) VALUES
 ('AC','Acre'),('AL','Alagoas'),('AP','Amapá'),('AM','Amazonas'),('BA','Bahia'),('CE','Ceará'),
 ('DF','Distrito Federal'),('ES','Espírito Santo'),('GO','Goiás'),('MA','Maranhão'),('MT','Mato Grosso'),
 ('MS','Mato Grosso do Sul'),('MG','Minas Gerais'),('PA','Pará'),('PB','Paraíba'),('PR','Paraná'),
 ('PE','Pernambuco'),('PI','Piauí'),('RJ','Rio de Janeiro'),('RN','Rio Grande do Norte'),
 ('RS','Rio Grande do Sul'),('RO','Rondônia'),('RR','Roraima'),('SC','Santa Catarina'),('SP','São Paulo'),
 ('SE','Sergipe'),('TO','Tocantins');

CREATE TABLE companies (
    company_code INTEGER PRIMARY KEY,       -- ID_EMP_ZALT / NCOMPANYCODE
    company_name TEXT NOT NULL,
    server_name  TEXT NOT NULL              -- SERVERNAME given at login, compared on every request
);

-- An establishment is identified by its code within its company (the client always sends the
-- establishment together with a session that names the company).
CREATE TABLE establishments (
    company_code       INTEGER NOT NULL REFERENCES companies (company_code),
    establishment_id   INTEGER NOT NULL,    -- ID_ETB_ZALT
    branch_name        TEXT NOT NULL,       -- NM_FIL
    short_name         TEXT NOT NULL,       -- NM_RDU
    legal_name         TEXT NOT NULL,       -- DC_RAZ_SOC_ETB
    legal_entity       INTEGER NOT NULL,    -- PES_JUR: 1 CNPJ, 0 CPF
    tax_id             TEXT NOT NULL,       -- NR_CGC_CPL, digits only
    state_registration TEXT NOT NULL,       -- CD_ICR_EST
    street             TEXT NOT NULL,       -- DC_LG
    street_number      TEXT NOT NULL,       -- NR_LG
    district           TEXT NOT NULL,       -- NM_BRR
    city               TEXT NOT NULL,       -- NM_MUN
    state_code         TEXT NOT NULL REFERENCES states (state_code),
    postal_code        TEXT NOT NULL,       -- CD_CEP, as printed (00000-000)
    phone              TEXT NOT NULL,
    fax                TEXT NOT NULL,
    email              TEXT NOT NULL,
    PRIMARY KEY (company_code, establishment_id),
    CHECK (legal_entity IN (0, 1))
);

CREATE TABLE users (
    user_code        INTEGER PRIMARY KEY,   -- UserCode / nId_Pes_Usu / ID_PES
    company_code     INTEGER NOT NULL,
    establishment_id INTEGER NOT NULL,      -- the establishment the login opens
    login            TEXT NOT NULL,
    full_name        TEXT NOT NULL,
    password_hash    TEXT NOT NULL,         -- Argon2id, libsodium crypto_pwhash_str
    UNIQUE (company_code, login),
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id)
);

CREATE TABLE transactions (
    transaction_code TEXT PRIMARY KEY,      -- EMI001 ...
    description      TEXT NOT NULL
);
INSERT INTO transactions (transaction_code, description) VALUES
 ('EMI001', 'Impressão de NF'),
 ('EMI002', 'Reimpressão de NF'),
 ('EMI003', 'Cancelamento de NF'),
 ('EMI005', 'Impressão de cheque');

CREATE TABLE user_rights (
    user_code        INTEGER NOT NULL REFERENCES users (user_code),
    transaction_code TEXT NOT NULL REFERENCES transactions (transaction_code),
    PRIMARY KEY (user_code, transaction_code)
);
)SQL";

// Version 2: billing orders and notas fiscais. Amounts are whole numbers scaled by 100 (centavos),
// quantities and weights by 1000, unit prices by 10000, rates (%) by 100.
constexpr std::string_view kEmissionSchema = R"SQL(
CREATE TABLE customers (
    customer_id         INTEGER PRIMARY KEY,
    company_code        INTEGER NOT NULL REFERENCES companies (company_code),
    name                TEXT NOT NULL,      -- NM_PES_CPL / RAZAO
    person_type         TEXT NOT NULL,      -- IC_TIP_PES: 'F' CPF, 'J' CNPJ
    tax_id              TEXT NOT NULL,      -- CGC_CPF, digits
    state_registration  TEXT NOT NULL,      -- INSC_EST
    street              TEXT NOT NULL,      -- ENDERECO
    complement          TEXT NOT NULL,      -- COMPLEMENTO
    district            TEXT NOT NULL,      -- BAIRRO
    postal_code         TEXT NOT NULL,      -- CEP, 8 digits
    city                TEXT NOT NULL,      -- MUNICIPIO
    state_code          TEXT NOT NULL REFERENCES states (state_code), -- UF
    phone_fax           TEXT NOT NULL,      -- FONEFAX
    charge_street       TEXT NOT NULL,      -- ENDERECO_COB ... (empty: none)
    charge_complement   TEXT NOT NULL,
    charge_district     TEXT NOT NULL,
    charge_postal_code  TEXT NOT NULL,
    charge_city         TEXT NOT NULL,
    charge_state        TEXT NOT NULL,
    delivery_street     TEXT NOT NULL,      -- ENDERECO_ETG ... (empty: none)
    delivery_complement TEXT NOT NULL,
    delivery_district   TEXT NOT NULL,
    delivery_postal_code TEXT NOT NULL,
    delivery_city       TEXT NOT NULL,
    delivery_state      TEXT NOT NULL,
    CHECK (person_type IN ('F', 'J'))
);
CREATE INDEX customers_company ON customers (company_code, name);

CREATE TABLE carriers (
    carrier_id         INTEGER PRIMARY KEY,
    company_code       INTEGER NOT NULL REFERENCES companies (company_code),
    name               TEXT NOT NULL,       -- DC_TRP / TRANSPORTADORA
    tax_id             TEXT NOT NULL,       -- NR_CGC_CPL_TRP, digits
    state_registration TEXT NOT NULL,       -- CD_ICR_EST_TRP
    street             TEXT NOT NULL,       -- DC_LG_TRP
    city               TEXT NOT NULL,       -- NM_MUN_TRP
    state_code         TEXT NOT NULL        -- SG_UF_TRP
);

CREATE TABLE drivers (
    driver_id    INTEGER PRIMARY KEY,
    company_code INTEGER NOT NULL REFERENCES companies (company_code),
    name         TEXT NOT NULL              -- NM_PES_MOT
);

CREATE TABLE load_orders (
    load_order_id          INTEGER PRIMARY KEY, -- ID_ORD_CRG
    company_code           INTEGER NOT NULL,
    establishment_id       INTEGER NOT NULL,
    carrier_id             INTEGER REFERENCES carriers (carrier_id),
    driver_id              INTEGER REFERENCES drivers (driver_id),
    vehicle_plate          TEXT NOT NULL,   -- CD_PLC_VEI_TRP
    plate_state            TEXT NOT NULL,   -- UF_PLACA_TRP
    freight_responsibility TEXT NOT NULL,   -- IC_RESP_FRT
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id)
);

CREATE TABLE products (
    company_code    INTEGER NOT NULL REFERENCES companies (company_code),
    product_code    TEXT NOT NULL,          -- CD_PRO
    description     TEXT NOT NULL,          -- DESCRICAO
    item_type       TEXT NOT NULL,          -- IC_TP_CAD: 'P' produto, 'S' serviço
    unit            TEXT NOT NULL,          -- UNIDADE
    fiscal_class    TEXT NOT NULL,          -- CL_FISCAL (NCM)
    fiscal_group    INTEGER NOT NULL,       -- GF_AGRUP
    fiscal_class_id TEXT NOT NULL,          -- ID_CLA_FIS
    origin          TEXT NOT NULL,          -- IC_ORI_PRO
    unit_weight     INTEGER NOT NULL,       -- PESO, kg x1000
    legal_text      TEXT NOT NULL,          -- DC_TXT_LEG_NF
    PRIMARY KEY (company_code, product_code),
    CHECK (item_type IN ('P', 'S'))
);

CREATE TABLE stock (
    company_code     INTEGER NOT NULL,
    establishment_id INTEGER NOT NULL,
    product_code     TEXT NOT NULL,
    quantity         INTEGER NOT NULL,      -- x1000
    PRIMARY KEY (company_code, establishment_id, product_code),
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id),
    FOREIGN KEY (company_code, product_code) REFERENCES products (company_code, product_code)
);

CREATE TABLE nf_types (
    nf_type_code     TEXT PRIMARY KEY,      -- IC_TIP_NF
    description      TEXT NOT NULL,         -- DC_TIP_NF
    entry_exit       TEXT NOT NULL,         -- Ent_Sai: 'E' entrada, 'S' saída
    operation_nature TEXT NOT NULL,         -- NatOper
    CHECK (entry_exit IN ('E', 'S'))
);

-- Each establishment numbers its notas fiscais per series: the next number is last_number + 1.
CREATE TABLE nf_series (
    company_code     INTEGER NOT NULL,
    establishment_id INTEGER NOT NULL,
    series_code      TEXT NOT NULL,         -- CD_SER_NF
    description      TEXT NOT NULL,         -- DC_SER_NF
    last_number      INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (company_code, establishment_id, series_code),
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id),
    CHECK (description NOT LIKE '%|%'),
    CHECK (last_number >= 0)
);

-- The pre-printed form of the establishment: item lines and service lines.
CREATE TABLE nf_forms (
    company_code     INTEGER NOT NULL,
    establishment_id INTEGER NOT NULL,
    item_lines       INTEGER NOT NULL,      -- QT_MAX_IT
    service_lines    INTEGER NOT NULL,      -- QT_MAX_IT_NF_SRV
    PRIMARY KEY (company_code, establishment_id),
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id)
);

CREATE TABLE sales (
    sale_id          INTEGER PRIMARY KEY,   -- ID_VND_DIR (nosso pedido)
    company_code     INTEGER NOT NULL,
    establishment_id INTEGER NOT NULL,
    customer_id      INTEGER NOT NULL REFERENCES customers (customer_id),
    customer_order   TEXT NOT NULL,         -- NR_PED_CLI
    seller           TEXT NOT NULL,         -- VENDEDOR
    invoiceable      INTEGER NOT NULL DEFAULT 1, -- 0 once an NF of it was cancelled without new billing
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id)
);

CREATE TABLE sale_observations (
    sale_id INTEGER NOT NULL REFERENCES sales (sale_id),
    line_no INTEGER NOT NULL,
    text    TEXT NOT NULL,
    PRIMARY KEY (sale_id, line_no)
);

CREATE TABLE billing_orders (
    order_id          INTEGER PRIMARY KEY,  -- ID_ORD_FAT
    company_code      INTEGER NOT NULL,
    establishment_id  INTEGER NOT NULL,
    customer_id       INTEGER NOT NULL REFERENCES customers (customer_id),
    nf_type_code      TEXT NOT NULL REFERENCES nf_types (nf_type_code),
    cfop              TEXT NOT NULL,        -- CFOP of the NF
    series_code       TEXT NOT NULL,        -- the series its NF is numbered in
    load_order_id     INTEGER REFERENCES load_orders (load_order_id), -- ID_ORD_CRG
    generated_on      TEXT NOT NULL,        -- DT_GER_OFT
    notes             TEXT NOT NULL DEFAULT '', -- DC_OBS
    volumes           INTEGER NOT NULL DEFAULT 0, -- QT_ESP x1000
    gross_weight      INTEGER NOT NULL DEFAULT 0, -- PESO_BRU x1000
    net_weight        INTEGER NOT NULL DEFAULT 0, -- PESO_LIQ x1000
    payment_terms     TEXT NOT NULL DEFAULT '',  -- DC_CND_PAG
    internal_control  TEXT NOT NULL DEFAULT '0', -- NR_CTRL_INT
    status            TEXT NOT NULL DEFAULT 'A', -- 'A' pronta para faturar, 'F' faturada, 'C' cancelada
    status_changed_at TEXT,
    status_changed_by INTEGER REFERENCES users (user_code),
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id),
    FOREIGN KEY (company_code, establishment_id, series_code)
        REFERENCES nf_series (company_code, establishment_id, series_code),
    CHECK (status IN ('A', 'F', 'C'))
);
CREATE INDEX billing_orders_by_status ON billing_orders (company_code, establishment_id, status, order_id);

CREATE TABLE billing_order_sales (
    order_id INTEGER NOT NULL REFERENCES billing_orders (order_id),
    sale_id  INTEGER NOT NULL REFERENCES sales (sale_id),
    PRIMARY KEY (order_id, sale_id)
);

CREATE TABLE billing_order_items (
    order_id       INTEGER NOT NULL REFERENCES billing_orders (order_id),
    line_no        INTEGER NOT NULL,
    company_code   INTEGER NOT NULL,
    product_code   TEXT NOT NULL,
    position       TEXT NOT NULL DEFAULT '', -- POS_NF
    cst            TEXT NOT NULL,            -- SIT_TRI
    cfop           TEXT NOT NULL,            -- CFOP_ITEM
    quantity       INTEGER NOT NULL,         -- QTDE x1000
    unit_price     INTEGER NOT NULL,         -- VALOR_UN / UNITARIO x10000
    discount       INTEGER NOT NULL DEFAULT 0, -- VL_DSC
    icms_rate      INTEGER NOT NULL DEFAULT 0, -- ICMS %
    icms_base      INTEGER NOT NULL DEFAULT 0,
    icms_value     INTEGER NOT NULL DEFAULT 0,
    icms_st_base   INTEGER NOT NULL DEFAULT 0,
    icms_st_value  INTEGER NOT NULL DEFAULT 0, -- VL_ICMS_RTD
    icms_discount  INTEGER NOT NULL DEFAULT 0, -- VL_DSC_ICMS
    ipi_rate       INTEGER NOT NULL DEFAULT 0, -- IPI / AQ_IPI %
    ipi_value      INTEGER NOT NULL DEFAULT 0, -- VL_IPI
    iss_rate       INTEGER NOT NULL DEFAULT 0, -- AQ_ISS %
    iss_value      INTEGER NOT NULL DEFAULT 0, -- VL_ISS
    freight        INTEGER NOT NULL DEFAULT 0, -- VL_FRT
    other_expenses INTEGER NOT NULL DEFAULT 0, -- VL_DSP_ACS
    insurance      INTEGER NOT NULL DEFAULT 0, -- VL_SEG
    PRIMARY KEY (order_id, line_no),
    FOREIGN KEY (company_code, product_code) REFERENCES products (company_code, product_code),
    CHECK (quantity > 0)
);

CREATE TABLE billing_order_installments (
    order_id       INTEGER NOT NULL REFERENCES billing_orders (order_id),
    installment_no INTEGER NOT NULL,         -- 1..12
    due_date       TEXT NOT NULL,            -- DT_PRL / DT_VNC_DOC
    amount         INTEGER NOT NULL,         -- VL_PRL / VL_PRN_DOC
    PRIMARY KEY (order_id, installment_no),
    CHECK (installment_no BETWEEN 1 AND 12)
);

-- A nota fiscal keeps its own copy of everything it prints: later changes to customers, products
-- or orders do not change an issued document.
CREATE TABLE notas_fiscais (
    nf_id                  INTEGER PRIMARY KEY,
    company_code           INTEGER NOT NULL,
    establishment_id       INTEGER NOT NULL,
    series_code            TEXT NOT NULL,    -- CD_SER_NF
    nf_number              INTEGER NOT NULL, -- ID_NF_TORVO
    order_id               INTEGER NOT NULL REFERENCES billing_orders (order_id),
    nf_type_code           TEXT NOT NULL REFERENCES nf_types (nf_type_code), -- IC_TIP_NF
    issued_on              TEXT NOT NULL,    -- DT_EMS_NF
    issued_by              INTEGER NOT NULL REFERENCES users (user_code),
    issued_at              TEXT NOT NULL,
    status                 TEXT NOT NULL DEFAULT 'E', -- 'E' emitida, 'C' cancelada
    entry_exit             TEXT NOT NULL,    -- Ent_Sai
    operation_nature       TEXT NOT NULL,    -- NatOper
    cfop                   TEXT NOT NULL,    -- CFOP
    customer_name          TEXT NOT NULL,    -- RAZAO
    person_type            TEXT NOT NULL,    -- IC_TIP_PES
    customer_tax_id        TEXT NOT NULL,    -- CGC_CPF
    customer_state_registration TEXT NOT NULL, -- INSC_EST
    street                 TEXT NOT NULL,
    complement             TEXT NOT NULL,
    district               TEXT NOT NULL,
    postal_code            TEXT NOT NULL,
    city                   TEXT NOT NULL,
    state_code             TEXT NOT NULL,
    phone_fax              TEXT NOT NULL,
    charge_street          TEXT NOT NULL,
    charge_complement      TEXT NOT NULL,
    charge_district        TEXT NOT NULL,
    charge_postal_code     TEXT NOT NULL,
    charge_city            TEXT NOT NULL,
    charge_state           TEXT NOT NULL,
    delivery_street        TEXT NOT NULL,
    delivery_complement    TEXT NOT NULL,
    delivery_district      TEXT NOT NULL,
    delivery_postal_code   TEXT NOT NULL,
    delivery_city          TEXT NOT NULL,
    delivery_state         TEXT NOT NULL,
    payment_terms          TEXT NOT NULL,    -- DC_CND_PAG
    carrier_name           TEXT NOT NULL,    -- DC_TRP
    freight_responsibility TEXT NOT NULL,    -- IC_RESP_FRT
    vehicle_plate          TEXT NOT NULL,    -- CD_PLC_VEI_TRP
    plate_state            TEXT NOT NULL,    -- UF_PLACA_TRP
    carrier_tax_id         TEXT NOT NULL,    -- NR_CGC_CPL_TRP
    carrier_street         TEXT NOT NULL,    -- DC_LG_TRP
    carrier_city           TEXT NOT NULL,    -- NM_MUN_TRP
    carrier_state          TEXT NOT NULL,    -- SG_UF_TRP
    carrier_state_registration TEXT NOT NULL, -- CD_ICR_EST_TRP
    volumes                INTEGER NOT NULL, -- QT_ESP x1000
    gross_weight           INTEGER NOT NULL, -- PESO_BRU x1000
    net_weight             INTEGER NOT NULL, -- PESO_LIQ x1000
    sale_reference         TEXT NOT NULL,    -- ID_VND_DIR ('' when none)
    customer_order         TEXT NOT NULL,    -- NR_PED_CLI
    seller                 TEXT NOT NULL,    -- VENDEDOR
    notes                  TEXT NOT NULL,    -- DC_OBS
    icms_base              INTEGER NOT NULL, -- VALOR_BASE_ICMS
    icms_value             INTEGER NOT NULL, -- VALOR_ICMS
    icms_st_base           INTEGER NOT NULL, -- VALOR_BAS_ICMS_RTD
    icms_st_value          INTEGER NOT NULL, -- VALOR_ICMS_RTD
    products_total         INTEGER NOT NULL, -- VALOR_TOTAL
    discount_total         INTEGER NOT NULL, -- VALOR_TOTAL_DESC
    freight_total          INTEGER NOT NULL, -- VALOR_FRETE
    insurance_total        INTEGER NOT NULL, -- VALOR_SEGURO
    other_expenses_total   INTEGER NOT NULL, -- VALOR_DES_ASC
    ipi_total              INTEGER NOT NULL, -- VALOR_TOT_IPI
    nf_total               INTEGER NOT NULL, -- VALOR_TOT_NF
    tax_credit_base        INTEGER NOT NULL, -- VL_IMPOSTO_CREDITAR
    item_lines             INTEGER NOT NULL, -- QT_MAX_IT
    service_lines          INTEGER NOT NULL, -- QT_MAX_IT_NF_SRV
    UNIQUE (company_code, establishment_id, series_code, nf_number),
    FOREIGN KEY (company_code, establishment_id, series_code)
        REFERENCES nf_series (company_code, establishment_id, series_code),
    CHECK (status IN ('E', 'C'))
);
-- At most one live nota fiscal per billing order.
CREATE UNIQUE INDEX notas_fiscais_live_order ON notas_fiscais (order_id) WHERE status = 'E';

CREATE TABLE nf_items (
    nf_id           INTEGER NOT NULL REFERENCES notas_fiscais (nf_id),
    line_no         INTEGER NOT NULL,
    item_type       TEXT NOT NULL,           -- IC_TP_CAD
    product_code    TEXT NOT NULL,           -- CD_PRO
    description     TEXT NOT NULL,           -- DESCRICAO
    position        TEXT NOT NULL,           -- POS_NF
    fiscal_class    TEXT NOT NULL,           -- CL_FISCAL
    cfop            TEXT NOT NULL,           -- CFOP_ITEM
    fiscal_group    INTEGER NOT NULL,        -- GF_AGRUP
    fiscal_class_id TEXT NOT NULL,           -- ID_CLA_FIS
    origin          TEXT NOT NULL,           -- IC_ORI_PRO
    cst             TEXT NOT NULL,           -- SIT_TRI
    unit            TEXT NOT NULL,           -- UNIDADE
    quantity        INTEGER NOT NULL,        -- QTDE x1000
    unit_price      INTEGER NOT NULL,        -- VALOR_UN x10000
    discount        INTEGER NOT NULL,        -- VL_DSC
    icms_rate       INTEGER NOT NULL,        -- ICMS %
    ipi_rate        INTEGER NOT NULL,        -- IPI / AQ_IPI %
    ipi_value       INTEGER NOT NULL,        -- VL_IPI
    unit_weight     INTEGER NOT NULL,        -- PESO x1000
    iss_rate        INTEGER NOT NULL,        -- AQ_ISS %
    iss_value       INTEGER NOT NULL,        -- VL_ISS
    net_value       INTEGER NOT NULL,        -- VL_LIQ_IT
    legal_text      TEXT NOT NULL,           -- DC_TXT_LEG_NF
    PRIMARY KEY (nf_id, line_no)
);

CREATE TABLE nf_installments (
    nf_id           INTEGER NOT NULL REFERENCES notas_fiscais (nf_id),
    installment_no  INTEGER NOT NULL,        -- 1..12
    document_number TEXT NOT NULL,           -- NR_DOC
    due_date        TEXT NOT NULL,           -- DT_VNC_DOC
    amount          INTEGER NOT NULL,        -- VL_PRN_DOC
    PRIMARY KEY (nf_id, installment_no),
    CHECK (installment_no BETWEEN 1 AND 12)
);

CREATE TABLE cancellation_reasons (
    reason_id    INTEGER PRIMARY KEY,        -- ID_MOT_CAN
    company_code INTEGER NOT NULL REFERENCES companies (company_code),
    description  TEXT NOT NULL               -- DC_MOT_CAN
);

CREATE TABLE nf_cancellations (
    nf_id        INTEGER PRIMARY KEY REFERENCES notas_fiscais (nf_id),
    reason_id    INTEGER NOT NULL REFERENCES cancellation_reasons (reason_id),
    cancelled_by INTEGER NOT NULL REFERENCES users (user_code),
    cancelled_at TEXT NOT NULL,
    rebilling    TEXT NOT NULL,              -- Tipo_Can: 'C' the sale may be billed again, 'S' not
    CHECK (rebilling IN ('S', 'C'))
);
)SQL";

// Version 3: receivable and collection documents, their types, the branches each user may see, and
// the customer fields the financial documents show. Amounts x100, rates (%) x100, dates ISO.
constexpr std::string_view kFinanceSchema = R"SQL(
ALTER TABLE customers ADD COLUMN business_type TEXT NOT NULL DEFAULT '';  -- DC_TIP_EMP
ALTER TABLE customers ADD COLUMN external_code TEXT NOT NULL DEFAULT '';  -- CD_EXT

-- The further establishments of the company whose documents the user may see (sel_filiais); every
-- user sees the establishment the login opens as well (visible_establishments).
CREATE TABLE user_establishments (
    user_code        INTEGER NOT NULL REFERENCES users (user_code),
    company_code     INTEGER NOT NULL,
    establishment_id INTEGER NOT NULL,
    PRIMARY KEY (user_code, company_code, establishment_id),
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id)
);
CREATE VIEW visible_establishments AS
    SELECT user_code, company_code, establishment_id FROM user_establishments
    UNION SELECT user_code, company_code, establishment_id FROM users;

CREATE TABLE document_types (
    document_type_id INTEGER PRIMARY KEY,   -- ID_TIP_DOC
    description      TEXT NOT NULL          -- DC_TIP_DOC
);
INSERT INTO document_types (document_type_id, description) VALUES
 (1, 'DUPLICATA'), (12, 'RECIBO'), (201, 'DUPLICATA DE SERVIÇO'), (202, 'DUPLICATA MERCANTIL'),
 (203, 'DUPLICATA RURAL'), (262, 'DUPLICATA DE VENDA A PRAZO'), (341, 'NOTA PROMISSÓRIA'),
 (342, 'CONFISSÃO DE DÍVIDA'), (361, 'CHEQUE PRÉ-DATADO');

-- Documents to receive, of two sources: 'DOCTO_RECEBER' (accounts receivable, identified by their
-- control number) and 'DOCTO_COBRANCA' (collection documents, identified by establishment, type and
-- number, with the text of what they refer to).
CREATE TABLE finance_documents (
    document_id        INTEGER PRIMARY KEY,
    source             TEXT NOT NULL,       -- TIPO_DOCTO
    control_number     INTEGER UNIQUE,      -- ID_NR_CTL (DOCTO_RECEBER only)
    company_code       INTEGER NOT NULL,
    establishment_id   INTEGER NOT NULL,    -- ID_ETB_ZALT
    document_type_id   INTEGER NOT NULL REFERENCES document_types (document_type_id), -- ID_TIP_DOC
    document_number    TEXT NOT NULL,       -- NR_DOC
    customer_id        INTEGER NOT NULL REFERENCES customers (customer_id), -- ID_PES_CLI
    issued_on          TEXT NOT NULL,       -- DT_EMS_DOC
    due_on             TEXT NOT NULL,       -- DT_VNC_DOC_FMA
    amount             INTEGER NOT NULL,    -- VL_PRN_DOC x100
    nf_number          TEXT NOT NULL DEFAULT '', -- NR_DOC_NF
    reference          TEXT NOT NULL DEFAULT '', -- DC_REF_REC
    daily_interest     INTEGER NOT NULL DEFAULT 0, -- TX_JUR_DIA % x100
    fine_rate          INTEGER NOT NULL DEFAULT 0, -- PC_MULTA % x100
    other_expenses     INTEGER NOT NULL DEFAULT 0, -- VL_OUT_DSP x100
    bank_id            INTEGER,             -- ID_PES_BAN of the bank that collects it
    bank_agency        TEXT NOT NULL DEFAULT '', -- CD_AGE_BAN
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id),
    UNIQUE (company_code, establishment_id, source, document_type_id, document_number),
    CHECK (source IN ('DOCTO_RECEBER', 'DOCTO_COBRANCA')),
    CHECK ((source = 'DOCTO_RECEBER') = (control_number IS NOT NULL)),
    CHECK (amount >= 0)
);
CREATE INDEX finance_documents_due ON finance_documents (company_code, due_on);
)SQL";

// Version 4: the companies' collection portfolios and the slips of the documents: a document
// carries its slip number and its portfolio; a portfolio entry per document, a slip number
// once per portfolio.
constexpr std::string_view kBoletoSchema = R"SQL(
CREATE TABLE collection_portfolios (
    portfolio_id   INTEGER PRIMARY KEY,     -- ID_CRT_COB
    company_code   INTEGER NOT NULL REFERENCES companies (company_code),
    description    TEXT NOT NULL,           -- DC_CRT_COB
    bank_id        INTEGER NOT NULL,        -- ID_PES_BAN
    cnab_portfolio INTEGER NOT NULL,        -- NR_CRT_CNAB
    agency         TEXT NOT NULL,           -- CD_AGE_BAN_CNAB
    account        TEXT NOT NULL            -- NR_CCOR_CNAB
);

ALTER TABLE finance_documents ADD COLUMN portfolio_id INTEGER REFERENCES collection_portfolios (portfolio_id); -- ID_CRT_COB
ALTER TABLE finance_documents ADD COLUMN slip_number INTEGER; -- NR_BOL_BANC, its whole value

CREATE TABLE portfolio_entries (
    document_id  INTEGER PRIMARY KEY REFERENCES finance_documents (document_id),
    portfolio_id INTEGER NOT NULL REFERENCES collection_portfolios (portfolio_id),
    slip_number  INTEGER NOT NULL,          -- NR_BOL_BANC
    entered_by   INTEGER NOT NULL REFERENCES users (user_code),
    entered_at   TEXT NOT NULL,             -- UTC, ISO
    UNIQUE (portfolio_id, slip_number)
);
CREATE INDEX finance_documents_portfolio ON finance_documents (portfolio_id, slip_number);
)SQL";

// Version 5: the bank accounts of the companies and the register of issued cheques.
constexpr std::string_view kChequeSchema = R"SQL(
-- A bank account of a company, kept by one of its establishments. The bank is identified by
-- ID_PES_BAN (its id on the server) and its official number NR_OFI_BAN ('033', '237'...).
CREATE TABLE bank_accounts (
    company_code     INTEGER NOT NULL,
    establishment_id INTEGER NOT NULL,
    bank_id          INTEGER NOT NULL,      -- ID_PES_BAN
    bank_name        TEXT NOT NULL,         -- BANCO
    official_number  TEXT NOT NULL,         -- NR_OFI_BAN, as the bank writes it
    agency           TEXT NOT NULL,         -- CD_AGE_BAN
    account          TEXT NOT NULL,         -- NR_CCOR
    account_digit    TEXT,                  -- DC_CCOR; NULL when the account has none
    status           TEXT NOT NULL,         -- IC_ATV_INA: 'A' active, 'I' inactive
    PRIMARY KEY (company_code, bank_id, agency, account),
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id),
    CHECK (status IN ('A', 'I'))
);

-- One row per cheque printed and recorded; a cheque (account, number, series) is issued once
-- per establishment.
CREATE TABLE issued_cheques (
    company_code     INTEGER NOT NULL,
    establishment_id INTEGER NOT NULL,
    bank_id          INTEGER NOT NULL,      -- ID_PES_BAN
    agency           TEXT NOT NULL,         -- CD_AGE_BAN
    account          TEXT NOT NULL,         -- NR_CCOR
    cheque_number    TEXT NOT NULL,         -- NR_CHE
    series           TEXT NOT NULL,         -- NR_SER, upper case
    amount           INTEGER NOT NULL,      -- VL_CH x100
    payee            TEXT NOT NULL,         -- DC_FAV
    deposit_date     TEXT NOT NULL,         -- DT_DEP, yyyy-mm-dd
    note             TEXT NOT NULL,         -- DC_OBS
    issued_by        INTEGER NOT NULL REFERENCES users (user_code),
    issued_at        TEXT NOT NULL,         -- UTC, ISO 8601
    PRIMARY KEY (company_code, establishment_id, bank_id, agency, account, cheque_number, series),
    FOREIGN KEY (company_code, establishment_id) REFERENCES establishments (company_code, establishment_id),
    FOREIGN KEY (company_code, bank_id, agency, account)
        REFERENCES bank_accounts (company_code, bank_id, agency, account),
    CHECK (amount > 0)
);
)SQL";

// Version 7: a cheque is known by its number as a whole number and its series without case or
// blanks around it ("0123" and " 123" are cheque 123, series "v" is "V"). The keys are filled by
// keyIssuedCheques (store/ChequeStore); a row whose keys another row already holds keeps NULL keys
// (it stays in the register as it was, and the log names it), so the unique index admits it.
// Portfolio entries left with an older slip number than their document's take the document's
// (alignPortfolioEntries, store/BoletoStore), each change named in the log.
constexpr std::string_view kChequeKeySchema = R"SQL(
ALTER TABLE issued_cheques ADD COLUMN number_key TEXT;  -- NR_CHE without blanks and leading zeros
ALTER TABLE issued_cheques ADD COLUMN series_key TEXT;  -- NR_SER without blanks around it, upper case
CREATE UNIQUE INDEX issued_cheques_key ON issued_cheques
    (company_code, establishment_id, bank_id, agency, account, number_key, series_key);
)SQL";

// Runs inside migrate's transaction right after the version 7 script, so number_key, series_key
// and their unique index already exist when keys are written. SQLite treats NULLs in a unique
// index as distinct, which is how a cheque whose keys another row already holds can keep NULL keys
// without breaking the index. Both conversions report to the log they are given. When the caller
// passed no log, migrate has already swapped in a standard-error writer.
void convertToVersion7(Connection& c, const MigrationLog& log) {
    // Must come after the ALTER TABLE statements, since the key columns do not exist before them.
    // A key written here that repeats another row's would be refused by the unique index.
    keyIssuedCheques(c, log);
    // Runs in the same transaction as the cheque keys, so both changes are recorded under version
    // 7 in one commit.
    alignPortfolioEntries(c, log);
}

// Version 8: the sessions LOGIN opens, so that they outlive the server's process (store/SessionStore).
// Only a hash of the token is kept. No foreign key to users: a session, like the one in memory before
// it, keeps what the login found, and must not stop another program from removing a user.
constexpr std::string_view kSessionSchema = R"SQL(
CREATE TABLE sessions (
    token_hash       TEXT PRIMARY KEY,      -- SHA-256 of the cookie's token, hexadecimal
    user_code        INTEGER NOT NULL,      -- UserCode
    company_code     INTEGER NOT NULL,      -- NCOMPANYCODE
    establishment_id INTEGER NOT NULL,      -- ID_ETB_ZALT
    server_name      TEXT NOT NULL,         -- SERVERNAME, as the login gave it
    login            TEXT NOT NULL,         -- the user's login name, as the login found it
    last_used        INTEGER NOT NULL       -- the last request, UTC seconds since 1970 (a minute behind at most)
);
CREATE INDEX sessions_last_used ON sessions (last_used);
)SQL";

// Version 10: a session holds only while its user keeps the password hash its login checked
// (password_check: store/SessionStore's passwordCheckOf of it, given here to the sessions already
// open), and only on the database file it was opened on (session_file, which also keeps the latest
// time the server saw, so that no clock set back brings an expired session back). The last uses, which
// the minute's write rewrites for every session in use, are no longer indexed: the expired are found by
// a scan; a user's sessions, counted at each login, are.
constexpr std::string_view kSessionBindingSchema = R"SQL(
ALTER TABLE sessions ADD COLUMN password_check TEXT NOT NULL DEFAULT '';
DROP INDEX sessions_last_used;
CREATE INDEX sessions_user ON sessions (user_code);
CREATE TABLE session_file (
    id            INTEGER PRIMARY KEY CHECK (id = 1),
    file_identity TEXT NOT NULL,        -- the database file the sessions were opened on
    latest_time   INTEGER NOT NULL      -- the latest time the server saw, UTC seconds since 1970
);
)SQL";

// Gives every session opened before version 10 the password check of its user's current hash, the
// value a login would have stored. The log parameter is not used. All updates run inside migrate's
// transaction for this step, so they are committed together with the version 10 row.
void convertToVersion10(Connection& c, const MigrationLog&) {
    // The rowid and computed check of each session, gathered in full before any update, so no
    // UPDATE runs while the SELECT over the same table is still stepping. sessions is an ordinary
    // table with a TEXT primary key, so each of its rows has a rowid to address it by.
    std::vector<std::pair<std::int64_t, std::string>> checks;
    {
        // The block ends the SELECT statement before the updates begin. The join is on user_code
        // alone, since sessions carry no foreign key to users. A user with several sessions yields
        // one pair per session, and a session whose user is gone yields none and keeps the column
        // default.
        auto st = c.prepare(
            "SELECT s.rowid, u.password_hash FROM sessions s JOIN users u ON u.user_code = s.user_code");
        // The check is computed while its row is current, and only the returned string is stored.
        while (st.step())
            checks.emplace_back(st.integer(0), passwordCheckOf(st.textView(1)));
    }
    // One UPDATE per collected session. With no sessions open, checks is empty and nothing runs.
    // If an update fails, tx.commit() in migrate is not reached for this step, so the version is
    // not recorded.
    for (const auto& [row, check] : checks)
        c.prepare("UPDATE sessions SET password_check = ? WHERE rowid = ?").bindAll(check, row).execute();
}

// The steps in ascending order, numbered 1 to 10 with no gaps. migrate stops at the first entry
// above its limit, so a new step must be appended with the next number, never inserted. A database
// past a step never reruns it, so a change to an applied script never reaches existing databases
// and needs a new step instead. Version 6 is LabelSchema.h's script and needs tables of versions 1
// and 2; version 9's script comes from store/BoletoStore. Entries without a conversion leave
// convert empty, which migrate tests before calling it.
constexpr Migration kMigrations[] = {
    {1, "empresas, estabelecimentos, usuários e direitos", kShellSchema},
    {2, "ordens de faturamento e notas fiscais", kEmissionSchema},
    {3, "duplicatas, recibos e filiais visíveis", kFinanceSchema},
    {4, "carteiras de cobrança e boletos", kBoletoSchema},
    {5, "contas bancárias e cheques emitidos", kChequeSchema},
    {6, "etiquetas de endereçamento", kLabelSchema},
    {7, "cheques por número inteiro e série sem caixa; entradas de carteira com o número do documento",
     kChequeKeySchema, &convertToVersion7},
    {8, "sessões do LOGIN, guardadas pelo hash do token", kSessionSchema},
    // Version 9 (store/BoletoStore): the slip numbers a database replaced by a restore had given.
    {9, "números de boleto dados num banco substituído por uma restauração", kSlipNumbersElsewhereSchema},
    {10, "sessões presas à senha do usuário e ao arquivo do banco", kSessionBindingSchema,
     &convertToVersion10},
};

} // namespace

// A view over the static array, valid for the whole program. Its order is the order migrate
// applies the steps in.
std::span<const Migration> migrations() {
    return kMigrations;
}

// Creates schema_version when it is missing, so a new file reports 0 and every step counts as
// pending. Each applied step adds its own row, so the highest version is the answer: with rows 1
// to 6 recorded, it returns 6. migrate calls this inside each step's write transaction, so the
// answer includes steps another process committed before the lock was taken.
int schemaVersion(Connection& c) {
    // IF NOT EXISTS makes the statement a no-op on every call after the first. version is the key,
    // so each version can be recorded once only.
    c.executeScript("CREATE TABLE IF NOT EXISTS schema_version ("
                    " version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT NOT NULL)");
    // MAX over an empty table is NULL, which COALESCE turns into 0.
    auto st = c.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    // An aggregate without GROUP BY always yields exactly one row, so the result of step is not
    // checked.
    st.step();
    return static_cast<int>(st.integer(0));
}

// Applies, in order, every step whose version is at most upTo and above the recorded one. Example:
// a database at version 5 with upTo 8 skips steps 1 to 5, applies 6, 7 and 8, and stops at 9. Each
// step has its own transaction: if step 7 throws, 6 stays committed, 7 is not committed and 8 is
// never tried, so a later call resumes at 7. An upTo below the recorded version changes nothing,
// as there are no steps down.
void migrate(Connection& c, const MigrationLog& log, int upTo) {
    // Used when the caller passes an empty log, so the conversions always have somewhere to
    // report. %.*s prints exactly line.size() characters, since a string_view need not end in NUL.
    const MigrationLog toStandardError = [](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    };
    // Each turn of the loop does one of three things: it applies and commits one step, skips a
    // step already recorded, or ends the loop.
    for (const Migration& m : migrations()) {
        // The array ascends, so once a step exceeds upTo every later one does too. Stopping here
        // skips no step that should run.
        if (m.version > upTo) break;
        // The version is read again inside the write lock: another process may have migrated.
        Transaction tx(c, Transaction::Kind::Write);
        // Read only after the write lock is held, so steps another process committed in the
        // meantime are skipped here. Otherwise both processes could run the same script, and the
        // second CREATE TABLE or ALTER TABLE would fail on objects that already exist. A skipped
        // step is left without tx.commit().
        if (schemaVersion(c) >= m.version) continue;
        // Runs every statement of the step's script in turn. Some scripts also insert fixed rows,
        // such as the states, transaction codes, document types and the one country, and version
        // 10 drops an index. Running a script a second time on the same file would therefore fail.
        c.executeScript(m.sql);
        // The conversion comes after the script because it fills columns and tables the script has
        // just created. A step without a conversion only runs its script.
        if (m.convert) m.convert(c, log ? log : toStandardError);
        // Recorded last and in the same transaction, so a step counts as applied only once its
        // script and conversion have both run. CURRENT_TIMESTAMP is SQLite's UTC time as text.
        c.prepare("INSERT INTO schema_version (version, name, applied_at) VALUES (?, ?, CURRENT_TIMESTAMP)")
            .bindAll(m.version, m.name)
            .execute();
        // Commits this step alone. The next turn of the loop opens a fresh transaction for the
        // next version.
        tx.commit();
    }
}

} // namespace zalt::backend
