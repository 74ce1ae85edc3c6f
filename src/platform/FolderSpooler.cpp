#include "Spooler.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace zalt {

namespace {

constexpr int kMaxNameLength = 60;
constexpr int kRenameAttempts = 1000;

// Letters, digits, "_" and "-" only, so a document name can never leave the folder.
QString fileNamePart(const QString& documentName) {
    QString name;
    for (const QChar c : documentName.left(kMaxNameLength)) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                           c == u'_' || c == u'-';
        name += plain ? c : u'_';
    }
    return name.isEmpty() ? QStringLiteral("documento") : name;
}

int highestSequence(const QDir& dir) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)-.*\\.prn$"));
    int highest = 0;
    for (const QString& entry : dir.entryList({QStringLiteral("*.prn")}, QDir::Files)) {
        const QRegularExpressionMatch m = pattern.match(entry);
        if (m.hasMatch()) highest = std::max(highest, m.captured(1).toInt());
    }
    return highest;
}

SpoolResult failure(const QString& why) {
    return {false, why};
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The job's bytes in a hidden temporary file of the folder, written whole and synced to the
// disk, or the system's reason why not. Removed when this object goes unless it was named.
class TrabalhoGravado {
public:
    explicit TrabalhoGravado(const QDir& dir) : dir_(dir) {}
    ~TrabalhoGravado() {
        if (fd_ >= 0) ::close(fd_);
        if (!caminho_.isEmpty() && !nomeado_) ::unlink(QFile::encodeName(caminho_).constData());
    }
    TrabalhoGravado(const TrabalhoGravado&) = delete;
    TrabalhoGravado& operator=(const TrabalhoGravado&) = delete;

    bool grava(const QByteArray& bytes) {
        if (!cria()) return false;
        // Written by the system calls themselves: a short write or a failed sync then gives its
        // own reason (no space left, file too large), which a buffered write would lose.
        for (qsizetype feito = 0; feito < bytes.size();) {
            const ssize_t n =
                ::write(fd_, bytes.constData() + feito, static_cast<size_t>(bytes.size() - feito));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return falha(n < 0 ? errno : EIO);
            feito += n;
        }
        if (::fsync(fd_) != 0) return falha(errno);
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 || falha(errno);
    }

    // Gives the written file the name, never over a file already there.
    enum class Nome { Dado, Tomado, Falhou };
    Nome nomeia(const QString& alvo) {
        QFile trabalho(caminho_);
        if (trabalho.rename(alvo)) {
            nomeado_ = true;
            return Nome::Dado;
        }
        if (QFile::exists(alvo)) return Nome::Tomado; // taken by another job
        erro_ = trabalho.errorString();
        return Nome::Falhou;
    }

    QString erro() const { return erro_; }

private:
    // A new hidden file with a name of its own, and the permissions any new file of the program
    // gets (the umask decides), as the job keeps them under its name.
    bool cria() {
        for (int tentativa = 0; tentativa < 100; ++tentativa) {
            const QString nome = QStringLiteral(".trabalho-%1.tmp")
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
            const QString caminho = dir_.filePath(nome);
            fd_ =
                ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                caminho_ = caminho;
                return true;
            }
            if (errno != EEXIST) return falha(errno);
        }
        return falha(EEXIST);
    }
    bool falha(int erro) {
        erro_ = systemReason(erro);
        return false;
    }

    QDir dir_;
    int fd_ = -1;
    QString caminho_; // empty until the file exists
    bool nomeado_ = false;
    QString erro_;
};

// "<date>-<time>-<document name>.pdf": only "/" and "\\" are replaced, so the name reads as the
// document's and cannot leave the folder.
QString pdfFileName(const PrintJob& job, int attempt) {
    QString name = job.documentName.isEmpty() ? QStringLiteral("documento") : job.documentName;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QDateTime when = job.created.isValid() ? job.created : QDateTime::currentDateTime();
    QString file = when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-') + name;
    if (attempt > 0) file += QStringLiteral(" (%1)").arg(attempt + 1);
    return file + QStringLiteral(".pdf");
}

