#pragma once
// A server that never answers: a TCP listener on 127.0.0.1 at a free port that accepts every
// connection and reads what comes, but never writes a byte. Counts the connections and the
// requests (lines starting with "GET ") it got.
#include <QString>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zalt::test {

// A TCP socket listening on 127.0.0.1 at `porta`, or at a free port when `porta` is 0 (which it
// then holds); -1 when it cannot listen.
int escutaLocal(int& porta);

class ServidorMudo {
public:
    ServidorMudo();
    ~ServidorMudo();
    ServidorMudo(const ServidorMudo&) = delete;
    ServidorMudo& operator=(const ServidorMudo&) = delete;

    // "http://127.0.0.1:PORT/Zuvurazev/ZaltEmissao.asp?"; empty when it could not listen.
    QString baseUrl() const;
    int conexoes() const { return conexoes_; }
    int pedidos(); // requests whose line reached it

private:
    void atende();

    int escuta_ = -1;
    int porta_ = 0;
    int despertador_[2] = {-1, -1}; // written to by the destructor: the thread stops
    std::atomic<int> conexoes_{0};
    std::mutex mutex_;
    std::string recebido_;
    std::thread thread_;
};

} // namespace zalt::test
