/*
 * Supports tests of a backend HTTP server: each test copies a demo database, built once per
 * process, into its own temporary folder and runs a server on it, capturing its log lines. Tests
 * talk to the server through a client that keeps a session cookie. Replies are parsed as XML whose
 * first node is a declaration and whose next node carries the status as its second attribute;
 * helpers read that status, the element and the rows under rs:data. Further helpers build
 * databases at a given migration version and insert users directly.
 */
#include "BackendServerFixture.h"

#include "store/Database.h"
#include "store/Migrations.h"
#include "demo/DemoData.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace zalt::backend::test {

namespace fs = std::filesystem;

// Tries up to 100 random names under the system temp folder; create_directory returns false when a
// name already exists, so a clash just draws again, and 100 clashes throw.
TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("zalt-backend-test-" + std::to_string(rd()));
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

namespace {

// Builds the demo database that every test copies.
struct TemplateHolder {
    TempDir dir;
    fs::path db;
    TemplateHolder() : db(dir.path() / "demo.db") {
        Store store(db);
        fillDemoData(store, kFixtureDate, kMinimalHashCost);
        // Checkpointing with TRUNCATE folds the write-ahead log into demo.db, so copying that one
        // file in SetUp carries all the demo data.
        store.connection().executeScript("PRAGMA wal_checkpoint(TRUNCATE)");
    }
};

} // namespace

// Returns the command's whole standard output, or nullopt if popen fails or pclose reports a
// nonzero exit status.
std::optional<std::string> outputOf(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

const fs::path& demoDatabaseTemplate() {
    // A function-local static is built by the first caller only, and its TempDir deletes the
    // folder when it is destroyed at program exit.
    static TemplateHolder holder; // removed at exit
    return holder.db;
}

std::string encodeValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        // Percent-encodes control bytes, space, non-ASCII bytes and the query delimiters; for
        // example "a b&" becomes "a%20b%26".
        if (c <= 0x20 || c >= 0x7F || ch == '&' || ch == '=' || ch == '#' || ch == '%' || ch == '+') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

TestClient::TestClient(int port) : http_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
    // Values are already encoded by encodeValue, so httplib must not encode the query again.
    http_->set_url_encode(false);
    http_->set_keep_alive(true);
    http_->set_connection_timeout(5);
    http_->set_read_timeout(30);
}

TestClient::~TestClient() = default;

ReplyPtr TestClient::getQuery(const std::string& query) {
    httplib::Headers headers;
    if (!cookie_.empty()) headers.emplace("Cookie", std::string(kSessionCookie) + "=" + cookie_);
    auto result = http_->Get(std::string(kEndpointPath) + "?" + query, headers);
    auto reply = std::make_shared<HttpReply>();
    // A transport error records a non-fatal test failure and returns a default reply, so the test
    // goes on and fails on its own checks.
    if (!result) {
        ADD_FAILURE() << "request failed: " << httplib::to_string(result.error());
        return reply;
    }
    reply->status = result->status;
    reply->body = result->body;
    reply->setCookie = result->get_header_value("Set-Cookie");
    // parse_declaration keeps the XML declaration as the first node, which element and statusOf
    // depend on.
    reply->parsed = reply->doc.load_buffer(reply->body.data(), reply->body.size(),
                                           pugi::parse_default | pugi::parse_declaration);
    return reply;
}

ReplyPtr TestClient::get(const Keys& keys) {
    std::string query;
    for (const auto& [k, v] : keys) {
        if (!query.empty()) query += '&';
        query += k;
        query += '=';
        query += encodeValue(v);
    }
    return getQuery(query);
}

ReplyPtr TestClient::login(const std::string& companyCode, const std::string& user,
                           const std::string& password) {
    auto r = get({{"comando", "LOGIN"}, {"EMPRESA", companyCode}, {"USUARIO", user}, {"SENHA", password}});
    if (statusOf(*r) == "OK") {
        const std::string& sc = r->setCookie;
        const std::string prefix = std::string(kSessionCookie) + "=";
        // With a header "<name>=abc; Path=/", the cookie becomes "abc"; with no ';', find gives
        // npos and substr takes the rest of the header.
        if (sc.rfind(prefix, 0) == 0) cookie_ = sc.substr(prefix.size(), sc.find(';') - prefix.size());
        // The session fields come from the attributes of the element's first child.
        pugi::xml_node row = element(*r).first_child();
        company_ = row.attribute("NCOMPANYCODE").value();
        serverName_ = row.attribute("SERVERNAME").value();
        etb_ = row.attribute("ID_ETB_ZALT").value();
        userCode_ = row.attribute("USERCODE").value();
    }
    return r;
}

