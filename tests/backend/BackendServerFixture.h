#pragma once
// Test fixture for server tests: a copy of the demo database (built once per test program) in a
// temporary folder, the server running in-process on 127.0.0.1 on a free port, and a small client
// that sends requests the way the desktop client does (keys in order, values percent-encoded,
// the session cookie sent back). The access log is captured for inspection.
//
//   class BackendEmissionTest : public zalt::backend::test::BackendServerTest {};
//   TEST_F(BackendEmissionTest, Something) {
//       ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
//       auto r = get({{"comando", "sel_dados_empresa"}, {"Id_Etb_Zalt", etb()}, {"ServerName",
//       serverName()}}); EXPECT_EQ(rows(*r).size(), 1u);
//   }

#include "server/ZaltServer.h"
#include "store/Database.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Client;
}

namespace zalt::backend::test {

// The server's date in every fixture: 25/12/2009 (LOGIN sends it as 12/25/2009).
inline constexpr Date kFixtureDate{2009, 12, 25};

// A folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// What a shell command wrote to its standard output; none when it could not run or failed.
std::optional<std::string> outputOf(const std::string& command);

// Path of a database filled with the demo data set, made once per test program and checkpointed, so
// it can be copied as one file. Its password hashes use the minimal Argon2id cost (fast logins).
const std::filesystem::path& demoDatabaseTemplate();

// The first column of the first row of a query (a count, a sum, an id).
template <class... Args> std::int64_t scalar(Connection& c, std::string_view sql, const Args&... args) {
    auto st = c.prepare(sql);
    st.bindAll(args...);
    EXPECT_TRUE(st.step()) << sql;
    return st.integer(0);
}

// A new database at `path` brought only to schema `version`, for a test of an upgrade: made from
// configure(), the server then migrates it. Foreign keys are off on the connection given, so rows
// can be written without the rows they refer to.
std::unique_ptr<Connection> databaseAtVersion(const std::filesystem::path& path, int version);

// A user in a database of a test that holds no company: its row alone (foreign keys off), its
// establishment the company's number.
void addBareUser(const std::filesystem::path& db, std::int64_t code, std::int64_t company,
                 std::string_view login, std::string_view passwordHash = "hash");

// Percent-encodes what the client encodes (& = # % + and blank) and every byte that is not
// printable ASCII.
std::string encodeValue(std::string_view value);

struct HttpReply {
    int status = 0;
    std::string body;
    std::string setCookie;  // the Set-Cookie header, if any
    pugi::xml_document doc; // parsed with the declaration kept as node 0
    bool parsed = false;
};

// `*` on a reply that nobody holds, as in `statusOf(*get(...))`: it reads as the reply itself, but
// the readers that hand out nodes (rows, element) refuse it, since the reply and its document go at
// the end of the statement. Name the reply first: `auto r = get(...); rows(*r)`.
class PassingReply {
public:
    explicit PassingReply(const HttpReply& reply) : reply_(reply) {}
    operator const HttpReply&() const { return reply_; }

private:
    const HttpReply& reply_;
};

// A reply as the client hands it out: shared, dereferenced as the reply while it is held by a name,
// as a PassingReply when it is a temporary.
class ReplyPtr : public std::shared_ptr<HttpReply> {
public:
    ReplyPtr() = default;
    ReplyPtr(std::shared_ptr<HttpReply> reply) : std::shared_ptr<HttpReply>(std::move(reply)) {}
    HttpReply& operator*() const& { return *get(); }
    PassingReply operator*() const&& { return PassingReply(*get()); }
};

using Keys = std::vector<std::pair<std::string, std::string>>;

// A desktop client's side of the conversation: one keep-alive connection, the session cookie of
// its last login and the session values the login returned. Each thread of a test uses its own.
class TestClient {
public:
    explicit TestClient(int port);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // GET /Zuvurazev/ZaltEmissao.asp?k1=v1&k2=v2... with the session cookie of the last login.
    ReplyPtr get(const Keys& keys);
    // GET with a query string taken as is (already encoded).
    ReplyPtr getQuery(const std::string& query);

    // LOGIN; on "OK" keeps the cookie and the session values below. Returns the reply.
    ReplyPtr login(const std::string& company, const std::string& user, const std::string& password);
    bool loginAs(std::int64_t company, const std::string& user, const std::string& password);
    void forgetCookie() { cookie_.clear(); }
    // Goes on with the cookie and the session values of `other`: the same workstation on a connection
    // of its own (to a server started again, say).
    void continueSessionOf(const TestClient& other);
    const std::string& cookie() const { return cookie_; }

    // Session values from the last successful login, as the client keeps them.
    const std::string& userCode() const { return userCode_; }
    const std::string& serverName() const { return serverName_; }
    const std::string& etb() const { return etb_; }
    const std::string& company() const { return company_; }

private:
    std::unique_ptr<httplib::Client> http_;
    std::string cookie_, userCode_, serverName_, etb_, company_;
};

// Reading replies the client's way.
std::string statusOf(const HttpReply& r);   // 2nd attribute of node 1 (checks node 0 is the declaration)
pugi::xml_node element(const HttpReply& r); // node 1
std::vector<pugi::xml_node> rows(const HttpReply& r); // children of xml/rs:data
std::size_t rowCount(const HttpReply& r);             // how many of them
pugi::xml_node element(PassingReply) = delete;
std::vector<pugi::xml_node> rows(PassingReply) = delete;
std::vector<std::string> attributeNames(pugi::xml_node n);

class BackendServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Called by SetUp with the fixture's configuration before the server is built (limits, threads).
    virtual void configure(ServerConfig&) {}

    ZaltServer& server() { return *server_; }
    Store& store() { return server_->store(); }
    const std::filesystem::path& databasePath() const { return dbPath_; }

    // The test's own client, and further ones (e.g. one per thread).
    TestClient& client() { return *client_; }
    std::unique_ptr<TestClient> newClient() { return std::make_unique<TestClient>(server_->boundPort()); }

    // Shorthands for client().
    ReplyPtr get(const Keys& keys) { return client_->get(keys); }
    ReplyPtr getQuery(const std::string& query) { return client_->getQuery(query); }
    ReplyPtr login(const std::string& company, const std::string& user, const std::string& password) {
        return client_->login(company, user, password);
    }
    bool loginAs(std::int64_t company, const std::string& user, const std::string& password) {
        return client_->loginAs(company, user, password);
    }
    void forgetCookie() { client_->forgetCookie(); }
    const std::string& cookie() const { return client_->cookie(); }
    const std::string& userCode() const { return client_->userCode(); }
    const std::string& serverName() const { return client_->serverName(); }
    const std::string& etb() const { return client_->etb(); }
    const std::string& company() const { return client_->company(); }

    std::vector<std::string> logLines();
    std::vector<std::string> noticeLines(); // the log lines marked AVISO

private:
    std::unique_ptr<TempDir> dir_;
    std::filesystem::path dbPath_;
    std::unique_ptr<ZaltServer> server_;
    std::unique_ptr<TestClient> client_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

// The same, already logged in as the demo company 100's "admin" (every right, establishment 100).
class BackendLoggedInTest : public BackendServerTest {
protected:
    void SetUp() override {
        BackendServerTest::SetUp();
        ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    }
};

} // namespace zalt::backend::test
