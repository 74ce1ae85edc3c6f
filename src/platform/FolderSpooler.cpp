#include "Spooler.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    QDir dir(folder_);
    if (!dir.mkpath(QStringLiteral(".")))
        return failure(QStringLiteral("Não foi possível criar a pasta de impressão \"%1\".").arg(folder_));

    // The bytes go to a hidden temporary file first; only a complete job gets its final name.
    QTemporaryFile temp(dir.filePath(QStringLiteral(".trabalho-XXXXXX.tmp")));
    if (!temp.open())
        return failure(QStringLiteral("Não foi possível gravar na pasta de impressão \"%1\": %2")
                           .arg(folder_, temp.errorString()));
    const bool written =
        temp.write(job.bytes) == job.bytes.size() && temp.flush() && ::fsync(temp.handle()) == 0;
    if (!written)
        return failure(QStringLiteral("Não foi possível gravar o trabalho de impressão em \"%1\": %2")
                           .arg(folder_, temp.errorString()));
    // Named now: the system may keep a temporary file nameless, and a nameless one is lost
    // with its bytes when its first final name is already taken.
    QFile trabalho(temp.fileName());
    temp.close();

    const QString name = fileNamePart(job.documentName);
    if (next_ == 0) next_ = highestSequence(dir) + 1;
    const ContadorPasta contador(folder_);
    next_ = std::max(next_, contador.ultimo() + 1);
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt, ++next_) {
        const QString target =
            dir.filePath(QStringLiteral("%1-%2.prn").arg(next_, 6, 10, QChar(u'0')).arg(name));
        if (trabalho.rename(target)) { // never over a file already there
            temp.setAutoRemove(false);
            contador.grava(next_);
            ++next_;
            return {true, {}};
        }
        if (!QFile::exists(target)) // not taken by another job: the rename itself failed
            return failure(QStringLiteral("Não foi possível gravar o trabalho de impressão \"%1\": %2")
                               .arg(target, trabalho.errorString()));
    }
    return failure(
        QStringLiteral("Não foi possível dar nome ao trabalho de impressão em \"%1\".").arg(folder_));
}

} // namespace zalt