// Shares another client's login, so this client acts in the same session without sending LOGIN.
void TestClient::continueSessionOf(const TestClient& other) {
    cookie_ = other.cookie_;
    userCode_ = other.userCode_;
    serverName_ = other.serverName_;
    etb_ = other.etb_;
    company_ = other.company_;
}

bool TestClient::loginAs(std::int64_t companyCode, const std::string& user, const std::string& password) {
    return statusOf(*login(std::to_string(companyCode), user, password)) == "OK";
}

void BackendServerTest::SetUp() {
    dir_ = std::make_unique<TempDir>();
    dbPath_ = dir_->path() / "zalt.db";
    fs::copy_file(demoDatabaseTemplate(), dbPath_);

    ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.workers = 32; // room for many test clients running commands at once
    config.database = dbPath_;
    config.settings.fixedDate = kFixtureDate;
    config.accessLog = true; // the tests read the lines of ordinary requests too
    config.logSink = [this](std::string_view line) {
        std::lock_guard lock(logMutex_);
        log_.emplace_back(line);
    };
    configure(config);
    server_ = std::make_unique<ZaltServer>(config);
    server_->start();
    client_ = newClient();
}

void BackendServerTest::TearDown() {
    client_.reset(); // closes the keep-alive connection, so the server stops at once
    if (server_) server_->stop();
    server_.reset();
    // The folder is removed last, after the server has stopped using the database in it.
    dir_.reset();
}

pugi::xml_node element(const HttpReply& r) {
    // Node 0 is the declaration, node 1 the one element.
    pugi::xml_node n = r.doc.first_child();
    return n ? n.next_sibling() : pugi::xml_node();
}

std::string statusOf(const HttpReply& r) {
    pugi::xml_node first = r.doc.first_child();
    // Returns marker strings instead of failing, so a mismatched assertion shows what the reply
    // lacked.
    if (!first || first.type() != pugi::node_declaration) return "<no declaration>";
    pugi::xml_node e = element(r);
    pugi::xml_attribute a = e.first_attribute();
    if (!a || !a.next_attribute()) return "<no second attribute>";
    return a.next_attribute().value();
}

// A reply's nodes are read through a name; a passing reply gives its status only.
template <class P> concept GivesNodes = requires(P p) {
    rows(*p);
    element(*p);
};
template <class P>
concept GivesNodesWhilePassing = requires(P p) { rows(*std::move(p)); } || requires(P p) { element(*std::move(p)); };
static_assert(GivesNodes<ReplyPtr> && !GivesNodesWhilePassing<ReplyPtr>);
static_assert(requires(ReplyPtr p) { statusOf(*std::move(p)); });

std::vector<pugi::xml_node> rows(const HttpReply& r) {
    std::vector<pugi::xml_node> out;
    // If rs:data under the root xml is missing, node() is null and yields no children, so the
    // reply counts as zero rows.
    for (pugi::xml_node n : r.doc.select_node("xml/rs:data").node().children())
        out.push_back(n);
    return out;
}

std::size_t rowCount(const HttpReply& r) {
    return rows(r).size();
}

std::vector<std::string> attributeNames(pugi::xml_node n) {
    std::vector<std::string> names;
    for (pugi::xml_attribute a : n.attributes())
        names.emplace_back(a.name());
    return names;
}

std::vector<std::string> BackendServerTest::logLines() {
    // Returns a copy under the lock, because the server's workers append through logSink
    // concurrently.
    std::lock_guard lock(logMutex_);
    return log_;
}

std::vector<std::string> BackendServerTest::noticeLines() {
    std::vector<std::string> out;
    for (std::string& line : logLines())
        if (line.find(" AVISO ") != std::string::npos) out.push_back(std::move(line));
    return out;
}

// Deletes any existing file, migrates a fresh schema up to the given version, then turns off
// foreign key checks on the returned connection.
std::unique_ptr<Connection> databaseAtVersion(const std::filesystem::path& path, int version) {
    std::filesystem::remove(path);
    auto c = std::make_unique<Connection>(path);
    migrate(*c, {}, version);
    c->executeScript("PRAGMA foreign_keys = OFF");
    return c;
}

void addBareUser(const std::filesystem::path& db, std::int64_t code, std::int64_t company,
                 std::string_view login, std::string_view passwordHash) {
    Connection c(db);
    // With checks off, the user can be inserted without matching company or establishment rows;
    // the company code also serves as the establishment id, and the login as the full name.
    c.executeScript("PRAGMA foreign_keys = OFF");
    c.prepare("INSERT INTO users (user_code, company_code, establishment_id, login, full_name, password_hash)"
              " VALUES (?, ?, ?, ?, ?, ?)")
        .bindAll(code, company, company, login, login, passwordHash)
        .execute();
}

} // namespace zalt::backend::test
