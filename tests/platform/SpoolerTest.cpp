#include "platform/Spooler.h"
#include "platform/Settings.h"
#include "support/LimitesDoSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace zalt {
namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList everyEntry(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(PlatformFolderSpooler, CreatesTheFolderAndNamesOneFilePerJob) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("saida/impressoes"));
    FolderSpooler spooler(folder);

    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("NF 000123"), QStringLiteral("000001-NF_000123.prn")},
        {QString(), QStringLiteral("000002-documento.prn")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("000003-______etc_passwd.prn")},
        {QStringLiteral("Açúcar-1_x"), QStringLiteral("000004-A__car-1_x.prn")},
        {QStringLiteral("Boleto"), QStringLiteral("000005-Boleto.prn")},
    };
    for (const auto& [name, expected] : cases) {
        const SpoolResult r = spooler.print({name, name.toUtf8() + "|"});
        ASSERT_TRUE(r.ok) << r.error.toStdString();
    }
    QStringList expected = {QStringLiteral(".sequencia")}; // the folder's counter
    for (const auto& c : cases)
        expected.append(c.second);
    EXPECT_EQ(everyEntry(folder), expected); // no temporary file left behind
    EXPECT_EQ(readAll(QDir(folder).filePath(QStringLiteral("000003-______etc_passwd.prn"))),
              QByteArray("../../etc/passwd|"));
}

TEST(PlatformFolderSpooler, SequenceContinuesAfterTheHighestFileInTheFolder) {
    QTemporaryDir tmp;
    for (const char* name : {"000041-antigo.prn", "000007-x.prn", "000099-outro.txt", "abc-x.prn"}) {
        QFile f(tmp.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(FolderSpooler(tmp.path()).print({QStringLiteral("a"), "1"}).ok);
    // A new spooler (a new run of the program) goes on from the files it finds.
    FolderSpooler again(tmp.path());
    ASSERT_TRUE(again.print({QStringLiteral("b"), "2"}).ok);
    ASSERT_TRUE(again.print({QStringLiteral("b"), "3"}).ok);

    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("000042-a.prn"))), QByteArray("1"));
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("000043-b.prn"))), QByteArray("2"));
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("000044-b.prn"))), QByteArray("3"));
}

// Two spoolers of one folder (two copies of the program), one of them restarted halfway: every
// job gets the next number, whatever its document name, and none is given twice.
TEST(PlatformFolderSpooler, NumbersJobsInOrderAcrossARestartAndBesideASecondWriter) {
    QTemporaryDir tmp;
    auto primeiro = std::make_unique<FolderSpooler>(tmp.path());
    FolderSpooler segundo(tmp.path());
    const auto imprime = [](FolderSpooler& spooler, const char* nome) {
        const SpoolResult r = spooler.print({QString::fromLatin1(nome), QByteArray(nome)});
        ASSERT_TRUE(r.ok) << r.error.toStdString();
    };
    imprime(*primeiro, "NF");
    imprime(segundo, "Boleto");
    imprime(segundo, "Boleto");
    imprime(*primeiro, "NF");
    primeiro = std::make_unique<FolderSpooler>(tmp.path()); // the program started again
    imprime(*primeiro, "Cheque");
    imprime(segundo, "Boleto");
    imprime(*primeiro, "NF");

    const QStringList esperados = {
        QStringLiteral("000001-NF.prn"),     QStringLiteral("000002-Boleto.prn"), QStringLiteral("000003-Boleto.prn"),
        QStringLiteral("000004-NF.prn"),     QStringLiteral("000005-Cheque.prn"), QStringLiteral("000006-Boleto.prn"),
        QStringLiteral("000007-NF.prn")};
    EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral("*.prn")}, QDir::Files, QDir::Name), esperados);
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("000005-Cheque.prn"))), QByteArray("Cheque"));
}

