#pragma once
// Looks at a socket without taking anything from it and without waiting: what a client has sent
// stays for whoever reads it next (the parser, OpenSSL, accept()). Each is one system call.

#include <cstddef>
#include <optional>

namespace zalt::backend::socket_look {

// A connection or client waits to be accepted (a listening socket), or bytes wait to be read.
bool readable(int fd);

// The client has closed its side of the connection, or reset it.
bool peerHasGone(int fd);

// How many bytes of the client wait in the socket, unread.
std::size_t bytesWaiting(int fd);

// The first byte the client sent, left in the socket; none while nothing has come, or once the
// client has closed its side (`ended`) or the connection failed (`error`: its errno).
struct FirstByte {
    std::optional<unsigned char> byte;
    bool ended = false;
    int error = 0;
};
FirstByte firstByte(int fd);

} // namespace zalt::backend::socket_look
