#pragma once
// Raw print jobs as readable text for golden files and column checks: one text line per
// CR LF with "|" at its end (trailing blanks show), control bytes as <ESC>, <SI>, <0x17>...,
// the other bytes decoded from Windows-1252.
#include "platform/Spooler.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zalt::testing {

// "=== job 1 (sem nome)" then the job's lines; a last piece without CR LF ends in "|<no CRLF>".
QString transcreve(const std::vector<PrintJob>& jobs);
QString transcreveTrabalho(const PrintJob& job);

// The printed lines of a job (split at CR LF), decoded, without escapes: line 1 is element 0.
// Column c of a line (counted from 1, the writer's blank being column 1) is at index c - 1.
QStringList linhasImpressas(const PrintJob& job);

// Compares with the golden file tests/nf_layouts/golden/<nome>; with ZALT_UPDATE_GOLDEN=1 the
// file is written instead. Returns "" when equal, else a description of the first difference.
QString comparaComGolden(const QString& nome, const QString& atual);
// The same for a golden file anywhere under tests/ ("fixtures/e2e/nf.txt").
QString comparaComArquivoGolden(const QString& arquivo, const QString& atual);

} // namespace zalt::testing