// Gives the written job the first name of fileName(0), fileName(1), ... that is free in the
// folder; *given: the number of the name it got.
SpoolResult giveFirstFreeName(TrabalhoGravado& trabalho, const QDir& dir,
                              const std::function<QString(int)>& fileName, int* given = nullptr) {
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
        const QString target = dir.filePath(fileName(attempt));
        switch (trabalho.nomeia(target)) {
        case TrabalhoGravado::Nome::Dado:
            if (given) *given = attempt;
            return {true, {}};
        case TrabalhoGravado::Nome::Falhou:
            return failure(QStringLiteral("Não foi possível gravar o trabalho de impressão \"%1\": %2")
                               .arg(target, trabalho.erro()));
        case TrabalhoGravado::Nome::Tomado:
            break;
        }
    }
    return failure(
        QStringLiteral("Não foi possível dar nome ao trabalho de impressão em \"%1\".").arg(dir.path()));
}

// The last number given in the folder, shared by every writer of it: a hidden file holding the
// number as nine digits, locked for as long as this object lives. Without the file (a folder
// that cannot hold it) the number reads as 0 and the rename alone keeps names apart.
class ContadorPasta {
public:
    explicit ContadorPasta(const QString& pasta)
        : fd_(::open(QFile::encodeName(QDir(pasta).filePath(QStringLiteral(".sequencia"))).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~ContadorPasta() {
        if (fd_ >= 0) ::close(fd_); // releases the lock
    }
    ContadorPasta(const ContadorPasta&) = delete;
    ContadorPasta& operator=(const ContadorPasta&) = delete;

    int ultimo() const {
        char texto[kDigitos];
        const ssize_t lidos = fd_ >= 0 ? ::pread(fd_, texto, sizeof texto, 0) : 0;
        int numero = 0;
        for (ssize_t i = 0; i < lidos && texto[i] >= '0' && texto[i] <= '9'; ++i)
            numero = numero * 10 + (texto[i] - '0');
        return numero;
    }
    // Always the same length, so it overwrites the number before it whole.
    void grava(int numero) const {
        if (fd_ < 0) return;
        const QByteArray texto = QByteArray::number(numero).rightJustified(kDigitos, '0');
        [[maybe_unused]] const ssize_t gravados = ::pwrite(fd_, texto.constData(), kDigitos, 0);
    }

private:
    static constexpr int kDigitos = 9;
    int fd_;
};

} // namespace

FolderSpooler::FolderSpooler(QString folder) : folder_(std::move(folder)) {}

SpoolResult FolderSpooler::print(const PrintJob& job) {
    const QDir dir(folder_);
    if (!dir.mkpath(QStringLiteral(".")))
        return failure(QStringLiteral("Não foi possível criar a pasta de impressão \"%1\".").arg(folder_));

    TrabalhoGravado trabalho(dir);
    if (!trabalho.grava(job.bytes))
        return failure(QStringLiteral("Não foi possível gravar o trabalho de impressão em \"%1\": %2")
                           .arg(folder_, trabalho.erro()));

    if (job.format == JobFormat::Pdf)
        return giveFirstFreeName(trabalho, dir, [&](int n) { return pdfFileName(job, n); });

    const QString name = fileNamePart(job.documentName);
    if (next_ == 0) next_ = highestSequence(dir) + 1;
    const ContadorPasta contador(folder_);
    next_ = std::max(next_, contador.ultimo() + 1);
    int given = 0;
    const SpoolResult r = giveFirstFreeName(
        trabalho, dir,
        [&](int n) { return QStringLiteral("%1-%2.prn").arg(next_ + n, 6, 10, QChar(u'0')).arg(name); },
        &given);
    if (r.ok) {
        contador.grava(next_ + given);
        next_ += given + 1;
    }
    return r;
}

} // namespace zalt
