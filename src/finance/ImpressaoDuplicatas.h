#pragma once
// The duplicata, triplicata and receipt printout on the page printer: one page per ticked row of
// the duplicata search window, the issuer's header and logo on every page, texts placed through
// ImprimeLinha, lines and pictures drawn directly, every position from the one table of the unit.
#include "platform/PageCanvas.h"

#include <QString>
#include <optional>
#include <vector>

namespace zalt {

// The first row of sel_dados_empresa.
struct EmitenteDuplicata {
    QString razaoSocial;       // DC_RAZ_SOC_ETB
    QString logradouro;        // DC_LG
    QString numero;            // NR_LG
    QString bairro;            // NM_BRR
    QString municipio;         // NM_MUN
    QString uf;                // SG_UF
    QString nomeUf;            // NM_UF
    QString cep;               // CD_CEP
    QString inscricaoEstadual; // CD_ICR_EST
    QString telefone, fax, email;
    QString pessoaJuridica; // PES_JUR: "0" a CPF, anything else a CNPJ
    QString cgcCpf;         // NR_CGC_CPL
};

// "CPF nº 001.234.567-89" or "CNPJ nº 12.345.678/0001-90".
QString documentoEmitente(const EmitenteDuplicata& e);

// A grid row of the duplicata search window, as the search filled it.
struct DocumentoDuplicata {
    QString vencimento;                                                   // column 3
    QString emissao;                                                      // 4
    QString numero;                                                       // 5
    QString cliente;                                                      // 6
    QString endereco;                                                     // 7
    QString valor;                                                        // 8, "1.234,50"
    QString cep;                                                          // 9
    QString municipio;                                                    // 10
    QString uf;                                                           // 11
    QString cnpjCpf;                                                      // 12, formatted
    QString inscricao;                                                    // 13
    QString tipoPessoa;                                                   // 14, "J" or "F"
    QString tipoDocumento;                                                // 16, ID_TIP_DOC
    QString referencia;                                                   // 18
    QString notaFiscal;                                                   // 19
    QString enderecoCobranca, municipioCobranca, ufCobranca, cepCobranca; // 20-23
};

// Types 1, 201, 202, 203 and 262 print as duplicatas (or triplicatas), any other as a receipt.
bool ehTipoDuplicata(const QString& idTipDoc);

// Pictures of the page: file paths, empty when the picture is missing (nothing is drawn).
struct FigurasDuplicata {
    QString logo, vertical, assinatura;
};

struct OpcoesDuplicata {
    bool triplicata = false; // optTripl chosen instead of optDupl
    qint32 empresa = 0;      // gCodEmpresa: the payee sentence of two companies is fixed
    FigurasDuplicata figuras;
};

// The amount in words with its fill, cut to the printed length: 159 characters for a duplicata,
// 180 for a receipt. Nothing when the amount is not a number in the Brazilian form or its words
// alone are longer than the printed length (the document would print a cut amount).
std::optional<QString> extensoPreenchido(const QString& valor, bool duplicata);

// Draws the page of one document (no new page). False when the canvas failed.
bool imprimePaginaDuplicata(PageCanvas& canvas, const EmitenteDuplicata& emitente,
                            const DocumentoDuplicata& documento, const OpcoesDuplicata& opcoes);

} // namespace zalt
