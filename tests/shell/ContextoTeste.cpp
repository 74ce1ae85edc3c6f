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

namespace {

// The scripted transport answers at once: a write it fails every time is sent again after the
// first pause and then given up, instead of keeping the test for the settings' 30 s.
Settings comLimite(Settings settings, Rede modo) {
    if (modo == Rede::NaHora) settings.transport.totalTimeoutMs = ContextoTeste::kLimiteNaHoraMs;
    return settings;
}

} // namespace

ContextoTeste::ContextoTeste(Settings settings, Rede modo)
    : ctx(comLimite(std::move(settings), modo),
          modo == Rede::Retida ? static_cast<Transport&>(rede) : transport, boxes, beeper, clock, spooler) {
    ctx.encerraPrograma = [this](int codigo) { encerramentos.push_back(codigo); };
    // Over the "network" the requests wait on the gateway's worker thread, under the notice.
    ctx.ligaDialogosDoServidor(modo == Rede::Retida ? &aviso : nullptr, &senha);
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
