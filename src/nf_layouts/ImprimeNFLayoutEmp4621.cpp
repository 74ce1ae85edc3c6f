#include "nf_layouts/ImprimeNFLayoutEmp4621.h"

#include "nf_layouts/FamiliaLimitada.h"

namespace zalt {

using namespace limitada;

namespace {

// SI ESC "G", the first write of the only job.
const QString kCodigos = kSI + kESC + QStringLiteral("G");
const QString kMaiorQue6 = QStringLiteral("Numero de Parcelas maior do que 6. ");

// The two page bodies: establishment 7321 and every other one. Widths in [], blanks as b.
struct Corpo {
    int brancosNF;                                  // lines 2 and 22
    int rodape;
    int natOper;                                    // line 4
    int razao, antesDoc, aposCpf, aposCnpj;         // line 5
    int endereco, aposEndereco, bairro, aposBairro; // line 6
    int municipio, aposMunicipio, aposUf;           // line 7
    // line 9: blanks opening a row, after the due date and after the amount, for the entry
    // that opens a row and for the others; the amount's width
    int recuoParcela, aposVencAbre, aposValorAbre, aposVenc, aposValor, valorParcela;
    int descricao, aposDescricao, aposUnidade, qtde, valorUn, valor; // line 11
    int total;                                                       // lines 13 and 14
    int trp, aposTrp, aposResp, aposPlaca, aposUfPlaca;              // line 15
    int lgTrp, munTrp, aposUfTrp, icrTrp, finalLgTrp;                // line 16
    int qtEsp, aposQtEsp, aposVolume, pesoBru, aposPesoBru, pesoLiq; // line 17
    const char* rotuloEntrega;                                       // line 18
    int aposEndEtg, bairroEtg, aposBairroEtg, aposCepEtg, munEtg, aposMunEtg;
};

constexpr Corpo kCorpo7321 = {
    100, 95,
    32,
    60, 5, 10, 8,
    53, 2, 18, 1,
    38, 2, 5,
    13, 1, 4, 1, 4, 16,
    45, 2, 0, 7, 11, 11,
    17,
    45, 15, 2, 2, 5,
    45, 27, 2, 20, 0,
    13, 3, 35, 15, 6, 15,
    "END. DE ETG:", 1, 13, 1, 1, 14, 3,
};

constexpr Corpo kCorpoOutros = {
    114, 110,
    36,
    70, 7, 12, 10,
    60, 5, 20, 2,
    40, 8, 7,
    17, 3, 4, 2, 5, 18,
    52, 4, 1, 8, 13, 13,
    20,
    52, 18, 4, 3, 7,
    52, 32, 3, 27, 2,
    15, 5, 43, 18, 3, 18,
    "END. DE ENTREGA:", 2, 18, 2, 2, 18, 1,
};

// Lines 8 to 10: one write per installment (due date and amount), three to a printed line;
// the area always ends four line ends below its start.
void escreveParcelas4621(FolhaNF& f, const DocumentoNF& d, const Corpo& k) {
    PadraoParcelas padrao;
    padrao.limite = 6;
    padrao.semParcelas = [](FolhaNF& folha) { folha.vazia(4); };                          // 10
    padrao.acimaDoLimite = [](FolhaNF& folha) { folha.linha(kMaiorQue6, 4); };            // 8
    // Entries 1 and 4 open a row, with the indent and their own blank counts. Entries 3 and 6 end
    // a row with one line end; all others get none.
    padrao.parcelas = [&](FolhaNF& folha, int q) {
        int terminadas = 0;
        for (int i = 1; i <= q; ++i) {                                                    // 9
            const Parcela p = parcela(d, i);
            const bool abre = i == 1 || i == 4;
            LinhaNF l;
            if (abre) l.brancos(k.recuoParcela);
            l.campo(p.vencimento, 10).brancos(abre ? k.aposVencAbre : k.aposVenc);
            l.mascara(p.valor, "####0.00", k.valorParcela).brancos(abre ? k.aposValorAbre : k.aposValor);
            const bool fecha = i == 3 || i == 6;
            folha.linha(l, fecha ? 1 : 0);
            if (fecha) ++terminadas;
        }
        // Pads the area to four line ends in all. Example: q = 4 closes one row at entry 3 and
        // adds 3 - 1 + 1 = 3; q = 6 closes two rows and adds 2; q = 2 closes none and adds 4.
        folha.vazia(3 - terminadas + 1);                                                  // 10
    };
    limitada::escreveParcelas(f, d, padrao);
}

// Line 11: every product row, without a position limit.
void escreveItem(FolhaNF& f, const DocumentoNF& d, int i, const Corpo& k) {
    const Decimal valorUn = d.numero(i, "VALOR_UN");
    LinhaNF l;
    l.campo(d.texto(i, "CD_PRO"), 8).brancos(3);
    l.campo(d.texto(i, "DESCRICAO"), k.descricao).brancos(k.aposDescricao);
    origemESituacao(l, d, i).brancos(2);
    l.campo(d.texto(i, "UNIDADE"), 3).brancos(k.aposUnidade);
    // The quantity is printed as read, left-aligned with no blanks after it. The amount further on
    // multiplies the numeric QTDE by VALOR_UN.
    l.numero(d.numeroComoLido(i, "QTDE"), k.qtde, Alinha::Esquerda);
    l.mascara(valorUn, "####0.00", k.valorUn).brancos(2);
    l.mascara(valorUn * d.numero(i, "QTDE"), "##,###0.00", k.valor).brancos(2);
    l.numero(d.numeroComoLido(i, "ICMS"), 2, Alinha::Esquerda);
    f.linha(l, 1);
}

void escreveCorpo(FolhaNF& f, const DocumentoNF& d, const QString& numero, const Corpo& k) {
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    f.linha(LinhaNF().brancos(k.brancosNF).texto(numero), 1);                             // 2
    // The X goes after 88 blanks (column 89) for an incoming NF and after 76 (column 77)
    // otherwise, in both bodies.
    f.linha(LinhaNF().brancos(ehEntrada(d) ? 88 : 76).texto("X"), 3);                     // 3
    f.linha(LinhaNF().campo(c("NatOper"), k.natOper).brancos(1)
                .numero(cfop(d), 7, Alinha::Esquerda),
            2);                                                                           // 4
    // After a CPF the emission date stands two columns further right than after a CNPJ.
    const bool pessoaFisica = c("IC_TIP_PES") == QLatin1String("F");
    f.linha(LinhaNF().campo(c("RAZAO"), k.razao).brancos(k.antesDoc).campo(documentoDestinatario(d), 18)
                .brancos(pessoaFisica ? k.aposCpf : k.aposCnpj).campo(c("DT_EMS_NF"), 14).brancos(2),
            2);                                                                           // 5
    f.linha(LinhaNF().campo(c("ENDERECO"), k.endereco).brancos(k.aposEndereco).campo(c("BAIRRO"), k.bairro)
                .brancos(k.aposBairro).campo(cep(c("CEP")), 12).brancos(16),
            1);                                                                           // 6
    f.linha(LinhaNF().campo(c("MUNICIPIO"), k.municipio).brancos(k.aposMunicipio).campo(c("FONEFAX"), 16)
                .brancos(5).campo(c("UF"), 3).brancos(k.aposUf).campo(c("INSC_EST"), 30).brancos(22),
            2);                                                                           // 7
    escreveParcelas4621(f, d, k);                                                         // 8-10

    TextosLegais textos;
    const int impressos = percorreItens(d, std::nullopt, textos, [&](int i) { escreveItem(f, d, i, k); }); // 11
    // With as many product rows as the form holds, or more, the fill's blank stays in front
    // of the first totals line.
    preenche(f, linhasDePreenchimento(limiteItens(d), impressos, 0), true);               // 12

    // The first four total columns share k.total as their width; the fifth is fixed at 27.
    const ColunaTotal colunas[5] = {{0, k.total}, {0, k.total}, {5, k.total}, {1, k.total}, {1, 27}};
    f.linha(linhaTotais(d, kTotaisImpostos, colunas), 1);                                 // 13
    f.linha(linhaTotais(d, kTotaisDespesas, colunas), 3);                                 // 14
    f.linha(LinhaNF().campo(c("DC_TRP"), k.trp).brancos(k.aposTrp).campo(c("IC_RESP_FRT"), 2).brancos(k.aposResp)
                .campo(c("CD_PLC_VEI_TRP"), 10).brancos(k.aposPlaca).campo(c("UF_PLACA_TRP"), 2)
                .brancos(k.aposUfPlaca).campo(cnpjTransportadora(c("NR_CGC_CPL_TRP")), 27).brancos(2),
            1);                                                                           // 15
    f.linha(LinhaNF().campo(c("DC_LG_TRP"), k.lgTrp).brancos(2).campo(c("NM_MUN_TRP"), k.munTrp).brancos(3)
                .campo(c("SG_UF_TRP"), 4).brancos(k.aposUfTrp).campo(c("CD_ICR_EST_TRP"), k.icrTrp)
                .brancos(k.finalLgTrp),
            2);                                                                           // 16
    const auto peso = [&](const char* campo) { return mascaraPeso(d.numero(DocumentoNF::kCabecalho, campo)); };
    f.linha(LinhaNF().numero(peso("QT_ESP"), k.qtEsp).brancos(k.aposQtEsp).campo("VOLUME", 14).brancos(k.aposVolume)
                .numero(peso("PESO_BRU"), k.pesoBru).brancos(k.aposPesoBru).numero(peso("PESO_LIQ"), k.pesoLiq),
            2);                                                                           // 17
    // The delivery label comes from the table, so its length shifts every delivery column after
    // it.
    f.linha(LinhaNF().texto(QLatin1String(k.rotuloEntrega)).brancos(1).campo(c("ENDERECO_ETG"), 40)
                .brancos(k.aposEndEtg).campo(c("BAIRRO_ETG"), k.bairroEtg).brancos(k.aposBairroEtg)
                .campo(cep(c("CEP_ETG")), 9).brancos(k.aposCepEtg).campo(c("MUNICIPIO_ETG"), k.munEtg)
                .brancos(k.aposMunEtg).campo(c("UF_ETG"), 2).brancos(2),
            1);                                                                           // 18

    // The legal texts joined without leading blanks, then the observation; printed in three
    // consecutive slices (1-90, 91-180, 181-280).
    QString juntos = textos.juntaSemBrancos();
    const QString obs = c("DC_OBS");
    // With no observation nothing is appended, so no OBS.: label is printed.
    if (!obs.isEmpty()) juntos += QStringLiteral(" OBS.: ") + obs;
    // Only the first 280 characters reach the page. The last slice is 100 wide and is followed by
    // six line ends.
    f.linha(pedaco(juntos, 1, 90), 1);                                                    // 19
    f.linha(pedaco(juntos, 91, 90), 1);                                                   // 20
    f.linha(pedaco(juntos, 181, 100), 6);                                                 // 21
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp4621(const DocumentoNF& d, const QString& nf, int,
                                             int estabelecimento) {
    const QString numero = numeroNF(nf);
    FolhaNF f(kNomeTrabalho);
    f.codigos(kCodigos);                                                                  // 1
    // Every establishment other than 7321 gets kCorpoOutros; empresa is never consulted.
    const Corpo& corpo = estabelecimento == 7321 ? kCorpo7321 : kCorpoOutros;
    escreveCorpo(f, d, numero, corpo);
    f.linha(LinhaNF().brancos(corpo.rodape).texto(numero), 5);                            // 22
    std::vector<PrintJob> jobs;
    // Returns one job from conclui, where the other layouts in this family go through
    // doisTrabalhos.
    jobs.push_back(f.conclui());
    return jobs;
}

} // namespace zalt
