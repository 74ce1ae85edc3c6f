/*
 * Each query uses a zero-timeout poll, FIONREAD or a non-blocking MSG_PEEK, so none of them waits
 * or consumes data.
 */
#include "http/SocketLook.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

namespace zalt::backend::socket_look {

namespace {

short polled(int fd, short events) {
    pollfd p{fd, events, 0};
    // A poll failure or timeout reads as no events.
    return ::poll(&p, 1, 0) > 0 ? p.revents : 0;
}

} // namespace

bool readable(int fd) {
    return (polled(fd, POLLIN) & POLLIN) != 0;
}

bool peerHasGone(int fd) {
    return (polled(fd, POLLRDHUP) & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::size_t bytesWaiting(int fd) {
    int n = 0;
    // A failed ioctl reads as zero bytes.
    return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

FirstByte firstByte(int fd) {
    unsigned char byte = 0;
    ssize_t n;
    do
        n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n > 0) return {byte};
    if (n == 0) return {std::nullopt, true};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
    return {std::nullopt, false, errno};
}

} // namespace zalt::backend::socket_look
