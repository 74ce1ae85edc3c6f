/*
 * Runs the write tests' server on one background thread. atende polls a wake-up pipe, the listener
 * and each open connection. le splits what arrives into request heads and passes each to responde,
 * which records it and chooses the reply under the mutex, then tells le which fault to act out.
 * The test thread sets faults and reads the record through that same mutex. A restart happens
 * inside le, so the destructor's wake-up byte also cuts that pause short.
 */
#include "support/ServidorDeEscritas.h"
#include "support/ServidorMudo.h"

#include <algorithm>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zalt::test {

namespace {

// The value of the header so named (ignoring case) in the request head; empty when none.
std::string cabecalho(const std::string& head, const std::string& nome) {
    // Searching starts at the first line break, so the request line is never taken as a header;
    // the last line runs to the end of the head.
    for (std::size_t linha = head.find("\r\n"); linha != std::string::npos;
         linha = head.find("\r\n", linha + 2)) {
        const std::size_t inicio = linha + 2;
        const std::size_t fim = head.find("\r\n", inicio);
        const std::string texto =
            head.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
        const std::size_t doisPontos = texto.find(':');
        // The name must fill exactly the part before the colon: "idempotency-key: a1" matches,
        // while "Idempotency-Key-2: a1" or "Idempotency-Key : a1" does not.
        if (doisPontos != nome.size() || strncasecmp(texto.c_str(), nome.c_str(), nome.size()) != 0) continue;
        const std::size_t valor = texto.find_first_not_of(' ', doisPontos + 1);
        return valor == std::string::npos ? std::string() : texto.substr(valor);
    }
    return {};
}

// The value of the key "comando" (in any case) in the request line's query.
std::string comandoDe(const std::string& head) {
    const std::string linha = head.substr(0, head.find("\r\n"));
    const std::size_t consulta = linha.find('?');
    if (consulta == std::string::npos) return {};
    // The query ends at the last space of the request line, the one before the protocol version;
    // the value comes back as sent, not percent-decoded.
    const std::string query = linha.substr(consulta + 1, linha.rfind(' ') - consulta - 1);
    for (std::size_t at = 0; at <= query.size();) {
        std::size_t fim = query.find('&', at);
        if (fim == std::string::npos) fim = query.size();
        const std::string par = query.substr(at, fim - at);
        // Longer than 8, so an empty "comando=" is passed over; the first match wins, e.g.
        // "a=1&COMANDO=grava" gives "grava".
        if (par.size() > 8 && strncasecmp(par.c_str(), "comando=", 8) == 0) return par.substr(8);
        at = fim + 1;
    }
    return {};
}

std::string statusDocument(const std::string& comando, const std::string& linhas) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PRINCIPAL COMANDO=\"" + comando + "\" STATUS=\"OK\">" +
           linhas + "</PRINCIPAL>";
}

std::string resposta(const std::string& corpo) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
}

void escreveTudo(int fd, const std::string& bytes) {
    for (std::size_t feito = 0; feito < bytes.size();) {
        // MSG_NOSIGNAL keeps a client that already closed from raising SIGPIPE; on an error or a
        // zero count the rest is dropped.
        const ssize_t n = ::send(fd, bytes.data() + feito, bytes.size() - feito, MSG_NOSIGNAL);
        if (n <= 0) return;
        feito += std::size_t(n);
    }
}

} // namespace

ServidorDeEscritas::ServidorDeEscritas() {
    if (::pipe(despertador_) != 0 || !escuta()) return;
    thread_ = std::thread([this] { atende(); });
}

ServidorDeEscritas::~ServidorDeEscritas() {
    if (thread_.joinable()) {
        // The byte wakes the thread's poll so it leaves its loop; descriptors are closed only
        // after the join.
        const char fim = 'x';
        (void)!::write(despertador_[1], &fim, 1);
        thread_.join();
    }
    for (const Conexao& c : conexoes_)
        ::close(c.fd);
    for (int fd : {escuta_, despertador_[0], despertador_[1]})
        if (fd >= 0) ::close(fd);
}

// Listens on 127.0.0.1: a free port the first time, the same port after a restart.
bool ServidorDeEscritas::escuta() {
    escuta_ = escutaLocal(porta_);
    return escuta_ >= 0;
}

QString ServidorDeEscritas::baseUrl() const {
    if (!thread_.joinable()) return {};
    return QStringLiteral("http://127.0.0.1:%1/Zuvurazev/ZaltEmissao.asp?").arg(porta_);
}

