#pragma once
// Failures of the file system that a test brings about without a disk of its own, for as long as
// the guard lives:
//   ArquivosAte limite(4096);        files of this process stop growing at 4 KiB: a write past it
//                                    is cut short and the next one fails with EFBIG, as on a full
//                                    disk (SIGXFSZ, which would end the process, is ignored);
//   PermissoesValem permissoes;      file modes hold for this thread even when it runs as root
//                                    (CAP_DAC_OVERRIDE set aside), so a folder of mode 0555 is
//                                    read-only to it.
// And motivoDoSistema(EFBIG): the system's text for an error number, as a message naming the
// system's reason shows it.
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zalt::test {

inline QString motivoDoSistema(int erro) {
    return QString::fromLocal8Bit(std::strerror(erro));
}

class ArquivosAte {
public:
    explicit ArquivosAte(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &antes_);
        sinalAntes_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{bytes, antes_.rlim_max};
        ativo_ = setrlimit(RLIMIT_FSIZE, &limite) == 0;
    }
    ~ArquivosAte() {
        setrlimit(RLIMIT_FSIZE, &antes_);
        std::signal(SIGXFSZ, sinalAntes_);
    }
    ArquivosAte(const ArquivosAte&) = delete;
    ArquivosAte& operator=(const ArquivosAte&) = delete;
    bool ativo() const { return ativo_; }

private:
    rlimit antes_{};
    void (*sinalAntes_)(int) = SIG_DFL;
    bool ativo_ = false;
};

// Capabilities belong to each thread: only the calling thread loses the override, and only while
// the guard lives.
class PermissoesValem {
public:
    PermissoesValem() {
        if (::geteuid() != 0) {
            ativo_ = true; // modes hold for everyone else already
            return;
        }
        if (capget(antes_) != 0) return;
        __user_cap_data_struct sem[2] = {antes_[0], antes_[1]};
        sem[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        ativo_ = capset(sem) == 0;
        mudou_ = ativo_;
    }
    ~PermissoesValem() {
        if (mudou_) capset(antes_);
    }
    PermissoesValem(const PermissoesValem&) = delete;
    PermissoesValem& operator=(const PermissoesValem&) = delete;
    bool ativo() const { return ativo_; }

private:
    static int capget(__user_cap_data_struct* dados) {
        __user_cap_header_struct cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
        return static_cast<int>(::syscall(SYS_capget, &cabecalho, dados));
    }
    static int capset(__user_cap_data_struct* dados) {
        __user_cap_header_struct cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
        return static_cast<int>(::syscall(SYS_capset, &cabecalho, dados));
    }

    __user_cap_data_struct antes_[2]{};
    bool ativo_ = false;
    bool mudou_ = false;
};

} // namespace zalt::test
