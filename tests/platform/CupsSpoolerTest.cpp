// Prints through a real CUPS scheduler that the test starts itself: its own configuration
// in a temporary folder, listening only on a private local socket, so the machine's own
// printers and /etc/cups are never touched. The queues are raw queues whose device is the
// stock socket:// backend pointed at a listener of this test, which keeps every job's bytes.
// Raw jobs, and the page documents as the page printer hands them to the spooler.
#include "platform/Spooler.h"
#include "platform/page/QtPageCanvas.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zalt {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
// A job reaches the printer's backend within seconds; only a failing test waits this out,
// and a machine twenty times slower and busy still meets it.
constexpr auto kJobMargin = 120s;

bool runningInCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

// Accepts connections on 127.0.0.1 and keeps what each one sent until it closed.
class ByteCatcher {
public:
    ByteCatcher() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~ByteCatcher() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

    // Waits until count connections have ended, or the time is up; returns what arrived.
    std::vector<QByteArray> waitFor(size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        done_.wait_for(lock, timeout, [&] { return captures_.size() >= count; });
        return captures_;
    }

private:
    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }
    void run() {
        while (!stop_) {
            if (!readable(fd_)) continue;
            const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) continue;
            QByteArray bytes;
            char buffer[4096];
            while (!stop_) {
                if (!readable(conn)) continue;
                const ssize_t n = ::read(conn, buffer, sizeof buffer);
                if (n <= 0) break;
                bytes.append(buffer, n);
            }
            ::close(conn);
            std::lock_guard lock(mutex_);
            captures_.push_back(bytes);
            done_.notify_all();
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<QByteArray> captures_;
};

