#include "http/Listener.h"

#include "http/HttpService.h"
#include "http/SocketLook.h"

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
      retry_(*loops_.front()) {
    cap_.onWake([this] { asio::post(acceptor_.get_executor(), [this] { resume(); }); });
}

int Listener::bind(const std::string& host, int port) {
    try {
        openAndBind(acceptor_, listenEndpoint(*loops_.front(), host, port));
        acceptor_.listen(asio::socket_base::max_listen_connections);
        acceptor_.non_blocking(true);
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
    retry_.cancel();
}

// Waits for a client in the listen queue, then for room for it, and only then takes its descriptor:
// the connections' descriptors stay within the cap.
void Listener::accept() {
    if (!acceptor_.is_open()) return;
    state_ = State::Accepting;
    if (clientWaiting())
        return asio::post(acceptor_.get_executor(), [this] {
            if (state_ == State::Accepting) admitWhenRoom();
        });
    acceptor_.async_wait(tcp::acceptor::wait_read, [this](const error_code& ec) {
        if (!acceptor_.is_open()) return;
        if (ec && ec != asio::error::operation_aborted) return failed(ec);
        admitWhenRoom(); // a client came, or one came between the look above and the wait
    });
    // The loop sees a client come as an edge: one that came between the look and the wait left none.
    if (clientWaiting()) {
        error_code ignored;
        acceptor_.cancel(ignored);
    }
}

bool Listener::clientWaiting() {
    return socket_look::readable(acceptor_.native_handle());
}

void Listener::admitWhenRoom() {
    if (!acceptor_.is_open()) return;
    for (;;) {
        const ConnectionCap::Room room = cap_.makeRoom();
        if (room == ConnectionCap::Room::Free) break;
        if (room == ConnectionCap::Room::EvictionStarted || room == ConnectionCap::Room::NoneIdle)
            capNotice_.report(notice_, [&] {
                return "limite de " + std::to_string(cap_.max()) + " conexões atingido" +
                       (room == ConnectionCap::Room::NoneIdle
                            ? ", nenhuma ociosa: as novas esperam na fila do sistema"
                            : ": a ociosa há mais tempo foi fechada para dar lugar a uma nova");
            });
        state_ = State::WaitingForRoom;
        if (cap_.waitFor(ConnectionCap::Need::Room)) {
            if (room == ConnectionCap::Room::NotYet) retryAt(cap_.evictableAt());
            return;
        }
    }
    const std::size_t loop = nextLoop_++ % loops_.size();
    error_code ec;
    tcp::socket socket = acceptor_.accept(*loops_[loop], ec); // the listening socket does not block
    if (ec == asio::error::would_block || ec == asio::error::try_again) return accept(); // the client went
    if (ec) return failed(ec);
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
        retry_.cancel();
        return admitWhenRoom();
    case State::Paused:
        retry_.cancel();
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
    cap_.waitFor(ConnectionCap::Need::Descriptor);
    retryAt(std::chrono::steady_clock::now() + kPause);
}

// What the cap did not wake the listener for by then, it looks at again.
void Listener::retryAt(std::chrono::steady_clock::time_point at) {
    retry_.expires_at(at);
    retry_.async_wait([this](const error_code& ec) {
        if (ec || (state_ != State::Paused && state_ != State::WaitingForRoom)) return;
        cap_.stopWaiting();
        if (state_ == State::Paused) return accept();
        admitWhenRoom();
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
