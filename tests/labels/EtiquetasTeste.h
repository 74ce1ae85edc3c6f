#pragma once
// What the label tests share: a page printer that records every document it opens, label rows and
// the user's choice in a combo.
#include "labels/EtiquetasPagina.h"
#include "labels/RegistroEtiqueta.h"
#include "nf_layouts/RecordingCanvas.h"

#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

class QComboBox;

// Readable QStrings in the failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace zalt::test {

// The page printer of a test: every document opened gets a recording canvas kept here after the
// document ended. falhaNoTexto(n) makes the n-th text of the whole printing (from 1) fail, like a
// printer that goes away.
class ImpressoraGravada {
public:
    DocumentosPagina::Abre abre();
    void falhaNoTexto(int n) { falhaEm_ = n; }

    std::vector<std::unique_ptr<testing::RecordingCanvas>> documentos;
    QStringList nomes;
    std::vector<Paper> papeis; // of each document opened
    int textos = 0;

private:
    int falhaEm_ = 0;
};

// The user's choice of an entry: selected, and the combo says it was chosen.
void escolhe(QComboBox* combo, int indice);

// A label row whose fields all carry its number: "NOME 1", "END 1", ...
RegistroEtiqueta etiqueta(int n);
std::vector<RegistroEtiqueta> etiquetas(int quantas);
// The same rows as the sel_etiquetas reply.
QByteArray respostaEtiquetas(const std::vector<RegistroEtiqueta>& linhas);

// Replies to sel_etiquetas that list no label and are no empty list: a refusal and a reply that
// cannot be read, each with the message the windows show for it.
struct RespostaSemLista {
    const char* porque;
    QByteArray resposta;
    QString mensagem;
};
std::vector<RespostaSemLista> respostasSemLista();

} // namespace zalt::test