QString findCupsd() {
    if (QFile::exists(QStringLiteral("/usr/sbin/cupsd"))) return QStringLiteral("/usr/sbin/cupsd");
    return QStandardPaths::findExecutable(
        QStringLiteral("cupsd"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")});
}

// /tmp rather than $TMPDIR: the backend, running as "lp", must be able to reach the spool,
// and the scheduler's socket path must stay short.
QString tempRoot() {
    return QDir(QStringLiteral("/tmp")).exists() ? QStringLiteral("/tmp") : QDir::tempPath();
}

bool appArmorConfines(const QString& cupsd) {
    QFile profiles(QStringLiteral("/sys/kernel/security/apparmor/profiles"));
    if (profiles.open(QIODevice::ReadOnly))
        return profiles.readAll().contains((cupsd + QStringLiteral(" (enforce)")).toLocal8Bit());
    QFile enabled(QStringLiteral("/sys/module/apparmor/parameters/enabled"));
    return enabled.open(QIODevice::ReadOnly) && enabled.readAll().startsWith('Y') &&
           QFile::exists(QStringLiteral("/etc/apparmor.d/usr.sbin.cupsd"));
}

bool writeFile(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// One cupsd of our own. start() gives an empty text when it runs, else why it could not start.
class PrivateCupsd {
public:
    PrivateCupsd() : root_(dir_.path()) {}
    ~PrivateCupsd() { stop(); }

    QString start(const QString& cupsd) {
        if (!dir_.isValid()) return QStringLiteral("no temporary folder");
        // Backends run as the user "lp": it must be able to reach the spool below this folder.
        ::chmod(root_.toLocal8Bit().constData(), 0755);
        for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log", "run"})
            QDir(root_).mkpath(QString::fromLatin1(sub));
        ::chmod(path("run").toLocal8Bit().constData(), 0700);

        const QString files = QStringLiteral("ServerRoot %1/etc\n"
                                             "RequestRoot %1/spool\n"
                                             "TempDir %1/spool/tmp\n"
                                             "CacheDir %1/cache\n"
                                             "StateDir %1/state\n"
                                             "ErrorLog %1/log/error_log\n"
                                             "AccessLog %1/log/access_log\n"
                                             "PageLog %1/log/page_log\n"
                                             "Printcap %1/state/printcap\n"
                                             "ServerKeychain %1/etc/ssl\n"
                                             "CreateSelfSignedCerts no\n")
                                  .arg(root_);
        const QString conf = QStringLiteral("Listen %1\n"
                                            "LogLevel debug\n"
                                            "Browsing No\n"
                                            "WebInterface No\n"
                                            "DefaultShared No\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                            "    Allow all\n  </Limit>\n</Policy>\n")
                                 .arg(socketPath());
        if (!writeFile(path("etc/cups-files.conf"), files) || !writeFile(path("etc/cupsd.conf"), conf))
            return QStringLiteral("could not write the configuration");

        // An AppArmor profile bound to the system's cupsd keeps it (and the backends it runs as
        // "lp") to the system's own folders; a copy of the binary in the private folder is not
        // bound to that profile. Without AppArmor the system binary runs as it is.
        QStringList programs;
        const QString copy = path("cupsd");
        if (appArmorConfines(cupsd) && QFile::copy(cupsd, copy)) programs.append(copy);
        programs.append(cupsd);
        QString why;
        for (const QString& program : programs) {
            const int spawned = spawn(program);
            if (spawned == 0) break;
            why += QStringLiteral("could not start %1: %2\n")
                       .arg(program, QString::fromLocal8Bit(std::strerror(spawned)));
        }
        if (pid_ <= 0) return why;

        // Awaited for as long as it runs (CTest's time-out bounds the test): a busy machine only
        // makes it slower; one that ended says why at once.
        const QByteArray sock = socketPath().toLocal8Bit();
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return QStringLiteral("cupsd ended at start-up:\n%1").arg(log());
            }
            if (http_t* http = httpConnect2(sock.constData(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1,
                                            200, nullptr)) {
                httpClose(http);
                return {};
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    // Starts cupsd in the foreground on the private configuration; 0 or the error number.
    int spawn(const QString& cupsd) {
        const QByteArray program = cupsd.toLocal8Bit();
        const QByteArray confArg = path("etc/cupsd.conf").toLocal8Bit();
        const QByteArray filesArg = path("etc/cups-files.conf").toLocal8Bit();
        const QByteArray logArg = path("log/cupsd.out").toLocal8Bit();
        char* argv[] = {const_cast<char*>(program.constData()),
                        const_cast<char*>("-f"),
                        const_cast<char*>("-c"),
                        const_cast<char*>(confArg.constData()),
                        const_cast<char*>("-s"),
                        const_cast<char*>(filesArg.constData()),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logArg.constData(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int spawned = posix_spawn(&pid_, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) pid_ = -1;
        return spawned;
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid() const { return pid_; }
    QString socketPath() const { return path("run/cups.sock"); }
    QString serverRoot() const { return path("etc"); }
    QString log() const {
        QString text;
        for (const char* name : {"log/cupsd.out", "log/error_log"}) {
            QFile f(path(QString::fromLatin1(name)));
            if (f.open(QIODevice::ReadOnly)) text += QString::fromLocal8Bit(f.readAll().right(6000));
        }
        return text;
    }

private:
    QString path(const QString& rel) const { return root_ + QLatin1Char('/') + rel; }

    QTemporaryDir dir_{tempRoot() + QStringLiteral("/zalt-cups-XXXXXX")};
    QString root_;
    pid_t pid_ = -1;
};

QString ippError() {
    return QString::fromUtf8(cupsLastErrorString());
}

// CUPS-Add-Modify-Printer, as lpadmin -p NAME -v URI [-E] does: a raw queue (no PPD); a queue
// in the stopped state holds the jobs it accepts (cupsdisable).
QString addRawQueue(const char* name, const QString& deviceUri, bool accepting,
                    ipp_pstate_t state = IPP_PSTATE_IDLE) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name);
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                 deviceUri.toUtf8().constData());
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", accepting ? 1 : 0);
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", state);
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    return cupsLastError() <= IPP_STATUS_OK_CONFLICTING ? QString() : ippError();
}

QString setDefaultQueue(const char* name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name);
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_SET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    return cupsLastError() <= IPP_STATUS_OK_CONFLICTING ? QString() : ippError();
}

struct JobSeen {
    int id;
    QString title, format;
};

// Every job of the queue (every queue: nullptr), whatever its state.
std::vector<JobSeen> jobsOf(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    std::vector<JobSeen> seen;
    for (int i = 0; i < n; ++i)
        seen.push_back({jobs[i].id, QString::fromUtf8(jobs[i].title), QString::fromUtf8(jobs[i].format)});
    cupsFreeJobs(n, jobs);
    return seen;
}

// One attribute of a job as the scheduler keeps it (a text or keyword value).
QString jobAttribute(int jobId, const char* name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const QString value = attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)) : QString();
    ippDelete(response);
    return value;
}

// Hands every job on to the spooler after it and keeps the bytes of the last one.
struct KeepingSpooler : Spooler {
    explicit KeepingSpooler(Spooler& next) : next(next) {}
    SpoolResult print(const PrintJob& job) override {
        last = job.bytes;
        return next.print(job);
    }
    Spooler& next;
    QByteArray last;
};

// A page document of two pages, drawn on the page printer for the spooler.
bool printPageDocument(Spooler& spooler, QString* error = nullptr, Paper paper = Paper::A4,
                       const QString& name = QStringLiteral("Duplicatas e Recibos")) {
    QtPageCanvas canvas(spooler, name, QDateTime::currentDateTime(), paper);
    const bool ok = canvas.text(2, 2, QStringLiteral("DUPLICATA 3033/1"), PageFont{}) && canvas.newPage() &&
                    canvas.text(2, 2, QStringLiteral("RECIBO 3034/1"), PageFont{}) && canvas.end();
    if (error) *error = canvas.error();
    return ok;
}

QStringList jobTitles(const char* queue) {
    QStringList titles;
    for (const JobSeen& job : jobsOf(queue))
        titles.append(job.title);
    return titles;
}

// What a nota fiscal job looks like on the wire: ESC/P codes, Windows-1252 accents, CR LF,
// form feed; then every byte value once, so that nothing is translated on the way.
QByteArray dotMatrixJob() {
    QByteArray bytes("\x1b@\x1bx\x00\x1bP\x0f", 8);
    bytes += QByteArray(" Pre\xe7o de venda: R$ 1.234,56 - S\xe3o Paulo\r\n");
    bytes += QByteArray(" A\xc7\xda"
                        "CAR \xe9 \xe0 \xf5\r\n\r\n");
    bytes += '\x0c';
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    bytes += "\r\n\x0c";
    return bytes;
}

class PlatformCups : public ::testing::Test {
protected:
    void SetUp() override {
        const QString cupsd = findCupsd();
        if (cupsd.isEmpty()) return skipOrFail("no cupsd binary on this machine (package cups)");
        if (::geteuid() != 0) return skipOrFail("starting a private cupsd needs root here");

        // Client side: nothing from the environment or the machine's client files may
        // choose another server or another default printer.
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
        ::setenv("CUPS_SERVERROOT", cupsd_.serverRoot().toLocal8Bit().constData(), 1);
        const QString reason = cupsd_.start(cupsd);
        ASSERT_TRUE(reason.isEmpty()) << reason.toStdString();
        cupsSetServer(cupsd_.socketPath().toLocal8Bit().constData());
        ASSERT_GT(catcher_.port(), 0);
        watchdog_ = std::thread([this] {
            std::unique_lock lock(watchMutex_);
            if (!watchDone_.wait_for(lock, 120s, [this] { return finished_; })) {
                std::fprintf(stderr, "PlatformCups: no end after 120 s; stopping cupsd\n");
                if (cupsd_.pid() > 0) ::kill(cupsd_.pid(), SIGKILL);
                std::_Exit(3);
            }
        });
    }

    void TearDown() override {
        cupsSetServer(nullptr);
        cupsd_.stop();
        {
            std::lock_guard lock(watchMutex_);
            finished_ = true;
        }
        watchDone_.notify_all();
        if (watchdog_.joinable()) watchdog_.join();
    }

    void skipOrFail(const char* why) {
        if (runningInCi()) FAIL() << why << " -- CI is set, so this test must run";
        GTEST_SKIP() << why;
    }

    QString catcherUri() const {
        // snmp=false: the stock backend would otherwise ask the "printer" for its supplies.
        return QStringLiteral("socket://127.0.0.1:%1/?snmp=false").arg(catcher_.port());
    }

    PrivateCupsd cupsd_;
    ByteCatcher catcher_;
    std::thread watchdog_;
    std::mutex watchMutex_;
    std::condition_variable watchDone_;
    bool finished_ = false;
};

TEST_F(PlatformCups, RawJobReachesThePrinterByteForByte) {
    ASSERT_EQ(addRawQueue("zalt_matricial", catcherUri(), true), QString()) << cupsd_.log().toStdString();
    const QByteArray bytes = dotMatrixJob();

    const SpoolResult result =
        CupsSpooler(QStringLiteral("zalt_matricial")).print({QStringLiteral("NF 000123"), bytes});
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    const auto captured = catcher_.waitFor(1, kJobMargin);
    ASSERT_EQ(captured.size(), 1u) << "the job never reached the printer\n" << cupsd_.log().toStdString();
    EXPECT_EQ(captured[0].toHex().toStdString(), bytes.toHex().toStdString());
    EXPECT_EQ(jobTitles("zalt_matricial"), QStringList{QStringLiteral("NF 000123")});
}

TEST_F(PlatformCups, DefaultDestinationTakesJobsWithoutName) {
    ASSERT_EQ(addRawQueue("zalt_padrao", catcherUri(), true), QString());
    ASSERT_EQ(setDefaultQueue("zalt_padrao"), QString());
    const QByteArray setup("\x1b@\x1b\x43\x42", 5);
    const QByteArray page("\x1b\x45 Duplicata n\xba 12\r\n\x0c");

    CupsSpooler spooler; // the default destination
    const SpoolResult first = spooler.print({QString(), setup});
    const SpoolResult empty = spooler.print({QString(), QByteArray()}); // nothing to print: no job
    const SpoolResult second = spooler.print({QString(), page});
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    ASSERT_TRUE(empty.ok) << empty.error.toStdString();
    ASSERT_TRUE(second.ok) << second.error.toStdString();

    const auto captured = catcher_.waitFor(2, kJobMargin);
    ASSERT_EQ(captured.size(), 2u) << cupsd_.log().toStdString();
    EXPECT_EQ(captured[0], setup);
    EXPECT_EQ(captured[1], page);
    // A job without a name of its own still carries a title in the queue.
    EXPECT_EQ(jobTitles("zalt_padrao"),
              (QStringList{QStringLiteral("ZaltEmissao"), QStringLiteral("ZaltEmissao")}));
}

TEST_F(PlatformCups, RefusedJobsAreReportedNotLost) {
    ASSERT_EQ(addRawQueue("zalt_recusa", catcherUri(), false), QString());

    const SpoolResult refused =
        CupsSpooler(QStringLiteral("zalt_recusa")).print({QStringLiteral("x"), "abc"});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.startsWith(QStringLiteral("Não foi possível imprimir: ")))
        << refused.error.toStdString();

    const SpoolResult missing =
        CupsSpooler(QStringLiteral("zalt_inexistente")).print({QStringLiteral("x"), "abc"});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("zalt_inexistente"))) << missing.error.toStdString();

    // No default destination on this scheduler yet.
    const SpoolResult noDefault = CupsSpooler().print({QStringLiteral("x"), "abc"});
    EXPECT_FALSE(noDefault.ok);
    EXPECT_FALSE(noDefault.error.isEmpty());

    EXPECT_TRUE(jobTitles("zalt_recusa").isEmpty());
}

