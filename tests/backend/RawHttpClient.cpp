/*
 * Opens TCP connections to loopback and reads HTTP replies by hand for tests. connectToLoopback
 * makes and sets up the socket, and RawConnection owns it, closing it when destroyed. receive
 * appends whatever arrives to pending_ until poll times out or the peer ends the stream. readReply
 * hands pending_ to readReplyInto, which keeps calling takeReply until one whole reply can be cut
 * off its front; any bytes after that reply stay in pending_ for the next call.
 */
#include "RawHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace zalt::backend::test {

using Clock = std::chrono::steady_clock;

int connectToLoopback(int port, int receiveBuffer, const std::string& from, std::string_view firstBytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // The buffer size is set before connect so that it is already in force when the handshake
    // takes place.
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // Used only when `from` is given: binding before connecting fixes the source address the
    // server sees.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto connected = [&] {
        const auto* to = reinterpret_cast<sockaddr*>(&address);
        if (firstBytes.empty()) return ::connect(fd, to, sizeof address) == 0;
        const auto size = static_cast<ssize_t>(firstBytes.size());
        // With MSG_FASTOPEN, sendto connects and sends in one call; it counts as success only when
        // every byte of firstBytes was taken.
        if (::sendto(fd, firstBytes.data(), firstBytes.size(), MSG_FASTOPEN | MSG_NOSIGNAL, to,
                     sizeof address) == size)
            return true;
        // Fast Open turned off on this host (net.ipv4.tcp_fastopen): sent as soon as connected.
        return errno == EOPNOTSUPP && ::connect(fd, to, sizeof address) == 0 &&
               ::send(fd, firstBytes.data(), firstBytes.size(), MSG_NOSIGNAL) == size;
    };
    // An unparsable `from`, a failed bind or a failed connect all close the socket and give -1.
    if ((!from.empty() && (::inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
                           ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)) ||
        !connected()) {
        ::close(fd);
        return -1;
    }
    // With Nagle off, each small write leaves at once, so tests control exactly how the bytes are
    // split.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval limit{5, 0}; // a send the server no longer reads fails instead of blocking
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
}

RawConnection::RawConnection(int port, int receiveBuffer, const std::string& from,
                             std::string_view firstBytes)
    : fd_(connectToLoopback(port, receiveBuffer, from, firstBytes)), connected_(fd_ >= 0),
      ended_(!connected_) {}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<RawReply> takeReply(std::string& pending) {
    const std::size_t headEnd = pending.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    RawReply r;
    r.head = pending.substr(0, headEnd + 4);
    // The status is taken from characters 9 to 11 of the head, so "HTTP/1.1 200 OK" gives 200; a
    // head of 12 characters or fewer gives 0.
    r.status = r.head.size() > 12 ? std::atoi(r.head.substr(9, 3).c_str()) : 0;
    std::string lower = r.head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t length = 0;
    // The search runs on a lowercased copy, so the header name matches in any case; 17 is the
    // length of "\r\ncontent-length:". Without the header the body is empty.
    if (const auto at = lower.find("\r\ncontent-length:"); at != std::string::npos)
        length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    // A body not yet fully arrived leaves pending untouched, so the same reply is parsed again
    // after more bytes come.
    if (pending.size() < headEnd + 4 + length) return std::nullopt;
    r.body = pending.substr(headEnd + 4, length);
    pending.erase(0, headEnd + 4 + length);
    // Swapping with an empty string also releases the buffer's memory, not only its contents.
    if (pending.empty()) std::string().swap(pending); // many clients may stay open
    return r;
}

std::optional<RawReply> RawConnection::readReply(std::chrono::milliseconds within) {
    return readReplyInto(pending_, within, [this](Clock::time_point deadline) { return receive(deadline); });
}

// Reads until receive gives false; any data read along the way is kept in pending_. The result is
// true only if the peer ended the stream, and false if time ran out.
bool RawConnection::endsWithin(std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    while (receive(deadline)) {
    }
    return ended_;
}

// Reads what arrives before the deadline; false at the end of the connection or of the time.
bool RawConnection::receive(Clock::time_point deadline) {
    // Once the end has been seen, nothing is polled again.
    if (ended_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd_, POLLIN, 0};
    // A deadline already past is clamped to 0, so poll only checks without waiting. A timeout or
    // poll error returns false without marking the end.
    if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) <= 0) return false;
    char buf[16384];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // 0 is an orderly close and a negative value is an error such as a reset; both mark the
    // connection as ended.
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    pending_.append(buf, static_cast<std::size_t>(n));
    return true;
}

} // namespace zalt::backend::test