// The files in the folder and the counter each may be ahead: jobs copied in while no spooler
// ran, or jobs removed after they were printed. Numbering goes on after the higher of the two;
// a name already taken moves on to the next number and leaves the file there as it was.
TEST(PlatformFolderSpooler, GoesOnAfterTheFilesOrTheCounterAndPassesATakenName) {
    QTemporaryDir tmp;
    const auto cria = [&](const QString& nome, const QByteArray& bytes) {
        QFile f(tmp.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    ASSERT_TRUE(FolderSpooler(tmp.path()).print({QStringLiteral("a"), "1"}).ok); // 000001
    cria(QStringLiteral("000020-copiado.prn"), "copiado");
    FolderSpooler spooler(tmp.path());
    ASSERT_TRUE(spooler.print({QStringLiteral("a"), "2"}).ok); // after the copied file: 000021

    ASSERT_TRUE(QFile::remove(tmp.filePath(QStringLiteral("000021-a.prn"))));
    ASSERT_TRUE(QFile::remove(tmp.filePath(QStringLiteral("000020-copiado.prn"))));
    ASSERT_TRUE(FolderSpooler(tmp.path()).print({QStringLiteral("a"), "3"}).ok); // after the counter: 000022

    cria(QStringLiteral("000023-a.prn"), "posto a mao");
    ASSERT_TRUE(spooler.print({QStringLiteral("a"), "4"}).ok); // 000023 taken: 000024

    EXPECT_EQ(everyEntry(tmp.path()), // and no temporary file left behind by the taken name
              QStringList({QStringLiteral(".sequencia"), QStringLiteral("000001-a.prn"),
                           QStringLiteral("000022-a.prn"), QStringLiteral("000023-a.prn"),
                           QStringLiteral("000024-a.prn")}));
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("000022-a.prn"))), QByteArray("3"));
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("000023-a.prn"))), QByteArray("posto a mao"));
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("000024-a.prn"))), QByteArray("4"));
}

TEST(PlatformFolderSpooler, KeepsEveryByteUntouched) {
    QTemporaryDir tmp;
    QByteArray bytes("\x1b@\x1bx\x00", 5);
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
    bytes += "Pre\xe7o\r\n\x0c";
    ASSERT_TRUE(FolderSpooler(tmp.path()).print({QStringLiteral("NF"), bytes}).ok);
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("000001-NF.prn"))), bytes);
}

// PDF jobs are named after the time they were drawn and their document, as a user reads it; they
// take no number of the sequence of the raw jobs.
TEST(PlatformFolderSpooler, NamesPdfJobsAfterTheirTimeAndDocument) {
    QTemporaryDir tmp;
    FolderSpooler spooler(tmp.path());
    const QDateTime quando(QDate(2009, 1, 7), QTime(16, 5, 9));
    const auto pdf = [&](const QString& nome) {
        const SpoolResult r = spooler.print({nome, "%PDF-1.4 " + nome.toUtf8(), JobFormat::Pdf, quando});
        EXPECT_TRUE(r.ok) << r.error.toStdString();
    };
    ASSERT_TRUE(spooler.print({QStringLiteral("NF"), "1"}).ok);
    pdf(QStringLiteral("Duplicatas e Recibos"));
    pdf(QStringLiteral("../Nota Fiscal 12/3"));
    pdf(QString());
    pdf(QStringLiteral("Duplicatas e Recibos")); // the same second: a name of its own
    ASSERT_TRUE(spooler.print({QStringLiteral("NF"), "2"}).ok);

    EXPECT_EQ(everyEntry(tmp.path()),
              QStringList({QStringLiteral(".sequencia"), QStringLiteral("000001-NF.prn"),
                           QStringLiteral("000002-NF.prn"),
                           QStringLiteral("20090107-160509-.._Nota Fiscal 12_3.pdf"),
                           QStringLiteral("20090107-160509-Duplicatas e Recibos (2).pdf"),
                           QStringLiteral("20090107-160509-Duplicatas e Recibos.pdf"),
                           QStringLiteral("20090107-160509-documento.pdf")}));
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("20090107-160509-Duplicatas e Recibos.pdf"))),
              QByteArray("%PDF-1.4 Duplicatas e Recibos"));
}

