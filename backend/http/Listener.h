#pragma once
// The listening socket of HttpService: accepts one connection at a time on the first loop, hands each
// to the next loop in turn (admit), and keeps to the connection cap (http/ConnectionCap): at the cap a
// client waits in the system's listen queue until there is room, and its descriptor is taken only
// then, so the connections' descriptors stay within the cap. An accept
// that fails for a passing network error is tried again at once; one that fails for want of
// descriptors, files or buffers pauses accepting until a connection goes, or a short while, and is
// reported once a minute. An exception while admitting a connection closes that connection alone:
// accepting goes on.
//
// Everything here runs on the first loop's thread, but bind() and close() (before it runs, after
// it stopped).

#include "http/ConnectionCap.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zalt::backend {

// A line for the operator at most once per interval, with how many times it was due meanwhile.
class OccasionalNotice {
public:
    using Notice = std::function<void(std::string_view line)>;
    static constexpr std::chrono::minutes kInterval{1};
    template <class Text> void report(const Notice& notice, Text text) {
        const auto now = std::chrono::steady_clock::now();
        if (last_ && now - *last_ < kInterval) {
            ++skipped_;
            return;
        }
        std::string line = text();
        if (skipped_ > 0) line += " (mais " + std::to_string(skipped_) + " vezes desde o aviso anterior)";
        last_ = now;
        skipped_ = 0;
        if (notice) notice(line);
    }

private:
    std::optional<std::chrono::steady_clock::time_point> last_;
    std::size_t skipped_ = 0;
};

class Listener {
public:
    using tcp = boost::asio::ip::tcp;
    // Serves an accepted socket on loop number `loop`; may throw (the socket is closed then).
    using Admit = std::function<void(tcp::socket socket, std::size_t loop)>;
    using Notice = OccasionalNotice::Notice;
    // After accepting failed for want of resources, the next try when no connection has gone meanwhile.
    static constexpr std::chrono::milliseconds kPause{100};

    // Accepts on loops.front(), each socket on the next loop in turn; the loops outlive it.
    Listener(std::vector<boost::asio::io_context*> loops, ConnectionCap& cap, Admit admit);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void reportTo(Notice notice) { notice_ = std::move(notice); } // before bind()
    // Listens on host:port (port 0: any free port), starts accepting, and returns the port; throws
    // BindError (http/HttpService.h).
    int bind(const std::string& host, int port);
    void close();

private:
    enum class State {
        Closed,
        Accepting,      // an accept is under way
        WaitingForRoom, // a client waits in the listen queue for room at the cap (or a grace to end)
        Paused,         // after accepting failed for want of resources
    };
    void accept();
    bool clientWaiting(); // in the listen queue (looked at without waiting)
    void admitWhenRoom();
    void failed(const boost::system::error_code& ec);
    void resume(); // woken by the cap
    void retryAt(std::chrono::steady_clock::time_point at);

    std::vector<boost::asio::io_context*> loops_;
    ConnectionCap& cap_;
    Admit admit_;
    Notice notice_;
    tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_; // the end of a pause, or of the longest idle's grace
    State state_ = State::Closed;
    std::size_t nextLoop_ = 0;
    OccasionalNotice capNotice_, acceptNotice_;
};

} // namespace zalt::backend
