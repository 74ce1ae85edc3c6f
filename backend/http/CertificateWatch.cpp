#include "http/CertificateWatch.h"

#include "http/TlsIdentity.h"

namespace zalt::backend {

namespace {

constexpr std::chrono::hours kWarnWithin{24 * 30};
constexpr std::chrono::hours kWarnEvery{24};

} // namespace

std::optional<CertificateWatch::Line> CertificateWatch::serve(const std::filesystem::path& file,
                                                              Clock::time_point notAfter,
                                                              Clock::time_point now) {
    std::lock_guard lock(mutex_);
    file_ = file;
    notAfter_ = notAfter;
    return lineAt(now, true);
}

std::optional<CertificateWatch::Line> CertificateWatch::check(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    return lineAt(now, false);
}

std::optional<CertificateWatch::Line> CertificateWatch::lineAt(Clock::time_point now, bool renewed) {
    if (!notAfter_) return std::nullopt;
    const std::string name = "o certificado " + file_.string();
    const auto left = *notAfter_ - now;
    if (left <= Clock::duration::zero())
        return Line{true, name + " expirou em " + formatUtc(*notAfter_) +
                              " e continua em uso: os clientes recusam a conexão. Renove-o e envie SIGHUP ao "
                              "servidor para usar o novo"};
    if (left > kWarnWithin) return std::nullopt;
    if (!renewed && lastWarning_ && now - *lastWarning_ < kWarnEvery) return std::nullopt;
    lastWarning_ = now;
    const auto days = std::chrono::duration_cast<std::chrono::hours>(left).count() / 24;
    return Line{false, name + " expira em " + formatUtc(*notAfter_) + " (em " + std::to_string(days) +
                           (days == 1 ? " dia" : " dias") +
                           "); renove-o e envie SIGHUP ao servidor para usar o novo"};
}

} // namespace zalt::backend
