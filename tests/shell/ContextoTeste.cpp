#include "shell/ContextoTeste.h"

namespace zalt::test {

Settings ContextoTeste::settingsTeste() {
    Settings s;
    s.baseUrl = kBaseUrlTeste;
    s.updateSite = QStringLiteral("http://atualizacao.teste/zalt");
    s.supportName = QStringLiteral("Suporte Técnico Ondavia");
    s.supportPhone = QStringLiteral("(11) 5555-0101");
    s.supportEmail = QStringLiteral("suporte@ondavia.teste");
    return s;
}

ContextoTeste::ContextoTeste(Settings settings, Rede modo)
    : ctx(std::move(settings), modo == Rede::Retida ? static_cast<Transport&>(rede) : transport, boxes,
          beeper, clock, spooler) {
    ctx.encerraPrograma = [this](int codigo) { encerramentos.push_back(codigo); };
    ctx.ligaDialogosDoServidor(&aviso, &senha);
}

void ContextoTeste::logado(qint32 empresa, qint32 estabelecimento, const QString& usuario,
                           const QString& servidor, const QString& data) {
    ctx.sessao.gCodEmpresa = empresa;
    ctx.sessao.gIdEstabelecimento = estabelecimento;
    ctx.sessao.gCodUsuario = usuario;
    ctx.sessao.gServerName = servidor;
    ctx.sessao.gDataServidor = data;
}

} // namespace zalt::test