void ServidorDeEscritas::cortaAProximaResposta() {
    std::lock_guard lock(mutex_);
    proxima_ = Falha::Corta;
}

void ServidorDeEscritas::reiniciaAntesDaProximaResposta(std::chrono::milliseconds fora) {
    std::lock_guard lock(mutex_);
    proxima_ = Falha::Reinicia;
    fora_ = fora;
}

std::vector<ServidorDeEscritas::Pedido> ServidorDeEscritas::pedidos() {
    std::lock_guard lock(mutex_);
    return pedidos_;
}

std::string ServidorDeEscritas::responde(const std::string& head, Falha& falha) {
    const std::string comando = comandoDe(head);
    const std::string id = cabecalho(head, "Idempotency-Key");
    std::lock_guard lock(mutex_);
    pedidos_.push_back({comando, id});
    falha = Falha::Nenhuma;
    // A read is answered before kept replies and the fault are looked at, so a pending fault waits
    // for the next write.
    if (strncasecmp(comando.c_str(), "sel", 3) == 0) return resposta(statusDocument(comando, {}));
    // A repeated id gets the stored bytes and leaves the fault pending: after id "a" ran as
    // ID_NF_TORVO 1, every later "a" gets 1 while execucoes_ stays 1.
    if (const auto guardada = guardadas_.find(id); !id.empty() && guardada != guardadas_.end())
        return guardada->second;
    const std::string feita =
        resposta(statusDocument(comando, "<NF ID_NF_TORVO=\"" + std::to_string(++execucoes_) + "\"/>"));
    // Kept before the fault is applied, so a retry with the same id after a cut or restart gets
    // the full reply.
    if (!id.empty()) guardadas_[id] = feita;
    falha = proxima_;
    proxima_ = Falha::Nenhuma;
    return feita;
}

bool ServidorDeEscritas::le(Conexao& conexao) {
    char bytes[4096];
    const ssize_t n = ::read(conexao.fd, bytes, sizeof bytes);
    if (n <= 0) return false; // the client closed it
    // Requests may arrive in pieces or several per read; only text up to a blank line makes a
    // head, the rest waits in entrada.
    conexao.entrada.append(bytes, std::size_t(n));
    for (std::size_t fim = conexao.entrada.find("\r\n\r\n"); fim != std::string::npos;
         fim = conexao.entrada.find("\r\n\r\n")) {
        const std::string head = conexao.entrada.substr(0, fim);
        conexao.entrada.erase(0, fim + 4);
        Falha falha = Falha::Nenhuma;
        const std::string bytesDaResposta = responde(head, falha);
        switch (falha) {
        case Falha::Nenhuma:
            escreveTudo(conexao.fd, bytesDaResposta);
            break;
        case Falha::Corta:
            // All but the last 20 bytes go out, so the body falls short of its Content-Length;
            // false makes atende close the connection.
            escreveTudo(conexao.fd, bytesDaResposta.substr(0, bytesDaResposta.size() - 20));
            return false;
        case Falha::Reinicia: {
            // Down: every connection and the listener closed, for a while nothing on the port.
            for (const Conexao& c : conexoes_)
                ::close(c.fd);
            conexoes_.clear();
            ::close(escuta_);
            escuta_ = -1;
            ++reinicios_;
            pollfd despertador{despertador_[0], POLLIN, 0};
            // Waits fora_ on the pipe alone: a timeout listens again on the same port, while a
            // byte from the destructor leaves the listener closed.
            if (::poll(&despertador, 1, int(fora_.count())) == 0) escuta();
            return true; // the connection is gone already
        }
        }
    }
    return true;
}

void ServidorDeEscritas::atende() {
    for (;;) {
        // Rebuilt each pass because accepts, closes and restarts change conexoes_; a closed
        // listener's -1 is ignored by poll.
        std::vector<pollfd> fds{{despertador_[0], POLLIN, 0}, {escuta_, POLLIN, 0}};
        for (const Conexao& c : conexoes_)
            fds.push_back({c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) conexoes_.push_back({fd, {}});
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const auto conexao = std::find_if(conexoes_.begin(), conexoes_.end(),
                                              [&](const Conexao& c) { return c.fd == fds[i].fd; });
            if (conexao == conexoes_.end()) break; // closed by a restart: the rest too
            if (le(*conexao)) continue;
            ::close(conexao->fd);
            conexoes_.erase(conexao);
        }
    }
}

} // namespace zalt::test
