#include "ImpressaoNF.h"
#include "shell/Contexto.h"

namespace zalt {

ResultadoImpressaoNF imprimeNFDaSessao(Contexto& ctx, TabelaLayoutNF tabela, ReplyDocument& doc,
                                       const QString& nf) {
    DestinoImpressaoNF destino;
    destino.spooler = &ctx.spooler;
    destino.abreImpressoraPagina = [&ctx, nf]() -> std::unique_ptr<PageCanvas> {
        if (!ctx.abreImpressoraPagina) return nullptr;
        return ctx.abreImpressoraPagina(QStringLiteral("Nota Fiscal ") + nf, Paper::A4);
    };
    return imprimeNotaFiscal(tabela, doc, nf, ctx.sessao.gCodEmpresa, ctx.sessao.gIdEstabelecimento, destino);
}

} // namespace zalt
