#include "http/ZaltServer.h"

#include "commands/AllCommands.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace zalt::backend {

struct ZaltServer::Http {
    httplib::Server server;
};

std::string cookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        std::string_view part = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        const std::size_t eq = part.find('=');
        if (eq != std::string_view::npos && part.substr(0, eq) == name)
            return std::string(part.substr(eq + 1));
    }
    return {};
}

ZaltServer::ZaltServer(ServerConfig config)
    : config_(std::move(config)), store_(config_.database), log_(config_.logSink),
      dispatcher_(registry_, sessions_, store_, log_), http_(std::make_unique<Http>()) {
    registerAllCommands(registry_, sessions_, config_.settings);

    httplib::Server& s = http_->server;
    // Without TCP_NODELAY, Nagle's algorithm meets delayed ACKs: ~40 ms per keep-alive request.
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(100000);
    s.set_keep_alive_timeout(5);
    s.set_read_timeout(30);
    s.set_write_timeout(30);
    // Requests are GETs with their keys in the URL: a body is never needed, and without a cap
    // httplib would keep any body it is sent in memory, however large.
    s.set_payload_max_length(kMaxRequestBody);
    const int threads = config_.threads > 0 ? config_.threads : 32;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };

    s.Get(std::string(kEndpointPath), [this](const httplib::Request& hreq, httplib::Response& hres) {
        const auto started = std::chrono::steady_clock::now();
        Request::Params params(hreq.params.begin(), hreq.params.end());
        Request req(std::move(params), cookieValue(hreq.get_header_value("Cookie"), kSessionCookie));

        Dispatcher::Outcome out = dispatcher_.dispatch(req);
        if (!out.reply.newSessionToken.empty())
            hres.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + out.reply.newSessionToken +
                                              "; Path=/; HttpOnly; SameSite=Strict");
        hres.set_header("Cache-Control", "no-store");
        hres.set_content(std::move(out.reply.body), "text/xml; charset=utf-8");
        log_.request(out.command, out.reply.logResult, std::chrono::steady_clock::now() - started);
    });
}

ZaltServer::~ZaltServer() {
    stop();
}

void ZaltServer::bind() {
    if (port_ >= 0) return;
    httplib::Server& s = http_->server;
    if (config_.port == 0) {
        port_ = s.bind_to_any_port(config_.host);
    } else if (s.bind_to_port(config_.host, config_.port)) {
        port_ = config_.port;
    }
    if (port_ <= 0) {
        port_ = -1;
        throw std::runtime_error("não foi possível escutar em " + config_.host + ":" +
                                 std::to_string(config_.port));
    }
}

void ZaltServer::run() {
    bind();
    http_->server.listen_after_bind();
}

void ZaltServer::start() {
    bind();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, ended] {
        http_->server.listen_after_bind();
        *ended = true;
    });
    // stop() before the listen loop runs would not reach it: wait until it does (or gave up).
    while (!http_->server.is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*ended) {
        thread_.join();
        throw std::runtime_error("o servidor HTTP não pôde iniciar");
    }
}

void ZaltServer::stop() {
    http_->server.stop();
    if (thread_.joinable()) thread_.join();
}

} // namespace zalt::backend
