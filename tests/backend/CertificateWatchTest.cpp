// The certificate's end as the running server reports it: an AVISO within 30 days of the end, once a
// day and at once for a new certificate; an error at every check once the end has passed.

#include "http/CertificateWatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zalt::backend {
namespace {

using Clock = CertificateWatch::Clock;
using std::chrono::hours;

TEST(CertificateWatch, WarnsDailyWithin30DaysAndErrsHourlyOnceEnded) {
    enum class Says { Nothing, Warning, Error };
    struct Step {
        const char* name;
        hours at;       // since the start
        bool served;    // a certificate starts being served (start, SIGHUP) instead of the hourly check
        hours notAfter; // of the certificate served, since the start (when `served`)
        Says says;
        const char* text = "";
    };
    const hours day{24};
    const Step steps[] = {
        {"start, 40 days left", hours{0}, true, 40 * day, Says::Nothing},
        {"check, 39 days left", day, false, {}, Says::Nothing},
        {"check, 30 days and 1 hour left", 10 * day - hours{1}, false, {}, Says::Nothing},
        {"check, 30 days left", 10 * day, false, {}, Says::Warning, "(em 30 dias)"},
        {"check an hour later", 10 * day + hours{1}, false, {}, Says::Nothing},
        {"check 23 hours later", 11 * day - hours{1}, false, {}, Says::Nothing},
        {"check a day later", 11 * day, false, {}, Says::Warning, "(em 29 dias)"},
        {"SIGHUP, same end", 11 * day + hours{2}, true, 40 * day, Says::Warning, "(em 28 dias)"},
        {"check an hour later", 11 * day + hours{3}, false, {}, Says::Nothing},
        {"check, 1 day left", 39 * day - hours{2}, false, {}, Says::Warning, "(em 1 dia)"},
        {"check, ended", 40 * day, false, {}, Says::Error, "expirou em "},
        {"check an hour later", 40 * day + hours{1}, false, {}, Says::Error, "e continua em uso"},
        {"SIGHUP, renewed for a year", 40 * day + hours{2}, true, 405 * day, Says::Nothing},
        {"check an hour later", 40 * day + hours{3}, false, {}, Says::Nothing},
    };
    const Clock::time_point start = Clock::now();
    CertificateWatch watch;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::optional<CertificateWatch::Line> line =
            s.served ? watch.serve("/etc/zalt/servidor.pem", start + s.notAfter, start + s.at)
                     : watch.check(start + s.at);
        if (s.says == Says::Nothing) {
            EXPECT_FALSE(line) << line->text;
            continue;
        }
        ASSERT_TRUE(line);
        EXPECT_EQ(line->error, s.says == Says::Error);
        EXPECT_NE(line->text.find("o certificado /etc/zalt/servidor.pem"), std::string::npos) << line->text;
        EXPECT_NE(line->text.find(s.text), std::string::npos) << line->text;
    }
}

} // namespace
} // namespace zalt::backend
