#include "Spooler.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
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

} // namespace

FolderSpooler::FolderSpooler(QString folder) : folder_(std::move(folder)) {}

SpoolResult FolderSpooler::print(const RawJob& job) {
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
    temp.close();

    const QString name = fileNamePart(job.documentName);
    next_ = std::max(next_, highestSequence(dir) + 1);
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt, ++next_) {
        const QString target =
            dir.filePath(QStringLiteral("%1-%2.prn").arg(next_, 6, 10, QChar(u'0')).arg(name));
        if (temp.rename(target)) {
            temp.setAutoRemove(false);
            ++next_;
            return {true, {}};
        }
        if (!QFile::exists(target)) // not taken by another job: the rename itself failed
            return failure(QStringLiteral("Não foi possível gravar o trabalho de impressão \"%1\": %2")
                               .arg(target, temp.errorString()));
    }
    return failure(
        QStringLiteral("Não foi possível dar nome ao trabalho de impressão em \"%1\".").arg(folder_));
}

} // namespace zalt
