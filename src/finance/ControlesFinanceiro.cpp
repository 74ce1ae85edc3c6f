#include "ControlesFinanceiro.h"

#include "server/Gateway.h"
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include "server/RequestUrl.h"
#include "shell/Contexto.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>

namespace zalt {

QLabel* criaTitulo(QWidget* parent, const QString& texto) {
    auto* titulo = new QLabel(texto, parent);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    titulo->setTextFormat(Qt::PlainText);
    QFont fonte = titulo->font();
    fonte.setBold(true);
    fonte.setPointSizeF(fonte.pointSizeF() * 1.3);
    titulo->setFont(fonte);
    return titulo;
}

QTableWidgetItem* celulaMarca(const QString& acessivel) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::AccessibleTextRole, acessivel);
    return item;
}

bool linhaMarcada(const QTableWidget* grade, int linha) {
    const QTableWidgetItem* item = grade->item(linha, kColunaMarca);
    return item && item->checkState() == Qt::Checked;
}

void marcaLinha(QTableWidget* grade, int linha, bool sim) {
    if (QTableWidgetItem* item = grade->item(linha, kColunaMarca))
        item->setCheckState(sim ? Qt::Checked : Qt::Unchecked);
}

void marcaTodasPelaUltima(QTableWidget* grade, int coluna) {
    const int linhas = grade->rowCount();
    if (coluna != kColunaMarca || linhas == 0) return;
    const bool marcar = !linhaMarcada(grade, linhas - 1);
    for (int r = 0; r < linhas; ++r)
        marcaLinha(grade, r, marcar);
}

namespace {

class EspacoMarca : public QObject {
public:
    EspacoMarca(QTableWidget* grade, int coluna) : QObject(grade), grade_(grade), coluna_(coluna) {}

    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(evento)->key() != Qt::Key_Space)
            return QObject::eventFilter(objeto, evento);
        QTableWidgetItem* item =
            grade_->currentRow() >= 0 ? grade_->item(grade_->currentRow(), coluna_) : nullptr;
        if (!item) return QObject::eventFilter(objeto, evento);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }

private:
    QTableWidget* grade_;
    int coluna_;
};

} // namespace

void espacoMarcaLinha(QTableWidget* grade, int colunaMarca) {
    grade->installEventFilter(new EspacoMarca(grade, colunaMarca));
}

bool respostaComLinhas(Contexto& ctx, const ReplyDocument& doc) {
    if (doc.selectSingleNode("xml/rs:data")) return true;
    const QString status = doc.status();
    ctx.boxes.show(status.isEmpty() || status == QLatin1String("OK")
                       ? QStringLiteral("A resposta do servidor não pôde ser lida. ")
                       : status,
                   {}, MsgIcon::Exclamation);
    return false;
}

bool carregaCombo(Contexto& ctx, QComboBox* combo, const RequestUrl& url, const QString& primeiro,
                  const char* campoTexto, const char* campoId) {
    ReplyDocument doc;
    if (!ctx.gateway.CarregaXML(url, doc, falhaInternetQuatroBrancos(QStringLiteral("0009")))) return false;
    if (!respostaComLinhas(ctx, doc)) return false;
    combo->clear();
    combo->addItem(primeiro, qint64(0));
    const pugi::xml_node dados = doc.selectSingleNode("xml/rs:data");
    const int linhas = static_cast<int>(doc.recordsetRows().size());
    for (int i = 0; i < linhas; ++i)
        combo->addItem(LeTexto(dados, i, QLatin1String(campoTexto)),
                       LeTexto(dados, i, QLatin1String(campoId)).trimmed().toLongLong());
    combo->setCurrentIndex(0);
    return true;
}

bool carregaDadosEmpresa(Contexto& ctx, ReplyDocument& doc) {
    const DadosSessao& s = ctx.sessao;
    const RequestUrl url = ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_dados_empresa"))
                               .add(QStringLiteral("Id_Etb_Zalt"), qint64(s.gIdEstabelecimento))
                               .serverName(s.gServerName);
    return ctx.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0009")));
}

} // namespace zalt
