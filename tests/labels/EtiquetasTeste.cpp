#include "EtiquetasTeste.h"

#include "support/ReplyBuilders.h"

#include <QComboBox>

namespace zalt::test {

namespace {

// Hands every call to the recording canvas the test keeps; counts the texts of the printing.
class Espelho : public PageCanvas {
public:
    Espelho(testing::RecordingCanvas& alvo, int& textos, int falhaEm)
        : alvo_(alvo), textos_(textos), falhaEm_(falhaEm) {}
    bool text(double x, double y, const QString& t, const PageFont& f) override {
        ++textos_;
        if (falhaEm_ > 0 && textos_ >= falhaEm_) alvo_.falhaNaChamada(alvo_.tentativas + 1);
        return alvo_.text(x, y, t, f);
    }
    bool line(double a, double b, double c, double d, int w) override { return alvo_.line(a, b, c, d, w); }
    bool picture(double x, double y, const QString& p) override { return alvo_.picture(x, y, p); }
    bool newPage() override { return alvo_.newPage(); }
    bool end() override { return alvo_.end(); }
    QString error() const override { return alvo_.error(); }

private:
    testing::RecordingCanvas& alvo_;
    int& textos_;
    int falhaEm_;
};

} // namespace

DocumentosPagina::Abre ImpressoraGravada::abre() {
    return [this](const QString& nome, Paper papel) -> std::unique_ptr<PageCanvas> {
        nomes << nome;
        papeis.push_back(papel);
        documentos.push_back(std::make_unique<testing::RecordingCanvas>());
        return std::make_unique<Espelho>(*documentos.back(), textos, falhaEm_);
    };
}

void escolhe(QComboBox* combo, int indice) {
    combo->setCurrentIndex(indice);
    emit combo->activated(indice);
}

RegistroEtiqueta etiqueta(int n) {
    const QString k = QString::number(n);
    RegistroEtiqueta r;
    r.sequencial = k;
    r.cep = QStringLiteral("0100") + k.rightJustified(4, u'0');
    r.nome = QStringLiteral("NOME ") + k;
    r.codigo = QStringLiteral("COD ") + k;
    r.endereco = QStringLiteral("RUA ") + k + QStringLiteral(", ") + k;
    r.complemento = QStringLiteral("COMPL ") + k;
    r.bairro = QStringLiteral("BAIRRO ") + k;
    r.municipio = QStringLiteral("CIDADE ") + k;
    r.uf = QStringLiteral("SP");
    r.pais = QStringLiteral("Brasil");
    r.somenteEndereco = QStringLiteral("RUA ") + k;
    r.numero = k;
    return r;
}

std::vector<RegistroEtiqueta> etiquetas(int quantas) {
    std::vector<RegistroEtiqueta> out;
    for (int i = 1; i <= quantas; ++i)
        out.push_back(etiqueta(i));
    return out;
}

QByteArray respostaEtiquetas(const std::vector<RegistroEtiqueta>& linhas) {
    std::vector<Fields> rows;
    for (const RegistroEtiqueta& r : linhas)
        rows.push_back({{"SEQUENCIAL", r.sequencial},
                        {"CEP", r.cep},
                        {"NOME", r.nome},
                        {"CODIGO", r.codigo},
                        {"ENDERECO", r.endereco},
                        {"COMPLEMENTO", r.complemento},
                        {"BAIRRO", r.bairro},
                        {"MUNICIPIO", r.municipio},
                        {"UF", r.uf},
                        {"PAIS", r.pais},
                        {"SOMENTE_ENDERECO", r.somenteEndereco},
                        {"NUMERO", r.numero}});
    return recordset(rows);
}

std::vector<RespostaSemLista> respostasSemLista() {
    return {{"refused",
             statusDocument(QStringLiteral("PRINCIPAL"),
                            QStringLiteral("Sessão inválida ou expirada. Efetue o login novamente.")),
             QStringLiteral("Sessão inválida ou expirada. Efetue o login novamente.")},
            {"unreadable", statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("OK")),
             QStringLiteral("A resposta do servidor não pôde ser lida. ")}};
}

} // namespace zalt::test
