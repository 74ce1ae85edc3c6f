#pragma once
// A plain HTTP connection's socket, with TlsSocket's interface and checks, for Connection: each read
// and write is refused once the connection's time limit has passed (http/Deadline), or once it
// closes (cancel()). One read takes what the socket holds, up to the buffer given: a client's bytes
// reach the parser a buffer at a time, in turns with the loop's other connections.

#include "http/Deadline.h"

#include <boost/asio/append.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace zalt::backend {

class PlainSocket {
public:
    using socket_type = boost::asio::ip::tcp::socket;
    using executor_type = socket_type::executor_type;
    using error_code = boost::system::error_code;

    PlainSocket(socket_type socket, const Deadline& deadline)
        : socket_(std::move(socket)), deadline_(deadline) {}

    executor_type get_executor() { return socket_.get_executor(); }
    socket_type& socket() { return socket_; }
    void cancel() {
        stopped_ = true;
        error_code ignored;
        socket_.cancel(ignored);
    }
    // Nothing is kept between the socket and the caller.
    bool hasBufferedBytes() const { return false; }
    void close() {
        error_code ignored;
        socket_.shutdown(socket_type::shutdown_both, ignored);
        socket_.close(ignored);
    }

    template <class Buffers, class Handler> void async_read_some(const Buffers& buffers, Handler&& handler) {
        if (const error_code refused = deadline_.refusal(stopped_))
            return refuse(refused, std::forward<Handler>(handler));
        socket_.async_read_some(buffers, std::forward<Handler>(handler));
    }
    // As TlsSocket's: the handler runs inside this call where bytes (or an error) are at hand at once,
    // and in the turn that reads them after a wait; asio's read would take them in one turn and hand
    // them over in the next. It gets at least one byte, or an error.
    template <class Handler> void read_or_wait(boost::asio::mutable_buffer buffer, Handler&& handler) {
        if (const error_code refused = deadline_.refusal(stopped_))
            return std::move(handler)(refused, std::size_t{0});
        ssize_t n;
        do
            n = ::recv(socket_.native_handle(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n > 0) return std::move(handler)(error_code{}, static_cast<std::size_t>(n));
        if (n == 0) return std::move(handler)(boost::asio::error::eof, std::size_t{0});
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return std::move(handler)(error_code(errno, boost::system::system_category()), std::size_t{0});
        // After EAGAIN the socket's next byte is a new edge for the loop's epoll.
        socket_.async_wait(socket_type::wait_read, [this, buffer, handler = std::forward<Handler>(handler)](
                                                       const error_code& ec) mutable {
            if (ec) return std::move(handler)(ec, std::size_t{0});
            read_or_wait(buffer, std::move(handler));
        });
    }
    template <class Buffers, class Handler> void async_write_some(const Buffers& buffers, Handler&& handler) {
        if (const error_code refused = deadline_.refusal(stopped_))
            return refuse(refused, std::forward<Handler>(handler));
        socket_.async_write_some(buffers, std::forward<Handler>(handler));
    }

private:
    template <class Handler> void refuse(const error_code& ec, Handler&& handler) {
        boost::asio::post(socket_.get_executor(),
                          boost::asio::append(std::forward<Handler>(handler), ec, std::size_t{0}));
    }

    socket_type socket_;
    const Deadline& deadline_;
    bool stopped_ = false;
};

} // namespace zalt::backend
