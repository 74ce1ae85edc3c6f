#pragma once
// A server for the tests of writes sent exactly once: plain HTTP/1.1 on 127.0.0.1 at a free port,
// which runs a write once per request id (the Idempotency-Key header) and answers an id it has run
// with the reply it kept, without running it again; a write without an id runs each time. Every
// command is a write but the reads, those whose name begins with "sel" (in any case), which are
// answered with a status document "OK" and run nothing. A run of a write is counted and answered
// with its number: a status document whose row NF has ID_NF_TORVO = the count of runs so far (the
// NF number a generation would give).
//
// One fault can be set for the next write it runs: the reply cut halfway (headers and half the
// body, then the connection closed), or a restart (the connection closed with no reply, then
// nothing listening for a while, then the same port again, the kept replies still there, as
// after a crash right after the commit).
#include <QString>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zalt::test {

class ServidorDeEscritas {
public:
    ServidorDeEscritas();
    ~ServidorDeEscritas();
    ServidorDeEscritas(const ServidorDeEscritas&) = delete;
    ServidorDeEscritas& operator=(const ServidorDeEscritas&) = delete;

    // "http://127.0.0.1:PORT/Zuvurazev/ZaltEmissao.asp?"; empty when it could not listen.
    QString baseUrl() const;

    // The fault of the next write run.
    void cortaAProximaResposta();
    void reiniciaAntesDaProximaResposta(std::chrono::milliseconds fora);

    struct Pedido {
        std::string comando;
        std::string id; // the Idempotency-Key header as it came; empty when none
    };
    std::vector<Pedido> pedidos();               // every request read, in order
    int execucoes() const { return execucoes_; } // writes run
    int reinicios() const { return reinicios_; }

private:
    enum class Falha { Nenhuma, Corta, Reinicia };
    struct Conexao {
        int fd;
        std::string entrada;
    };

    bool escuta();
    void atende();
    // Reads what came on the connection; false when it must close.
    bool le(Conexao& conexao);
    // The reply to one request; `falha` set when the request is a write run under a fault.
    std::string responde(const std::string& cabecalho, Falha& falha);

    int porta_ = 0;
    int escuta_ = -1;
    int despertador_[2] = {-1, -1}; // written to by the destructor: the thread stops
    std::vector<Conexao> conexoes_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Pedido> pedidos_;
    std::map<std::string, std::string> guardadas_; // the kept replies, by request id
    Falha proxima_ = Falha::Nenhuma;
    std::chrono::milliseconds fora_{0};
    std::atomic<int> execucoes_{0};
    std::atomic<int> reinicios_{0};
};

} // namespace zalt::test