// A page document goes as one PDF job, on A4 paper, and reaches the printer byte for byte.
TEST_F(PlatformCups, APageDocumentReachesThePrinterAsAPdfOnA4) {
    ASSERT_EQ(addRawQueue("zalt_laser", catcherUri(), true), QString()) << cupsd_.log().toStdString();
    CupsSpooler cups(QStringLiteral("zalt_laser"));
    KeepingSpooler spooler(cups);
    QString error;
    ASSERT_TRUE(printPageDocument(spooler, &error)) << error.toStdString();

    const auto captured = catcher_.waitFor(1, kJobMargin);
    ASSERT_EQ(captured.size(), 1u) << "the document never reached the printer\n"
                                   << cupsd_.log().toStdString();
    EXPECT_TRUE(captured[0].startsWith("%PDF-"));
    EXPECT_TRUE(captured[0] == spooler.last) << "the whole document, as drawn";
    const std::vector<JobSeen> jobs = jobsOf("zalt_laser");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("Duplicatas e Recibos"));
    EXPECT_EQ(jobs[0].format, QStringLiteral("application/pdf"));
    EXPECT_EQ(jobAttribute(jobs[0].id, "media"), QStringLiteral("A4"));
}

// The labels of the A5 stock ask the printer for A5 paper; the documents on A4 keep asking for A4.
TEST_F(PlatformCups, APageDocumentAsksForThePaperItIsDrawnOn) {
    ASSERT_EQ(addRawQueue("zalt_a5", catcherUri(), true), QString()) << cupsd_.log().toStdString();
    CupsSpooler cups(QStringLiteral("zalt_a5"));
    QString error;
    ASSERT_TRUE(printPageDocument(cups, &error, Paper::A5Landscape, QStringLiteral("Etiquetas 1")))
        << error.toStdString();
    ASSERT_TRUE(printPageDocument(cups, &error, Paper::A4, QStringLiteral("Nota Fiscal 4711")))
        << error.toStdString();
    ASSERT_EQ(catcher_.waitFor(2, kJobMargin).size(), 2u) << cupsd_.log().toStdString();
    const std::vector<JobSeen> jobs = jobsOf("zalt_a5");
    ASSERT_EQ(jobs.size(), 2u);
    QStringList media;
    for (const JobSeen& job : jobs)
        media << job.title + QStringLiteral(": ") + jobAttribute(job.id, "media");
    media.sort();
    EXPECT_EQ(media,
              (QStringList{QStringLiteral("Etiquetas 1: A5"), QStringLiteral("Nota Fiscal 4711: A4")}));
}