// A job that does not fit (files of this process stop growing at 4 KiB, as on a full disk) is
// refused with the system's reason, and leaves nothing in the folder: no part of it under a
// job's name, no temporary file. Raw and PDF jobs alike.
TEST(PlatformFolderSpooler, AJobThatDoesNotFitIsRefusedWithTheReasonAndLeavesNothing) {
    for (const JobFormat format : {JobFormat::Raw, JobFormat::Pdf}) {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("impressoes"));
        FolderSpooler spooler(folder);
        SpoolResult r;
        {
            test::ArquivosAte limite(4096);
            ASSERT_TRUE(limite.ativo());
            r = spooler.print({QStringLiteral("NF"), QByteArray(64 * 1024, 'x'), format});
        }
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(test::motivoDoSistema(EFBIG))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(folder)) << r.error.toStdString();
        EXPECT_EQ(everyEntry(folder), QStringList());
    }
}

// A job's file has the permissions of any new file of the program: the umask decides, so a print
// folder another user's program picks up from can read what the default umask lets it read.
TEST(PlatformFolderSpooler, JobsHaveThePermissionsOfANewFile) {
    const struct { mode_t umask, mode; } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}};
    const mode_t before = ::umask(022);
    for (const auto& c : cases) {
        QTemporaryDir tmp;
        ::umask(c.umask);
        FolderSpooler spooler(tmp.path());
        ASSERT_TRUE(spooler.print({QStringLiteral("NF"), "1"}).ok);
        ASSERT_TRUE(spooler.print({QStringLiteral("Etiquetas"), "%PDF", JobFormat::Pdf, QDateTime()}).ok);
        for (const QFileInfo& f :
             QDir(tmp.path())
                 .entryInfoList({QStringLiteral("*.prn"), QStringLiteral("*.pdf")}, QDir::Files)) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(f.filePath()).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.mode)
                << f.fileName().toStdString() << " umask " << std::oct << c.umask;
        }
    }
    ::umask(before);
}

TEST(PlatformFolderSpooler, ReportsAFolderThatCannotBeCreated) {
    QTemporaryDir tmp;
    QFile blocker(tmp.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString folder = tmp.filePath(QStringLiteral("arquivo/impressoes"));
    const SpoolResult r = FolderSpooler(folder).print({QStringLiteral("NF"), "abc"});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(folder)) << r.error.toStdString();
}

TEST(PlatformMemorySpooler, RefusesTheNumberedJobAndKeepsTheOthers) {
    MemorySpooler spooler;
    spooler.failJobNumber(2);
    EXPECT_TRUE(spooler.print({QStringLiteral("um"), "1"}).ok);
    const SpoolResult second = spooler.print({QStringLiteral("dois"), "2"});
    EXPECT_FALSE(second.ok);
    EXPECT_FALSE(second.error.isEmpty());
    EXPECT_TRUE(spooler.print({QStringLiteral("tres"), "3"}).ok);

    ASSERT_EQ(spooler.jobs().size(), 2u);
    EXPECT_EQ(spooler.jobs()[0].documentName, QStringLiteral("um"));
    EXPECT_EQ(spooler.jobs()[1].bytes, QByteArray("3"));
    EXPECT_EQ(spooler.offered(), 3);

    spooler.clear(); // numbering starts again
    EXPECT_TRUE(spooler.print({QString(), "a"}).ok);
    EXPECT_FALSE(spooler.print({QString(), "b"}).ok);

    spooler.failJobNumber(0);
    spooler.failAll(true);
    EXPECT_FALSE(spooler.print({QString(), "c"}).ok);
    EXPECT_EQ(spooler.jobs().size(), 1u);
}

TEST(PlatformMakeSpooler, FollowsThePrintDestination) {
    PrintDestination folder;
    folder.folder = QStringLiteral("/tmp/zalt-saida");
    auto spooler = makeSpooler(folder);
    auto* asFolder = dynamic_cast<FolderSpooler*>(spooler.get());
    ASSERT_NE(asFolder, nullptr);
    EXPECT_EQ(asFolder->folder(), folder.folder);

    auto byDefault = makeSpooler(PrintDestination{});
    ASSERT_NE(dynamic_cast<FolderSpooler*>(byDefault.get()), nullptr);
    EXPECT_EQ(dynamic_cast<FolderSpooler*>(byDefault.get())->folder(), defaultPrintFolder());

    for (auto kind : {PrintDestination::Kind::CupsDefault, PrintDestination::Kind::CupsQueue})
        EXPECT_NE(dynamic_cast<CupsSpooler*>(makeSpooler({kind, QStringLiteral("fila"), {}}).get()), nullptr);
}

} // namespace
} // namespace zalt
