/*
 * Holds test connections open without ever answering. escutaLocal opens the listener and is also
 * used by ServidorDeEscritas. One thread polls a wake-up pipe, the listener and each accepted
 * connection, appending what it reads to recebido_ under the mutex that pedidos reads with.
 */
#include "support/ServidorMudo.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zalt::test {

int escutaLocal(int& porta) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int sim = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back into porta.
    addr.sin_port = htons(std::uint16_t(porta));
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    porta = ntohs(addr.sin_port);
    return fd;
}

ServidorMudo::ServidorMudo() {
    int porta = 0;
    escuta_ = escutaLocal(porta);
    // porta_ is set only when both the listener and the pipe exist, so baseUrl stays empty
    // otherwise.
    if (escuta_ < 0 || ::pipe(despertador_) != 0) return;
    porta_ = porta;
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
    // Counts every "GET " in the bytes from all connections together; two requests sent on one
    // connection count 2.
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
            // A read of 0 or an error drops the entry; stepping i back keeps the next entry from
            // being skipped.
            fds.erase(fds.begin() + std::ptrdiff_t(i));
            --i;
        }
    }
    // Only client connections are closed here; the destructor closes the listener and the pipe
    // after the join.
    for (std::size_t i = 2; i < fds.size(); ++i)
        ::close(fds[i].fd);
}

} // namespace zalt::test
