#include "commands/AllCommands.h"

#include "commands/ChequeCommands.h"
#include "commands/EmissionCommands.h"
#include "commands/BoletoCommands.h"
#include "commands/FinanceCommands.h"
#include "commands/LabelCommands.h"
#include "commands/ShellCommands.h"

namespace zalt::backend {

void registerAllCommands(CommandRegistry& registry, SessionManager& sessions,
                         const ServerSettings& settings) {
    registerShellCommands(registry, sessions, settings);
    registerEmissionCommands(registry, settings);
    registerChequeCommands(registry);
    registerFinanceCommands(registry);
    registerBoletoCommands(registry);
    registerLabelCommands(registry, settings);

    // The read commands: their replies are served again until anything commits or the date changes.
    // verifica_direito_acesso is not among them: its whole reply is a check of rights, read on every call.
    registry.keepReplies({"sel_dados_empresa",
                          // emission
                          "sel_ordem_fatu", "sel_impr_ordem_fatu", "Seleciona_Obs_Vnd_X_Ord",
                          "Seleciona_Obs_Ord_X_Est", "sel_gera_nf", "SEL_SERIE_NF", "SEL_MOT_CAN", "SEL_NF",
                          // cheques
                          "sel_banco_agencia_conta", "seleciona_um_controle_cheque_emitido",
                          // financial documents and bank slips
                          "sel_filiais", "Sel_Cliente", "sel_duplicata", "sel_carteira", "sel_carteira_cob",
                          "sel_boleto",
                          // labels
                          "sel_filiais_remetente", "sel_motivos", "sel_etiquetas", "sel_dados_remetente",
                          "sel_filias", "sel_pais", "sel_estado", "sel_cidade", "sel_dados_etq"});
    // Reads whose replies are not kept; every other command may write.
    registry.writeNothing({"VERSAO_ZALT_EMISSAO", "verifica_direito_acesso"});
}

} // namespace zalt::backend
