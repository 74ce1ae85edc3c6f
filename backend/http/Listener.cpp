#include "http/Listener.h"

#include "http/HttpService.h"

#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

namespace zalt::backend {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// The address given, or the first one a host name resolves to.
tcp::endpoint listenEndpoint(asio::io_context& ioc, const std::string& host, int port) {
    error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) return tcp::endpoint(address, static_cast<unsigned short>(port));
    tcp::resolver resolver(ioc);
    const auto found = resolver.resolve(host, std::to_string(port));
    if (found.empty()) throw BindError(std::make_error_code(std::errc::address_not_available));
    return *found.begin();
}

void openAndBind(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
}

bool isErrno(const error_code& ec, std::initializer_list<int> values) {
    return ec.category() == boost::system::system_category() &&
           std::find(values.begin(), values.end(), ec.value()) != values.end();
}

// What accept(2) says to take as "try again": a network error pending on the connection taken, which
// is gone with it.
bool retryAtOnce(const error_code& ec) {
    return isErrno(ec, {ECONNABORTED, EPROTO, ENETDOWN, ENOPROTOOPT, EHOSTDOWN, ENONET, EHOSTUNREACH,
                        EOPNOTSUPP, ENETUNREACH, EPERM, EINTR, EAGAIN});
}

// Out of descriptors, files or buffers: only a connection going (or time) helps.
bool shortage(const error_code& ec) {
    return isErrno(ec, {EMFILE, ENFILE, ENOBUFS, ENOMEM});
}

} // namespace

Listener::Listener(std::vector<asio::io_context*> loops, ConnectionCap& cap, Admit admit)
    : loops_(std::move(loops)), cap_(cap), admit_(std::move(admit)), acceptor_(*loops_.front()),
      pause_(*loops_.front()) {
    cap_.onWake([this] { asio::post(acceptor_.get_executor(), [this] { resume(); }); });
}

int Listener::bind(const std::string& host, int port) {
    try {
        openAndBind(acceptor_, listenEndpoint(*loops_.front(), host, port));
        acceptor_.listen(asio::socket_base::max_listen_connections);
        const int bound = acceptor_.local_endpoint().port();
        accept();
        return bound;
    } catch (const boost::system::system_error& e) {
        error_code ignored;
        acceptor_.close(ignored);
        throw BindError(e.code());
    }
}

void Listener::close() {
    cap_.stopWaiting(); // a connection that goes from now on wakes nothing
    state_ = State::Closed;
    error_code ignored;
    acceptor_.close(ignored);
    pause_.cancel();
}

void Listener::accept() {
    if (!acceptor_.is_open()) return;
    state_ = State::Accepting;
    const std::size_t loop = nextLoop_++ % loops_.size();
    acceptor_.async_accept(*loops_[loop], [this, loop](const error_code& ec, tcp::socket socket) {
        if (!acceptor_.is_open() || ec == asio::error::operation_aborted) return;
        if (ec) return failed(ec);
        waiting_.emplace(std::move(socket), loop);
        admitWaiting();
    });
}

// Serves the connection accepted last once there is room for it, then accepts the next.
void Listener::admitWaiting() {
    for (;;) {
        const ConnectionCap::Room room = cap_.makeRoom();
        if (room == ConnectionCap::Room::Free) break;
        if (room != ConnectionCap::Room::EvictionPending)
            capNotice_.report(notice_, [&] {
                return "limite de " + std::to_string(cap_.max()) + " conexões atingido" +
                       (room == ConnectionCap::Room::NoneIdle
                            ? ", nenhuma ociosa: as novas esperam na fila do sistema"
                            : ": a ociosa há mais tempo foi fechada para dar lugar a uma nova");
            });
        state_ = State::WaitingForRoom;
        if (cap_.waitFor(ConnectionCap::Wait::Room)) return;
    }
    auto [socket, loop] = std::move(*waiting_);
    waiting_.reset();
    try {
        admit_(std::move(socket), loop);
    } catch (...) {
        // Out of memory, most likely: this connection is closed with its socket, the next may fare better.
    }
    accept();
}

void Listener::resume() {
    switch (state_) {
    case State::WaitingForRoom:
        return admitWaiting();
    case State::Paused:
        pause_.cancel();
        return accept();
    default:
        return; // woken late: already going on
    }
}

// Out of descriptors or buffers (or an error that may not pass): no spinning on the listening
// socket, and one line a minute for the operator. Accepting resumes when a connection goes, or after
// a short pause (a descriptor may come free elsewhere in the process or the system).
void Listener::failed(const error_code& ec) {
    if (retryAtOnce(ec)) return accept();
    if (shortage(ec))
        acceptNotice_.report(notice_, [&] {
            rlimit files{};
            getrlimit(RLIMIT_NOFILE, &files);
            return "não foi possível aceitar uma conexão: " + ec.message() + " (limite de descritores de arquivo " +
                   std::to_string(files.rlim_cur) + ", " + std::to_string(cap_.open()) +
                   " conexões abertas); as novas esperam na fila do sistema até um descritor se liberar";
        });
    state_ = State::Paused;
    cap_.waitFor(ConnectionCap::Wait::Descriptor);
    pause_.expires_after(kPause);
    pause_.async_wait([this](const error_code& ec) {
        if (ec || state_ != State::Paused) return;
        cap_.stopWaiting();
        accept();
    });
}

void checkListen(const std::string& host, int port) {
    try {
        asio::io_context ioc;
        tcp::acceptor acceptor(ioc);
        openAndBind(acceptor, listenEndpoint(ioc, host, port));
    } catch (const boost::system::system_error& e) {
        throw BindError(e.code());
    }
}

std::optional<bool> isLoopbackHost(const std::string& host) {
    error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) return address.is_loopback();
    asio::io_context ioc;
    tcp::resolver resolver(ioc);
    const auto found = resolver.resolve(host, "", ec);
    if (ec || found.empty()) return std::nullopt;
    return std::all_of(found.begin(), found.end(),
                       [](const auto& entry) { return entry.endpoint().address().is_loopback(); });
}

} // namespace zalt::backend
