// The default NF layout. Line numbers and columns below are those of the form (line 1 is the
// set-up line, column 1 the line writer's blank); they are written here from the form's
// description, not taken from the golden files.
#include "nf_layouts/ImprimeNFLayoutPadrao.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/Transcricao.h"

#include <gtest/gtest.h>

using namespace zalt;
using zalt::testing::CamposNF;
using zalt::testing::linhasImpressas;
using zalt::testing::NfDocumentBuilder;

namespace {

// Builds the reply from the builder, parses it into a DocumentoNF and runs the default layout with
// the given NF number; every test below goes through here, so any test's input is only what the
// builder puts in the document.
std::vector<PrintJob> renderiza(const NfDocumentBuilder& b, const QString& nf = QStringLiteral("4711")) {
    const ReplyDocument reply = b.documento();
    return ImprimeNFLayoutPadrao(DocumentoNF::de(reply).value(), nf, 100, 100);
}

// Splits the single print job into printed lines; the EXPECT_EQ flags any run that yields other
// than one job, and an empty job list gives an empty QStringList so later lookups return empty
// strings instead of crashing.
QStringList linhas(const NfDocumentBuilder& b, const QString& nf = QStringLiteral("4711")) {
    const std::vector<PrintJob> jobs = renderiza(b, nf);
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? QStringList() : linhasImpressas(jobs[0]);
}

// The text at line l, column c (both from 1), w characters.
QString em(const QStringList& ls, int l, int c, int w) {
    // QStringList::value returns an empty string past the end and mid clips at the line's end, so
    // a missing or short line makes the comparison fail rather than crash; e.g. em(l, 19, 3, 15)
    // reads l[18] from index 2.
    return ls.value(l - 1).mid(c - 1, w);
}

// The first item line: the installment block is 3 lines high for 2 or 4 installments, else 2.
int primeiroItem(int parcelas) {
    // For example primeiroItem(2) and primeiroItem(4) give 28, while 0, 1, 3, 5 and 6 installments
    // give 27.
    return (parcelas == 2 || parcelas == 4) ? 28 : 27;
}

// A document with every field set to a distinct value, so a field printed at a wrong column shows
// up; the amounts agree, e.g. 1150 + 85 + 0.05 = 1235.05, which is also 617.5 + 617.55 from the
// two installments.
NfDocumentBuilder documentoMarcado() {
    return NfDocumentBuilder()
        .cabecalho("NatOper", "VENDA DE PRODUCAO DO ESTABELECIMENTO")
        .cabecalho("CFOP", "5101")
        .cabecalho("RAZAO", "METALURGICA SANTA RITA LTDA")
        .cabecalho("CGC_CPF", "4252011000110")
        .cabecalho("DT_EMS_NF", "14/03/2024")
        .cabecalho("ENDERECO", "AV. BRASIL, 2000")
        .cabecalho("BAIRRO", "CENTRO")
        .cabecalho("CEP", "1310100")
        .cabecalho("MUNICIPIO", "RIBEIRAO PRETO")
        .cabecalho("FONEFAX", "(16) 3610-2233")
        .cabecalho("UF", "SP")
        .cabecalho("INSC_EST", "582.114.903.117")
        .cabecalho("ENDERECO_COB", "RUA DO COMERCIO 45")
        .cabecalho("BAIRRO_COB", "VILA TIBERIO")
        .cabecalho("CEP_COB", "14050100")
        .cabecalho("MUNICIPIO_COB", "RIBEIRAO PRETO")
        .cabecalho("UF_COB", "SP")
        .cabecalho("ENDERECO_ETG", "ROD. SP-330 KM 310")
        .cabecalho("BAIRRO_ETG", "DISTR. EMPRESARIAL")
        .cabecalho("CEP_ETG", "14079000")
        .cabecalho("MUNICIPIO_ETG", "SERTAOZINHO")
        .cabecalho("UF_ETG", "SP")
        .cabecalho("DC_TRP", "TRANSPORTADORA RAPIDO SUL LTDA")
        .cabecalho("CD_PLC_VEI_TRP", "BRA-2E19")
        .cabecalho("NR_CGC_CPL_TRP", "02345678000195")
        .cabecalho("DC_LG_TRP", "RUA DOS TRILHOS, 77")
        .cabecalho("NM_MUN_TRP", "CAMPINAS")
        .cabecalho("SG_UF_TRP", "SP")
        .cabecalho("CD_ICR_EST_TRP", "244.556.778.119")
        .cabecalho("QTDE_PARC", "2")
        .cabecalho("NR_DOC1", "004711/1")
        .cabecalho("DT_VNC_DOC1", "13/04/2024")
        .cabecalho("VL_PRN_DOC1", "617.5")
        .cabecalho("NR_DOC2", "004711/2")
        .cabecalho("DT_VNC_DOC2", "13/05/2024")
        .cabecalho("VL_PRN_DOC2", "617.55")
        .total("VALOR_BASE_ICMS", "1150")
        .total("VALOR_ICMS", "207")
        .total("VALOR_BAS_ICMS_RTD", "0")
        .total("VALOR_ICMS_RTD", "0")
        .total("VALOR_TOTAL", "1150")
        .total("VALOR_FRETE", "85")
        .total("VALOR_SEGURO", "0")
        .total("VALOR_DES_ASC", "0")
        .total("VALOR_TOT_IPI", "0.05")
        .total("VALOR_TOT_NF", "1235.05")
        .item({{"CD_PRO", "123"},
               {"DESCRICAO", "PARAFUSO SEXTAVADO M8 X 30 ZINCADO"},
               {"SIT_TRI", "00"},
               {"UNIDADE", "CX"},
               {"QTDE", "2"},
               {"VALOR_UN", "500"},
               {"ICMS", "18"},
               {"IPI", "5"},
               {"PESO", "10"}})
        .item({{"CD_PRO", "4512"},
               {"DESCRICAO", "ARRUELA LISA"},
               {"SIT_TRI", "10"},
               {"UNIDADE", "KG"},
               {"QTDE", "1.5"},
               {"VALOR_UN", "100"},
               {"ICMS", "7.5"},
               {"IPI", "0"},
               {"PESO", "4"}});
}

TEST(NfLayoutPadrao, SetUpCodesOpenTheOnlyJobWhichHasNoName) {
    const std::vector<PrintJob> jobs = renderiza(documentoMarcado());
    ASSERT_EQ(jobs.size(), 1u);
    // The layout's only job carries no document name.
    EXPECT_TRUE(jobs[0].documentName.isEmpty());
    // The job must start with exactly these set-up bytes, before any data line.
    EXPECT_TRUE(jobs[0].bytes.startsWith(QByteArray(" \x1B\x0F\x0F \x1B\x17 \r\n")));
    // The foot ends the job: the six-digit NF number, then four CR LF.
    EXPECT_TRUE(jobs[0].bytes.endsWith(QByteArray("004711\r\n\r\n\r\n\r\n")));
    EXPECT_FALSE(jobs[0].bytes.contains('\x0C')); // no form feed: the paper moves by CR LF only
}

TEST(NfLayoutPadrao, HeaderFieldsStandAtTheirColumns) {
    const QStringList l = linhas(documentoMarcado());
    EXPECT_EQ(l[1], QString(67, ' ') + "004711");
    // Without an Ent_Sai field the mark goes at the exit column 48.
    EXPECT_EQ(l[2], QString(47, ' ') + "X"); // saída
    EXPECT_EQ(em(l, 9, 3, 25), "VENDA DE PRODUCAO DO ESTA");
    EXPECT_EQ(em(l, 9, 31, 7), "5101   ");
    EXPECT_EQ(em(l, 12, 3, 40), QString("METALURGICA SANTA RITA LTDA").leftJustified(40));
    // The 13-digit CGC gets a leading zero to 14 digits before the mask is applied.
    EXPECT_EQ(em(l, 12, 46, 18), "04.252.011/0001-10");
    EXPECT_EQ(em(l, 12, 69, 10), "14/03/2024");
    EXPECT_EQ(em(l, 14, 3, 16), "AV. BRASIL, 2000");
    EXPECT_EQ(em(l, 14, 45, 15), "CENTRO         ");
    // CEP "1310100" is zero-filled to eight digits and masked as 01310-100.
    EXPECT_EQ(em(l, 14, 66, 9), "01310-100");
    EXPECT_EQ(l[13].size(), 74 + 8);
    EXPECT_EQ(em(l, 16, 3, 14), "RIBEIRAO PRETO");
    EXPECT_EQ(em(l, 16, 36, 14), "(16) 3610-2233");
    EXPECT_EQ(em(l, 16, 54, 5), "SP   ");
    EXPECT_EQ(em(l, 16, 62, 15), "582.114.903.117");
}

TEST(NfLayoutPadrao, InstallmentsAddressesItemsAndFootStandAtTheirColumns) {
    const QStringList l = linhas(documentoMarcado());
    // Installments two to a line from line 19.
    EXPECT_EQ(em(l, 19, 3, 15), "004711/1       ");
    EXPECT_EQ(em(l, 19, 20, 10), "13/04/2024");
    // 617.5 is printed with a decimal comma and two decimals, left-justified in 12 columns.
    EXPECT_EQ(em(l, 19, 32, 12), "617,50      ");
    EXPECT_EQ(em(l, 19, 46, 15), "004711/2       ");
    EXPECT_EQ(em(l, 19, 63, 10), "13/05/2024");
    EXPECT_EQ(em(l, 19, 75, 12), "617,55      ");
    // Charge and delivery addresses (two installments: the block takes 3 lines).
    EXPECT_EQ(em(l, 22, 4, 20), "RUA DO COMERCIO 45  ");
    EXPECT_EQ(em(l, 22, 26, 12), "VILA TIBERIO");
    EXPECT_EQ(em(l, 22, 48, 9), "14050-100");
    EXPECT_EQ(em(l, 22, 67, 14), "RIBEIRAO PRETO");
    EXPECT_EQ(em(l, 22, 89, 2), "SP");
    EXPECT_EQ(em(l, 24, 4, 18), "ROD. SP-330 KM 310");
    EXPECT_EQ(em(l, 24, 26, 18), "DISTR. EMPRESARIAL");
    EXPECT_EQ(em(l, 24, 48, 9), "14079-000");
    EXPECT_EQ(em(l, 24, 67, 11), "SERTAOZINHO");
    // Items from line 28.
    const int i = primeiroItem(2);
    // Item code right-justified in 6 columns.
    EXPECT_EQ(em(l, i, 3, 6), "   123");
    EXPECT_EQ(em(l, i, 11, 22), "PARAFUSO SEXTAVADO M8 ");
    EXPECT_EQ(em(l, i, 35, 4), "00  ");
    EXPECT_EQ(em(l, i, 41, 4), "CX  ");
    EXPECT_EQ(em(l, i, 47, 4), "   2");
    EXPECT_EQ(em(l, i, 53, 9), "   500,00");
    // The item amount is derived, not read: 2 x 500 = 1.000,00, with a dot grouping thousands.
    EXPECT_EQ(em(l, i, 64, 10), "  1.000,00");
    EXPECT_EQ(em(l, i, 76, 4), "  18");
    EXPECT_EQ(em(l, i, 80, 4), "   5");
    // l[i - 1] is the item line itself; it ends at column 83, the last IPI column.
    EXPECT_EQ(l[i - 1].size(), 83);
    EXPECT_EQ(em(l, i + 1, 47, 4), " 1,5");
    // 1.5 x 100 = 150,00.
    EXPECT_EQ(em(l, i + 1, 64, 10), "    150,00");
    EXPECT_EQ(em(l, i + 1, 76, 8), " 7,5   0");
    // After the two items: an empty line, the totals, the carrier, the volumes.
    const int t = i + 2 + 1;
    EXPECT_EQ(l[t - 2], " ");
    EXPECT_EQ(em(l, t, 3, 12), "    1.150,00");
    EXPECT_EQ(em(l, t, 17, 12), "      207,00");
    EXPECT_EQ(em(l, t, 31, 12), "        0,00");
    EXPECT_EQ(em(l, t, 45, 12), "        0,00");
    EXPECT_EQ(em(l, t, 59, 12), "    1.150,00");
    EXPECT_EQ(em(l, t + 2, 3, 12), "       85,00");
    EXPECT_EQ(em(l, t + 2, 45, 12), "        0,05");
    EXPECT_EQ(em(l, t + 2, 59, 12), "    1.235,05");
    EXPECT_EQ(em(l, t + 5, 3, 30), QString("TRANSPORTADORA RAPIDO SUL LTDA"));
    EXPECT_EQ(em(l, t + 5, 60, 10), "BRA-2E19  ");
    EXPECT_EQ(em(l, t + 5, 78, 18), "02.345.678/0001-95");
    // l[t + 4] is the carrier line t + 5, 99 characters long.
    EXPECT_EQ(l[t + 4].size(), 95 + 4);
    EXPECT_EQ(em(l, t + 7, 3, 19), "RUA DOS TRILHOS, 77");
    EXPECT_EQ(em(l, t + 7, 37, 8), "CAMPINAS");
    EXPECT_EQ(em(l, t + 7, 60, 3), "SP ");
    EXPECT_EQ(em(l, t + 7, 66, 15), "244.556.778.119");
    // Volumes: 2 + 1.5 = 3.5 is printed with a dot, while the weights 2 x 10 + 1.5 x 4 = 26 are
    // printed as 26,000 with a comma.
    EXPECT_EQ(em(l, t + 9, 3, 8), "     3.5");
    EXPECT_EQ(em(l, t + 9, 15, 10), "VOLUME    ");
    EXPECT_EQ(em(l, t + 9, 28, 10), "    26,000");
    EXPECT_EQ(em(l, t + 9, 39, 10), "    26,000");
    EXPECT_EQ(l[t + 11], QString::fromUtf8(" TEXTOS LEGAIS GRAVADOS NA TRIBUTAÇÃO"));
    EXPECT_EQ(l[t + 12], QString::fromUtf8(" CONFIGURADOS VIA PROGRAMAÇÃO DE CADA CLIENTE ZALT"));
    // l[t + 22] is line t + 23, where the number starts at column 59.
    EXPECT_EQ(l[t + 22], QString(58, ' ') + "004711");
    // 31 + 26 = 57 lines in all for this document.
    EXPECT_EQ(l.size(), t + 26); // the foot's 4 CR LF leave 3 empty lines
}

TEST(NfLayoutPadrao, EntradaMarkLooksAtTheFirstCharacterOnly) {
    // Only an uppercase first letter E moves the mark to column 58; "e", "S" and an empty value
    // keep column 48.
    const std::pair<const char*, int> casos[] = {{"E", 58}, {"Entrada", 58}, {"S", 48}, {"", 48}, {"e", 48}};
    for (const auto& [valor, coluna] : casos) {
        // .item() adds one item so the item block is not empty.
        const QStringList l = linhas(NfDocumentBuilder().cabecalho("Ent_Sai", valor).item());
        EXPECT_EQ(l[2], QString(coluna - 1, ' ') + "X") << valor;
    }
}

TEST(NfLayoutPadrao, ACpfIsNotFittedSoTheDateStandsFourColumnsLeft) {
    const QStringList l =
        linhas(NfDocumentBuilder().cabecalho("IC_TIP_PES", "F").cabecalho("CGC_CPF", "12345678901").item());
    // A CPF with IC_TIP_PES "F" is masked to 14 characters, four fewer than a CNPJ.
    EXPECT_EQ(em(l, 12, 46, 14), "123.456.789-01");
    // The date then begins at column 65 instead of 69.
    EXPECT_EQ(em(l, 12, 60, 15), "     14/03/2024");
}

TEST(NfLayoutPadrao, InstallmentBlockIsThreeLinesForTwoOrFourElseTwo) {
    // Loops over 0 to 6 installments; every q shifts the items by primeiroItem(q), and the charge
    // address sits six lines above the first item in every case.
    for (int q = 0; q <= 6; ++q) {
        const QStringList l = linhas(NfDocumentBuilder().itens(1).parcelas(q));
        const int i = primeiroItem(q);
        EXPECT_EQ(em(l, i, 3, 6), "000123") << q;
        EXPECT_EQ(em(l, i - 6, 4, 20), QString::fromUtf8("AV. JOSÉ DE SOUZA CA")) << q;
        if (q > 4) {
            EXPECT_EQ(l[18], QString::fromUtf8("  Número de Parcelas maior do que 4")) << q;
            EXPECT_EQ(l[19], "") << q;
        }
        if (q >= 1 && q <= 4) {
            EXPECT_EQ(em(l, 19, 3, 8), "004711/1") << q;
        }
        if (q >= 2 && q <= 4) {
            EXPECT_EQ(em(l, 19, 46, 8), "004711/2") << q;
        }
        if (q >= 3 && q <= 4) {
            EXPECT_EQ(em(l, 20, 3, 8), "004711/3") << q;
        }
        if (q == 4) {
            EXPECT_EQ(em(l, 20, 46, 8), "004711/4");
        }
        if (q == 0) {
            EXPECT_EQ(l[18], " ");
        }
    }
}

TEST(NfLayoutPadrao, QuantitiesAreRoundedToThreeDecimalsAndNeverCut) {
    struct Caso {
        const char* qtde;
        const char* esperado; // columns 46 to 50
    };
    // The quantity is rounded to three decimals, trailing zeros are dropped, and the result is
    // right-justified in 5 columns: "2.000" prints as 2 and "7.00049" as 7, "1.0005" is expected
    // as 1,001, and "12345" fills all five columns.
    const Caso casos[] = {
        {"2.000", "    2"}, {"1.5", "  1,5"},    {"0.001", "0,001"},
        {"12345", "12345"}, {"1.0005", "1,001"}, {"7.00049", "    7"},
    };
    for (const Caso& c : casos) {
        const QStringList l = linhas(NfDocumentBuilder().item({{"QTDE", c.qtde}, {"VALOR_UN", "1"}}));
        const int i = primeiroItem(0);
        EXPECT_EQ(em(l, i, 46, 5), QLatin1String(c.esperado)) << c.qtde;
        // Column 45 stays blank and columns 51 and 52 unchanged even when the quantity takes all
        // five columns.
        EXPECT_EQ(em(l, i, 45, 1), " ") << c.qtde;  // one blank kept after the unit
        EXPECT_EQ(em(l, i, 51, 2), "  ") << c.qtde; // the price does not move
    }
}

TEST(NfLayoutPadrao, ItemAmountUsesTheQuantityAsRead) {
    const QStringList l = linhas(NfDocumentBuilder().item({{"QTDE", "1.0005"}, {"VALOR_UN", "1000"}}));
    // The amount uses the unrounded quantity: 1.0005 x 1000 = 1.000,50, not 1.001 x 1000.
    EXPECT_EQ(em(l, primeiroItem(0), 64, 10), "  1.000,50");
}

TEST(NfLayoutPadrao, VolumesSumTheRoundedQuantitiesAndWeights) {
    const QStringList l = linhas(NfDocumentBuilder()
                                     .item({{"QTDE", "2"}, {"PESO", "10"}})
                                     .item({{"QTDE", "1.5"}, {"PESO", "4"}})
                                     .item({{"QTDE", "0.0004"}, {"PESO", "1000"}}));
    const int volumes = primeiroItem(0) + 3 + 10;
    EXPECT_EQ(em(l, volumes, 1, 48),
              QString("  ") + "     3.5" + "    " + "VOLUME    " + "   " + "    26,000" + " " + "    26,000");
}

TEST(NfLayoutPadrao, ItemAreaIsNotPaddedAndAnNfWithoutItemsKeepsEveryOtherBlock) {
    // For 0 to 3 items no blank item lines are added: the totals move up or down with the count,
    // and the page is always totals + 26 lines long.
    for (int n = 0; n <= 3; ++n) {
        NfDocumentBuilder b;
        b.itens(n);
        const QStringList l = linhas(b);
        const int totais = primeiroItem(0) + n + 1;
        EXPECT_EQ(l[totais - 2], " ") << n;
        EXPECT_EQ(em(l, totais, 1, 2), "  ") << n;
        // The totals line holds five amounts whatever the item count.
        EXPECT_EQ(l[totais - 1].split(' ', Qt::SkipEmptyParts).size(), 5) << n;
        EXPECT_EQ(l[totais + 11], QString::fromUtf8(" TEXTOS LEGAIS GRAVADOS NA TRIBUTAÇÃO")) << n;
        EXPECT_EQ(l.size(), totais + 26) << n;
    }
}

TEST(NfLayoutPadrao, AnItemWithoutFieldsPrintsBlanksAndZeros) {
    const QStringList l = linhas(NfDocumentBuilder().filhoBruto("<ITEM/>"));
    // An empty ITEM element prints blanks for the texts and zeros for the numbers: quantity 0 at
    // column 50, price 0,00 ending at 61, amount 0,00 ending at 73, ICMS 0 at 79 and IPI 0 at 83.
    EXPECT_EQ(l[primeiroItem(0) - 1], QString(" ") + QString(48, ' ') + "0" + QString(7, ' ') + "0,00" +
                                          QString(8, ' ') + "0,00" + QString(5, ' ') + "0" + QString(3, ' ') +
                                          "0");
}

TEST(NfLayoutPadrao, AmountsWiderThanTheirFieldsAreNeverCut) {
    const QStringList l =
        linhas(NfDocumentBuilder()
                   .item({{"DESCRICAO", "PARAFUSO"}, {"VALOR_UN", "123456.78"}, {"QTDE", "1000"}})
                   .total("VALOR_BASE_ICMS", "123456789.5")
                   .total("VALOR_ICMS", "22222222.22")
                   .total("VALOR_BAS_ICMS_RTD", "0")
                   .total("VALOR_ICMS_RTD", "0")
                   .total("VALOR_TOTAL", "123456780"));
    const int i = primeiroItem(0);
    // Quantity, price and amount are the fifth to seventh words; 123456.78 x 1000 = 123.456.780,00
    // is printed whole even though it is wider than its 10 columns.
    EXPECT_EQ(l[i - 1].split(' ', Qt::SkipEmptyParts).mid(4, 3),
              QStringList({"1000", "123456,78", "123.456.780,00"}));
    // With one item the totals are on line i + 2; each too-wide amount is printed whole.
    EXPECT_EQ(l[i + 1].split(' ', Qt::SkipEmptyParts),
              QStringList({"123.456.789,50", "22.222.222,22", "0,00", "0,00", "123.456.780,00"}));
    // The charges line, whose amounts fit, keeps its columns.
    EXPECT_EQ(em(l, i + 4, 3, 12), "        0,00");
    EXPECT_EQ(em(l, i + 4, 59, 12), "        0,00");
}

TEST(NfLayoutPadrao, LongTextsAreCutToTheirFields) {
    const QStringList l = linhas(
        NfDocumentBuilder()
            .cabecalho("RAZAO", QString(60, 'R'))
            .item({{"DESCRICAO", "DESCRICAO COM MAIS DE VINTE E DOIS CARACTERES"}, {"CD_PRO", "12345678"}}));
    // The 60-character name is cut to 40 columns, and the next field still starts at column 46.
    EXPECT_EQ(em(l, 12, 3, 44), QString(40, 'R') + "   0");
    // The code is cut to its first six digits and the description to 22 characters.
    EXPECT_EQ(em(l, primeiroItem(0), 3, 30), "123456  DESCRICAO COM MAIS DE ");
}

TEST(NfLayoutPadrao, CarrierCnpjKeepsItsZerosAndAnEmptyOneOnlyTheMask) {
    const std::pair<const char*, const char*> casos[] = {
        {"02345678000195", "02.345.678/0001-95"},
        {"2345678000195", "02.345.678/0001-95"},
        {"", "  .   .   /    -  "},
    };
    for (const auto& [cnpj, esperado] : casos) {
        const QStringList l = linhas(NfDocumentBuilder().cabecalho("NR_CGC_CPL_TRP", cnpj).item());
        EXPECT_EQ(em(l, primeiroItem(0) + 1 + 6, 78, 22), QLatin1String(esperado) + "    ") << cnpj;
    }
}

TEST(NfLayoutPadrao, ControlCharactersInDataNeverReachThePrinter) {
    const std::vector<PrintJob> jobs = renderiza(NfDocumentBuilder()
                                                     .cabecalho("RAZAO", QStringLiteral("ACME\x1B@ LTDA"))
                                                     .cabecalho("NatOper", QStringLiteral("VENDA\x0F"))
                                                     .cabecalho("QTDE_PARC", "1")
                                                     .cabecalho("NR_DOC1", QStringLiteral("1\x12"))
                                                     .cabecalho("DC_TRP", QStringLiteral("TRANSP\x0C"))
                                                     .item({{"DESCRICAO", QStringLiteral("PECA\x1B\x45")}}));
    const QByteArray& b = jobs.at(0).bytes;
    // Each control character in the data is replaced by a blank, so the only ESC bytes are the
    // layout's own two.
    EXPECT_EQ(b.count('\x1B'), 2); // the layout's own ESC SI SI and ESC 23
    EXPECT_EQ(b.count('\x0F'), 2);
    EXPECT_FALSE(b.contains('\x12'));
    EXPECT_FALSE(b.contains('\x0C'));
    // The ESC in the name became a blank, so "ACME\x1B@" prints as "ACME @".
    EXPECT_TRUE(b.contains(" ACME @ LTDA"));
    EXPECT_TRUE(b.contains("PECA E"));
}

TEST(NfLayoutPadrao, TextGoesToThePrinterInWindows1252) {
    const QByteArray b = renderiza(NfDocumentBuilder().cabecalho("RAZAO", "JOÃO & CIA").item()).at(0).bytes;
    // Ã goes out as the single byte C3 and Ç as C7, as in Windows-1252, not as UTF-8 pairs.
    EXPECT_TRUE(b.contains("JO\xC3O & CIA"));
    EXPECT_TRUE(b.contains("TRIBUTA\xC7\xC3O"));
}

TEST(NfLayoutPadrao, NfNumberIsPrintedWholeAtTheTopAndTheFoot) {
    const QStringList l = linhas(NfDocumentBuilder().item(), QStringLiteral("1234567"));
    // A seven-digit number is neither cut nor zero-filled, and it appears in the same place in the
    // top line and in the foot.
    EXPECT_EQ(l[1], QString(67, ' ') + "1234567");
    EXPECT_EQ(l[l.size() - 4], QString(58, ' ') + "1234567");
}

} // namespace
