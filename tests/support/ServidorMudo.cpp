#include "support/ServidorMudo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zalt::test {

ServidorMudo::ServidorMudo() {
    escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(escuta_, 16) != 0 || ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe(despertador_) != 0)
        return;
    porta_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { atende(); });
}

ServidorMudo::~ServidorMudo() {
    if (thread_.joinable()) {
        const char fim = 'x';
        (void)!::write(despertador_[1], &fim, 1);
        thread_.join();
    }
    for (int fd : {escuta_, despertador_[0], despertador_[1]})
        if (fd >= 0) ::close(fd);
}

QString ServidorMudo::baseUrl() const {
    if (porta_ == 0) return {};
    return QStringLiteral("http://127.0.0.1:%1/Zuvurazev/ZaltEmissao.asp?").arg(porta_);
}

int ServidorMudo::pedidos() {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (std::size_t at = recebido_.find("GET "); at != std::string::npos;
         at = recebido_.find("GET ", at + 4))
        ++n;
    return n;
}

void ServidorMudo::atende() {
    std::vector<pollfd> fds{{despertador_[0], POLLIN, 0}, {escuta_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int conexao = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conexao >= 0) {
                ++conexoes_;
                fds.push_back({conexao, POLLIN, 0});
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            char bytes[4096];
            const ssize_t n = ::read(fds[i].fd, bytes, sizeof bytes);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                recebido_.append(bytes, std::size_t(n));
                continue;
            }
            ::close(fds[i].fd); // the client gave up
            fds.erase(fds.begin() + std::ptrdiff_t(i));
            --i;
        }
    }
    for (std::size_t i = 2; i < fds.size(); ++i)
        ::close(fds[i].fd);
}

} // namespace zalt::test
