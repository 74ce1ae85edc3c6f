/*
 * Exercises the backend's shell commands end to end through a running server: the version check,
 * login and its session cookie, access rights, company data, command spelling, body limits,
 * failures, the access log, password storage and concurrent clients. Each test builds a GET
 * request from key/value pairs through the fixture's get and login helpers and inspects the parsed
 * XML reply: a status text, a PRINCIPAL element and any rs:data rows. A refusal is still an HTTP
 * 200 answer whose status text carries the reason. A successful login replaces the fixture's
 * cookie and session values, so later requests in the same test carry the newest session.
 */
#include "BackendServerFixture.h"

#include "commands/Guards.h"
#include "commands/ShellCommands.h"
#include "store/CheckDigits.h"
#include "store/Database.h"
#include "store/DatabaseFile.h"
#include "store/Passwords.h"
#include "store/ShellStore.h"

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace zalt::backend {
namespace {

using namespace test;

// Adds a refusal check and two request builders to the server fixture; every test on it starts
// without a session and logs in itself where it needs one.
class BackendShell : public BackendServerTest {
protected:
    // A refusal is a well-formed XML reply with HTTP 200: only the status text differs, the
    // PRINCIPAL element has no child and there is no rs:data node. The ASSERT inside this void
    // helper ends only the helper, so the calling test goes on.
    static void expectRefusal(const HttpReply& r, std::string_view text) {
        EXPECT_EQ(r.status, 200);
        ASSERT_TRUE(r.parsed) << r.body;
        EXPECT_EQ(statusOf(r), text) << r.body;
        EXPECT_STREQ(element(r).name(), "PRINCIPAL");
        EXPECT_FALSE(element(r).first_child()) << r.body;
        EXPECT_FALSE(r.doc.select_node("xml/rs:data")) << r.body;
    }
    // The server name is always taken from the current session, so a case built here differs from
    // a valid request only in the establishment value.
    Keys dadosEmpresa(std::string etbValue) {
        return {{"comando", "sel_dados_empresa"},
                {"Id_Etb_Zalt", std::move(etbValue)},
                {"ServerName", serverName()}};
    }
    // All three values are passed in so a case can send another user or server than the session's;
    // the key is spelled "Comando", which also exercises a mixed-case command key.
    Keys direito(std::string user, std::string server, std::string transaction) {
        return {{"Comando", "verifica_direito_acesso"},
                {"nId_Pes_Usu", std::move(user)},
                {"ServerName", std::move(server)},
                {"sTransacao", std::move(transaction)}};
    }
};

// The version check needs no session and always answers OK as its own status; the verdict is in
// the first attribute of PRINCIPAL's first child.
TEST_F(BackendShell, VersionCheckAnswersInTheFirstAttributeOfTheFirstChild) {
    // sent is the client's version and status the expected verdict. "07/01/2009" and the later
    // "08/01/2009" pass, while earlier dates, an empty value and the same day written as
    // "2009-01-07" are all DESATUALIZADO.
    struct Case {
        const char* sent;
        const char* status;
    } cases[] = {
        {"07/01/2009", "OK"},
        {"08/01/2009", "OK"},
        {"06/01/2009", "DESATUALIZADO"},
        {"31/12/2008", "DESATUALIZADO"},
        {"", "DESATUALIZADO"},
        {"2009-01-07", "DESATUALIZADO"},
    };
    for (const Case& c : cases) {
        auto r = get({{"comando", "VERSAO_ZALT_EMISSAO"}, {"Versao", c.sent}}); // no session needed
        ASSERT_TRUE(r->parsed);
        // The reply opens with an XML declaration before the root element.
        EXPECT_EQ(r->doc.first_child().type(), pugi::node_declaration);
        EXPECT_EQ(statusOf(*r), "OK");
        pugi::xml_node child = element(*r).first_child();
        EXPECT_STREQ(child.first_attribute().value(), c.status) << c.sent;
        // The second attribute holds the server's own version, the same for every case.
        EXPECT_STREQ(child.first_attribute().next_attribute().value(), "07/01/2009");
    }
}

// A successful login answers one row describing the session and sets a session cookie that scripts
// cannot read.
TEST_F(BackendShell, LoginAnswersTheSessionRowAndAnHttpOnlyCookie) {
    auto r = login("100", "admin", "zalt-admin");
    ASSERT_EQ(statusOf(*r), "OK") << r->body;
    pugi::xml_node e = element(*r);
    EXPECT_STREQ(e.name(), "PRINCIPAL");
    pugi::xml_node row = e.first_child();
    // The names are compared as an ordered list, so the attribute order is part of the answer.
    EXPECT_EQ(attributeNames(row),
              (std::vector<std::string>{"NCOMPANYCODE", "SERVERNAME", "ID_ETB_ZALT", "USERCODE", "DATA"}));
    EXPECT_STREQ(row.attribute("NCOMPANYCODE").value(), "100");
    EXPECT_STREQ(row.attribute("SERVERNAME").value(), "ZALTSQL01");
    EXPECT_STREQ(row.attribute("ID_ETB_ZALT").value(), "100");
    EXPECT_STREQ(row.attribute("USERCODE").value(), "10001");
    EXPECT_STREQ(row.attribute("DATA").value(), "12/25/2009"); // month/day/year
    EXPECT_NE(r->setCookie.find("HttpOnly"), std::string::npos) << r->setCookie;
    // The session token in the cookie is 64 characters long.
    EXPECT_EQ(cookie().size(), 64u);

    // A branch user opens its own establishment.
    ASSERT_TRUE(loginAs(2161, "filial5282", "zalt-filial"));
    // loginAs refreshes the fixture's etb, company and serverName from the login row, so these
    // show a branch user gets its own establishment and server.
    EXPECT_EQ(etb(), "5282");
    EXPECT_EQ(company(), "2161");
    EXPECT_EQ(serverName(), "ZALTSQL03");
}

TEST_F(BackendShell, WrongLoginsAreRefusedWithoutASession) {
    // Every case must fail the same way: a wrong or empty password, a login name differing only in
    // case, an unknown user, a user tried under another company, an unknown or non-numeric
    // company, quote-laden names and an empty user.
    struct Case {
        std::string company, user, password;
    } cases[] = {
        {"100", "admin", "zalt-adminx"},  {"100", "admin", ""},
        {"100", "ADMIN", "zalt-admin"},                                         // login names are exact
        {"100", "ninguem", "zalt-admin"}, {"7", "faturista", "zalt-faturista"}, // a user of company 100
        {"9999", "admin", "zalt-admin"},  {"100 OR 1=1", "admin", "zalt-admin"},
        {"12abc", "admin", "zalt-admin"}, {"", "admin", "zalt-admin"},
        {"100", "admin' --", "x"},        {"100", "admin' OR '1'='1", "' OR '1'='1"},
        {"100", "", "zalt-admin"},
    };
    for (const Case& c : cases) {
        auto r = login(c.company, c.user, c.password);
        expectRefusal(*r, kLoginFailedText);
        // A refused login sets no cookie at all.
        EXPECT_EQ(r->setCookie, "") << c.company << " " << c.user;
    }
    // A request with no SENHA key gets the same refusal as a wrong password, not a missing-key
    // text.
    auto missing = get({{"comando", "LOGIN"}, {"EMPRESA", "100"}, {"USUARIO", "admin"}}); // no SENHA
    expectRefusal(*missing, kLoginFailedText);
}

// An empty password, sent empty or not sent at all, is checked like any other.
TEST_F(BackendShell, AnEmptyPasswordLogsInOnlyTheUserWhoseItIs) {
    // Adds a user whose stored hash is that of the empty string, with right EMI002.
    store().write([&](Connection& c) {
        insertUser(c, UserRow{10097, 100, 100, "semsenha", "Teste", hashPassword("", kMinimalHashCost)});
        grantRight(c, 10097, "EMI002");
    });
    // An empty or absent SENHA fails for admin, whose hash is not of the empty string, and a
    // non-empty password fails for the user whose hash is.
    const Keys refused[] = {
        {{"comando", "LOGIN"}, {"EMPRESA", "100"}, {"USUARIO", "admin"}, {"SENHA", ""}},
        {{"comando", "LOGIN"}, {"EMPRESA", "100"}, {"USUARIO", "admin"}}, // no SENHA
        {{"comando", "LOGIN"}, {"EMPRESA", "100"}, {"USUARIO", "semsenha"}, {"SENHA", "x"}},
    };
    for (const Keys& keys : refused) {
        auto r = get(keys);
        expectRefusal(*r, kLoginFailedText);
    }
    // The empty password logs in only the user it belongs to.
    ASSERT_TRUE(loginAs(100, "semsenha", ""));
    EXPECT_EQ(userCode(), "10097");
}

// A login name and a password full of quotes and SQL text are stored and compared as plain values.
TEST_F(BackendShell, QuotesAndSqlInLoginNamesAndPasswordsAreTakenLiterally) {
    const std::string name = "o'Brien\"; DROP TABLE users; --";
    // The password also holds characters with a meaning in URLs (&, =, #, %, + and a space), so it
    // arrives intact only if the request encodes them and the server decodes them exactly.
    const std::string password = "a&b=c#d%e+f g'--";
    store().write([&](Connection& c) {
        insertUser(c, UserRow{10099, 100, 5281, name, "Teste", hashPassword(password, kMinimalHashCost)});
        grantRight(c, 10099, "EMI002");
    });
    ASSERT_TRUE(loginAs(100, name, password));
    EXPECT_EQ(userCode(), "10099");
    EXPECT_EQ(etb(), "5281");
    // The same password short by its last character is refused.
    expectRefusal(*login("100", name, "a&b=c#d%e+f g'-"), kLoginFailedText);
    // The users table still exists with more than 50 rows, so the DROP TABLE text in the login
    // name never ran.
    auto st = store().connection().prepare("SELECT COUNT(*) FROM users");
    ASSERT_TRUE(st.step());
    EXPECT_GT(st.integer(0), 50);
}

// Each user is checked against every transaction code: a granted code answers OK, any other
// answers the no-right text for that code.
TEST_F(BackendShell, AccessCheckFollowsTheUsersRights) {
    struct Case {
        const char* login;
        const char* password;
        std::vector<std::string> granted;
    } cases[] = {
        {"admin", "zalt-admin", {"EMI001", "EMI002", "EMI003", "EMI005"}},
        {"faturista", "zalt-faturista", {"EMI001"}},
        {"reimpressao", "zalt-reimpressao", {"EMI002"}},
        {"cancelamento", "zalt-cancelamento", {"EMI003"}},
        {"cheques", "zalt-cheques", {"EMI005"}},
        {"consulta", "zalt-consulta", {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(loginAs(100, c.login, c.password)) << c.login;
        for (std::string t : {"EMI001", "EMI002", "EMI003", "EMI005"}) {
            auto r = get(direito(userCode(), serverName(), t));
            const bool granted = std::find(c.granted.begin(), c.granted.end(), t) != c.granted.end();
            if (granted) {
                EXPECT_EQ(statusOf(*r), "OK") << c.login << " " << t;
            } else {
                expectRefusal(*r, noRightText(t));
            }
        }
    }
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    // Transaction codes are matched exactly: SQL text, lower case, a % pattern, an empty code and
    // a code nobody holds are all refused for admin.
    for (std::string t : {"EMI001' OR '1'='1", "emi001", "EMI00%", "", "EMI004"})
        expectRefusal(*get(direito(userCode(), serverName(), t)), noRightText(t));
}

// After login every value a command carries must be numeric where expected and must equal the
// session's own; the cookie is the only way the session is found.
TEST_F(BackendShell, EveryCommandAfterLoginNeedsTheSessionAndItsOwnValues) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    const std::string me = userCode(), srv = serverName();
    ASSERT_EQ(statusOf(*get(direito(me, srv, "EMI001"))), "OK");
    ASSERT_EQ(rowCount(*get(dadosEmpresa("100"))), 1u);

    // Values that parse but differ from the session (another user, another server, the server name
    // in lower case, another establishment) give the mismatch text; non-numeric or padded numbers
    // give the invalid-value text naming the key; absent keys give the missing-key text. Value
    // keys must be spelled exactly, so "ID_ETB_ZALT" counts as absent.
    struct Case {
        Keys keys;
        std::string text;
    } cases[] = {
        {direito("10002", srv, "EMI001"), std::string(kSessionMismatchText)}, // another user
        {direito(me, "ZALTSQL02", "EMI001"), std::string(kSessionMismatchText)},
        {direito(me, "zaltsql01", "EMI001"), std::string(kSessionMismatchText)},
        {direito(me, "../../etc/passwd", "EMI001"), std::string(kSessionMismatchText)},
        {direito("10001 OR 1=1", srv, "EMI001"), invalidValueText("nId_Pes_Usu")},
        {direito("10001abc", srv, "EMI001"), invalidValueText("nId_Pes_Usu")},
        {direito("", srv, "EMI001"), invalidValueText("nId_Pes_Usu")},
        {dadosEmpresa("5281"), std::string(kSessionMismatchText)}, // another establishment of the company
        {dadosEmpresa("701"), std::string(kSessionMismatchText)},  // another company's establishment
        {dadosEmpresa("1 OR 1=1"), invalidValueText("Id_Etb_Zalt")},
        {dadosEmpresa("12abc"), invalidValueText("Id_Etb_Zalt")},
        {dadosEmpresa(" 100"), invalidValueText("Id_Etb_Zalt")},
        {{{"comando", "sel_dados_empresa"}, {"Id_Etb_Zalt", "100"}}, missingKeyText("ServerName")},
        {{{"comando", "sel_dados_empresa"}, {"ID_ETB_ZALT", "100"}, {"ServerName", srv}},
         missingKeyText("Id_Etb_Zalt")},
        {{{"Comando", "verifica_direito_acesso"}, {"nId_Pes_Usu", me}, {"ServerName", srv}},
         missingKeyText("sTransacao")},
    };
    for (const Case& c : cases)
        expectRefusal(*get(c.keys), c.text);

    // The token is kept before the fixture forgets it, so it can be sent as a query parameter
    // below.
    const std::string token = cookie();
    forgetCookie();
    expectRefusal(*get(direito(me, srv, "EMI001")), kNoSessionText);
    expectRefusal(*get(dadosEmpresa("100")), kNoSessionText);
    // Sending the token in the URL instead of the cookie still finds no session.
    expectRefusal(
        *getQuery("comando=sel_dados_empresa&Id_Etb_Zalt=100&ServerName=ZALTSQL01&ZALTSESSAO=" + token),
        kNoSessionText); // the token counts only as a cookie
}

// Logging in again from the same client ends the earlier session instead of keeping both.
TEST_F(BackendShell, ANewLoginReplacesTheSessionOfTheClient) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    const std::string first = cookie();
    ASSERT_TRUE(loginAs(100, "consulta", "zalt-consulta")); // sends the first cookie along
    ASSERT_NE(cookie(), first);
    // The new session is consulta's, which holds no EMI001 right, so the check is refused.
    EXPECT_EQ(statusOf(*get(direito(userCode(), serverName(), "EMI001"))), noRightText("EMI001"));

    // A raw client bypasses the fixture's cookie handling, so any token can be sent explicitly.
    httplib::Client raw("127.0.0.1", server().boundPort());
    const std::string query =
        "/Zuvurazev/ZaltEmissao.asp?comando=sel_dados_empresa&Id_Etb_Zalt=100&ServerName=ZALTSQL01";
    // The first token no longer names a session.
    auto old = raw.Get(query, {{"Cookie", std::string(kSessionCookie) + "=" + first}});
    ASSERT_TRUE(old);
    EXPECT_NE(old->body.find(std::string(kNoSessionText)), std::string::npos) << old->body;
    auto current = raw.Get(query, {{"Cookie", std::string(kSessionCookie) + "=" + cookie()}});
    ASSERT_TRUE(current);
    // The current token still reaches the data: a recordset row is in the body.
    EXPECT_NE(current->body.find("<z:row "), std::string::npos) << current->body;
}

// Starts every test already logged in through the fixture.
class BackendShellLoggedIn : public BackendLoggedInTest {};

// Company data comes as an xml document with exactly one z:row holding the establishment's issuer
// fields.
TEST_F(BackendShellLoggedIn, CompanyDataIsOneRecordsetRowWithTheIssuerFields) {
    auto r = get({{"comando", "sel_dados_empresa"}, {"Id_Etb_Zalt", etb()}, {"ServerName", serverName()}});
    ASSERT_TRUE(r->parsed) << r->body;
    EXPECT_STREQ(r->doc.first_child().name(), "xml");
    auto rs = rows(*r);
    ASSERT_EQ(rs.size(), 1u);
    pugi::xml_node row = rs[0];
    EXPECT_STREQ(row.name(), "z:row");
    // Sixteen attributes, compared in order.
    EXPECT_EQ(attributeNames(row),
              (std::vector<std::string>{"ID_ETB_ZALT", "NM_FIL", "DC_RAZ_SOC_ETB", "DC_LG", "NR_LG", "NM_BRR",
                                        "NM_MUN", "SG_UF", "NM_UF", "CD_CEP", "CD_ICR_EST", "TELEFONE", "FAX",
                                        "EMAIL", "PES_JUR", "NR_CGC_CPL"}));
    EXPECT_STREQ(row.attribute("NM_FIL").value(), "Matriz São Paulo");
    EXPECT_STREQ(row.attribute("DC_RAZ_SOC_ETB").value(), "Comercial Ribeiro & Filhos Ltda.");
    EXPECT_STREQ(row.attribute("NM_MUN").value(), "São Paulo");
    EXPECT_STREQ(row.attribute("SG_UF").value(), "SP");
    EXPECT_STREQ(row.attribute("NM_UF").value(), "São Paulo");
    EXPECT_STREQ(row.attribute("CD_CEP").value(), "04101-000");
    EXPECT_STREQ(row.attribute("PES_JUR").value(), "1");
    // When PES_JUR is 1, NR_CGC_CPL holds a CNPJ with valid check digits.
    EXPECT_TRUE(isValidCnpj(row.attribute("NR_CGC_CPL").value())) << row.attribute("NR_CGC_CPL").value();

    ASSERT_TRUE(loginAs(1, "admin", "zalt-admin")); // an establishment registered under a CPF
    // Establishment 101 of company 1, opened by the new login.
    auto dados =
        get({{"comando", "sel_dados_empresa"}, {"Id_Etb_Zalt", "101"}, {"ServerName", serverName()}});
    auto cpf = rows(*dados);
    ASSERT_EQ(cpf.size(), 1u);
    // PES_JUR 0 pairs with a CPF in the same field.
    EXPECT_STREQ(cpf[0].attribute("PES_JUR").value(), "0");
    EXPECT_TRUE(isValidCpf(cpf[0].attribute("NR_CGC_CPL").value()));
}

// The command key may be spelled comando, COMANDO or Comando, and the command name in lower or
// upper case; both commands answer normally each way.
TEST_F(BackendShell, TheCommandKeyAndNameMayBeSpelledInAnyCase) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    for (const char* key : {"comando", "COMANDO", "Comando"}) {
        EXPECT_EQ(rowCount(*get(
                      {{key, "sel_dados_empresa"}, {"Id_Etb_Zalt", "100"}, {"ServerName", serverName()}})),
                  1u)
            << key;
        EXPECT_EQ(statusOf(*get({{key, "VERIFICA_DIREITO_ACESSO"},
                                 {"nId_Pes_Usu", userCode()},
                                 {"ServerName", serverName()},
                                 {"sTransacao", "EMI001"}})),
                  "OK");
    }
    // An unknown command and a request with no command key are refused with different texts.
    expectRefusal(*get({{"comando", "sel_nada"}, {"ServerName", serverName()}}), kUnknownCommandText);
    expectRefusal(*get({{"ServerName", serverName()}}), kNoCommandText);

    httplib::Client raw("127.0.0.1", server().boundPort());
    // Only the endpoint path is served; another .asp page answers 404.
    auto other = raw.Get("/Zuvurazev/Outro.asp?comando=LOGIN");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

// Every request is a GET with its keys in the URL; a body of any size (the server takes none) is
// refused (413) instead of being kept in memory, whatever the path.
TEST_F(BackendShell, RequestBodiesAboveTheCapAreRefused) {
    httplib::Client raw("127.0.0.1", server().boundPort());
    // A body of 1 byte, 16 bytes or just over 8 KiB is refused with 413, both on the endpoint and
    // on a path the server does not serve.
    for (const std::size_t size : {std::size_t{1}, std::size_t{16}, std::size_t{8 * 1024 + 1}})
        for (const std::string& path : {std::string(kEndpointPath), std::string("/qualquer")}) {
            auto post = raw.Post(path, std::string(size, 'a'), "application/octet-stream");
            ASSERT_TRUE(post) << path << " " << size;
            EXPECT_EQ(post->status, 413) << path << " " << size;
        }
    // Without a body nothing changes: the endpoint still answers GET only.
    auto empty = raw.Post(std::string(kEndpointPath), std::string(), "application/octet-stream");
    ASSERT_TRUE(empty);
    // An empty POST passes the size check and is then turned away as a method the endpoint does
    // not serve.
    EXPECT_EQ(empty->status, 404);
    // The server still answers normally after the refused bodies.
    EXPECT_EQ(statusOf(*get({{"comando", "VERSAO_ZALT_EMISSAO"}, {"Versao", "07/01/2009"}})), "OK");
}

TEST_F(BackendShell, AFailingCommandAnswersAGenericTextAndLogsTheDetail) {
    // Registers a public command whose handler always throws a store error, to see how a failure
    // reaches the client and the log.
    server().registry().add({"cmd_teste_falha",
                             [](const Request&, const Session*, Store&) -> Reply {
                                 throw StoreError("SQLite (step): disk I/O error");
                             },
                             Access::Public,
                             {}});
    // The client gets only the generic internal-error text, not the store's message.
    expectRefusal(*get({{"comando", "cmd_teste_falha"}}), kInternalErrorText);
    bool detailLogged = false;
    for (const std::string& line : logLines())
        detailLogged |= line.find("disk I/O error") != std::string::npos;
    EXPECT_TRUE(detailLogged);
}

TEST_F(BackendShell, TheAccessLogHoldsNeitherPasswordNorCookieNorQuery) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    expectRefusal(*login("100", "admin", "senha-errada-123"), kLoginFailedText);
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    get(direito(userCode(), serverName(), "EMI001"));
    get(dadosEmpresa("100"));
    get({{"comando", "zalt-admin-como-comando"}});

    const auto lines = logLines();
    // One log line per request: the two logins, the failed login between them, the rights check,
    // the company data and the unknown command.
    ASSERT_EQ(lines.size(), 6u);
    // A login line carries the outcome word, the client address, the command, the company and user
    // quoted, then the status text quoted.
    EXPECT_NE(lines[0].find(" ENTRADA 127.0.0.1 LOGIN EMPRESA=\"100\" USUARIO=\"admin\" \"OK\" "),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(" FALHA 127.0.0.1 LOGIN EMPRESA=\"100\" USUARIO=\"admin\" \"" +
                            std::string(kLoginFailedText) + "\" "),
              std::string::npos)
        << lines[1];
    // A data command is logged with the number of rows it answered.
    EXPECT_NE(lines[4].find(" sel_dados_empresa \"1 linha\" "), std::string::npos) << lines[4];
    // An unknown command is logged as "-", so its name (here holding a password's text) never
    // reaches the log.
    EXPECT_NE(lines[5].find(" - \"Comando desconhecido.\" "), std::string::npos) << lines[5];
    for (const std::string& line : lines) {
        // No line may hold a password, the session token, the SENHA key or any piece of a raw
        // query string.
        for (std::string secret : {std::string("zalt-admin"), std::string("senha-errada"), cookie(),
                                   std::string("SENHA"), std::string("ServerName="), std::string("&")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        // Every line ends with a duration in milliseconds and a newline.
        EXPECT_NE(line.find(" ms"), std::string::npos) << line;
        EXPECT_EQ(line.back(), '\n');
    }
}

TEST_F(BackendShell, PasswordsAreStoredOnlyAsArgon2idHashes) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    auto st = store().connection().prepare("SELECT password_hash FROM users");
    int users = 0;
    // Each stored hash starts with the argon2id prefix.
    while (st.step()) {
        ++users;
        EXPECT_EQ(st.text(0).rfind("$argon2id$", 0), 0u) << st.text(0);
    }
    EXPECT_GT(users, 50);
    // The database file and its write-ahead log are both read as raw bytes; no clear-text password
    // may appear in either.
    for (const std::string_view suffix : {std::string_view(), kWal}) {
        std::ifstream in(besideDatabase(databasePath(), suffix), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* clear : {"zalt-admin", "zalt-filial", "zalt-consulta"})
            EXPECT_EQ(bytes.find(clear), std::string::npos) << clear << " in the database file" << suffix;
    }
}

// Sixteen clients on their own threads each log in and fetch their company data 50 times; every
// answer must be their own branch.
TEST_F(BackendShell, ConcurrentClientsGetTheirOwnSessionsAndAnswers) {
    // The last two identities share a login name under different companies, so the name alone does
    // not pick the user.
    struct Who {
        std::int64_t company;
        const char* login;
        const char* password;
        const char* branch;
    } who[] = {
        {2161, "filial3383", "zalt-filial", "Loja Caxias do Sul"},
        {100, "admin", "zalt-admin", "Matriz São Paulo"},
        {7, "filial6001", "zalt-filial", "Filial Contagem"},
        {3881, "filial6001", "zalt-filial", "Filial Anápolis"},
    };
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    // t % 4 gives each identity four threads, and each thread has its own client and so its own
    // cookie and session.
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            const Who& w = who[t % 4];
            auto c = newClient();
            // A failed login leaves that thread's 50 answers uncounted, which the final count then
            // shows.
            if (!c->loginAs(w.company, w.login, w.password)) return;
            for (int i = 0; i < 50; ++i) {
                auto r = c->get({{"comando", "sel_dados_empresa"},
                                 {"Id_Etb_Zalt", c->etb()},
                                 {"ServerName", c->serverName()}});
                auto rs = rows(*r);
                if (rs.size() == 1 && std::string(rs[0].attribute("NM_FIL").value()) == w.branch) ++good;
            }
        });
    for (auto& t : threads)
        t.join();
    // 16 threads times 50 requests gives 800 answers, all of which must name the right branch.
    EXPECT_EQ(good.load(), 16 * 50);
}

} // namespace
} // namespace zalt::backend
