#pragma once
// A client socket to 127.0.0.1 that sends exactly the bytes it is given and reads HTTP/1.1 replies
// by hand: for tests and benchmarks that need what a library client hides (partial headers, bodies
// announced and never sent, many connections held open).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zalt::backend::test {

struct RawReply {
    int status = 0;
    std::string head; // status line and headers, up to the blank line
    std::string body;
};

// A TCP socket connected to 127.0.0.1:port (from the local address `from` when given), with Nagle off
// and sends that give up after 5 s; receiveBuffer above 0: its receive buffer, set before connecting.
// firstBytes, when given, leave with the connection's handshake (TCP Fast Open's connect: the system
// sends them as the connection is made, however late this thread runs next). -1 when it could not
// connect.
int connectToLoopback(int port, int receiveBuffer = 0, const std::string& from = {},
                      std::string_view firstBytes = {});

// The first whole reply at the start of `pending` (status line, headers, Content-Length bytes of
// body), taken out of it; none while it is not all there.
std::optional<RawReply> takeReply(std::string& pending);

// The same, `receive(deadline)` adding what arrives to `pending` until the reply is whole; none when
// it returns false first (the end of the connection or of the time).
template <class Receive>
std::optional<RawReply> readReplyInto(std::string& pending, std::chrono::milliseconds within,
                                      Receive receive) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        if (auto reply = takeReply(pending)) return reply;
        if (!receive(deadline)) return std::nullopt;
    }
}

class RawConnection {
public:
    // receiveBuffer above 0: the socket's receive buffer in bytes (set before connecting), so that a
    // client that does not read leaves the server's reply in the server. from: the loopback address
    // the connection comes from ("127.0.0.2": Linux routes all of 127.0.0.0/8 on lo), or the
    // system's choice when empty.
    // firstBytes: sent with the connection's handshake (connectToLoopback).
    explicit RawConnection(int port, int receiveBuffer = 0, const std::string& from = {},
                           std::string_view firstBytes = {});
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    // All the bytes, or false when the connection no longer takes them (a send waits at most 5 s).
    bool send(std::string_view bytes);
    // The next whole reply (status line, headers, Content-Length bytes of body); none when the
    // connection ends or the time runs out first.
    std::optional<RawReply> readReply(std::chrono::milliseconds within);
    // True when the server ends the connection (end of stream or reset) within the time.
    bool endsWithin(std::chrono::milliseconds within);
    // True when the server has ended the connection already (looks without waiting).
    bool ended() { return endsWithin(std::chrono::milliseconds(0)) || ended_; }

private:
    bool receive(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    std::string pending_;
};

} // namespace zalt::backend::test