// A page document for a queue that does not exist, or that refuses jobs, is a failed document
// with the reason; it never goes to another queue, not even to the default one. A paused queue
// holds what it accepts: that document was delivered.
TEST_F(PlatformCups, APageDocumentGoesToItsOwnQueueOrFails) {
    ASSERT_EQ(addRawQueue("zalt_outra", catcherUri(), true), QString());
    ASSERT_EQ(setDefaultQueue("zalt_outra"), QString());
    ASSERT_EQ(addRawQueue("zalt_recusa", catcherUri(), false), QString());
    ASSERT_EQ(addRawQueue("zalt_pausada", catcherUri(), true, IPP_PSTATE_STOPPED), QString());

    struct Case {
        const char* queue;
        QString errorHas; // empty: delivered
    } cases[] = {
        {"NaoExiste", QStringLiteral("a impressora \"NaoExiste\" não foi encontrada.")},
        {"zalt_recusa", QStringLiteral("Não foi possível imprimir: ")},
        {"zalt_pausada", QString()},
    };
    for (const Case& c : cases) {
        CupsSpooler spooler(QString::fromLatin1(c.queue));
        QString error;
        const bool printed = printPageDocument(spooler, &error);
        EXPECT_EQ(printed, c.errorHas.isEmpty()) << c.queue << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(c.errorHas)) << c.queue << ": " << error.toStdString();
    }
    EXPECT_TRUE(jobsOf("zalt_outra").empty()) << "printed on another queue";
    EXPECT_TRUE(jobsOf("zalt_recusa").empty());
    const std::vector<JobSeen> held = jobsOf("zalt_pausada");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].format, QStringLiteral("application/pdf"));
    EXPECT_TRUE(catcher_.waitFor(1, 500ms).empty()) << "nothing reached a printer";
}

// A CUPS server that cannot be reached is said as such, not as a missing printer.
TEST(PlatformCupsServer, AnUnreachableServerIsNotAMissingQueue) {
    QTemporaryDir dir;
    ::setenv("CUPS_SERVERROOT", dir.path().toLocal8Bit().constData(), 1); // no client.conf of the machine
    cupsSetServer(dir.filePath(QStringLiteral("ninguem.sock")).toLocal8Bit().constData());
    for (const QString& queue : {QStringLiteral("zalt_fila"), QString()}) {
        const SpoolResult r = CupsSpooler(queue).print({QStringLiteral("x"), "abc", JobFormat::Pdf});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("Não foi possível imprimir: ")))
            << r.error.toStdString();
        EXPECT_FALSE(r.error.contains(QStringLiteral("não foi encontrada"))) << r.error.toStdString();
        EXPECT_FALSE(r.error.contains(QStringLiteral("nenhuma impressora padrão"))) << r.error.toStdString();
    }
    cupsSetServer(nullptr);
    ::unsetenv("CUPS_SERVERROOT");
}

} // namespace
} // namespace zalt
