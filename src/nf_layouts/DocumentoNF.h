#pragma once
// The NF data document: the reply of sel_gera_nf as the layouts read it. Under PRINCIPAL,
// child 0 is the header, child 1 the totals, child 2 the form's parameters and the children
// from 3 on named ITEM are the item rows. Fields are read as LeAtributo reads them: present
// when a name matches ignoring case; a text under the name as written, a number under the
// upper-case name.
//
// Making the document lists each row's attributes; a row gets an index of its names on its
// first search, so a field costs one search in its own row and a layout's cost grows with its
// items only. A value is decoded when a layout first asks for it, as text or as a number, and
// kept: each value is decoded at most once, and values no layout reads are never decoded.
// Texts are given by reference into the document, valid while it (or a copy of it) lives. A
// document and its copies are read by one thread at a time (they keep what they decoded and
// remember where fields were found).
//
// Values that come from the server never carry printer codes: a control character inside
// a text becomes a blank. Numbers are exact decimals; a missing, empty or unreadable number
// counts as 0, a number beyond the range of Decimal is out of range.
#include "printing/Decimal.h"
#include "server/ReplyDocument.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zalt {

class DocumentoNF {
public:
    static constexpr int kCabecalho = 0;
    static constexpr int kTotais = 1;
    static constexpr int kParametros = 2;
    static constexpr int kPrimeiroItem = 3;

    // The only way to make a document. No value when the reply has no PRINCIPAL element: it is
    // not an NF data document. The document is a view: the reply must outlive it, so a
    // temporary reply is refused at compile time.
    static std::optional<DocumentoNF> de(const ReplyDocument& reply);
    static std::optional<DocumentoNF> de(ReplyDocument&&) = delete;
    static std::optional<DocumentoNF> de(const ReplyDocument&&) = delete;

    // Always true: a document exists only for a reply with PRINCIPAL.
    bool valido() const { return true; }

    // A text field as sent ("" when missing).
    const QString& texto(int linha, std::string_view campo) const;
    QString texto(int linha, const QString& campo) const;
    const QString& texto(int linha, const char* campo) const { return texto(linha, std::string_view(campo)); }
    // A numeric field as an exact decimal.
    Decimal numero(int linha, std::string_view campo) const;
    Decimal numero(int linha, const QString& campo) const;
    Decimal numero(int linha, const char* campo) const { return numero(linha, std::string_view(campo)); }
    // A numeric field as read, decimal comma in place of the point ("12,5"); "0" when the
    // field is missing, empty or not a number; the text of an out-of-range value for a number
    // beyond the range (so the open watches see it).
    QString numeroComoLido(int linha, std::string_view campo) const;
    QString numeroComoLido(int linha, const QString& campo) const;
    QString numeroComoLido(int linha, const char* campo) const {
        return numeroComoLido(linha, std::string_view(campo));
    }
    // A count (QTDE_PARC, QT_MAX_IT): the number rounded to a whole one, within -32768 to
    // 32767; 0 when missing, empty or not a number.
    int inteiro(int linha, std::string_view campo) const;
    int inteiro(int linha, const QString& campo) const;
    int inteiro(int linha, const char* campo) const { return inteiro(linha, std::string_view(campo)); }

    const QString& cabecalho(std::string_view campo) const { return texto(kCabecalho, campo); }
    QString cabecalho(const QString& campo) const { return texto(kCabecalho, campo); }
    const QString& cabecalho(const char* campo) const { return texto(kCabecalho, campo); }
    Decimal total(std::string_view campo) const { return numero(kTotais, campo); }
    Decimal total(const QString& campo) const { return numero(kTotais, campo); }
    Decimal total(const char* campo) const { return numero(kTotais, campo); }

    // The row indices of the item rows: every child from index 3 named ITEM, in order.
    const std::vector<int>& itens() const { return dados_->itens; }

private:
    // One attribute as sent, in document order (both texts owned by the reply), and where its
    // value as text (control characters blanked) and as a number are kept once made.
    struct Atributo {
        static constexpr std::uint32_t kNaoFeito = 0;
        static constexpr std::uint32_t kNaoNumero = UINT32_MAX;
        Atributo(const char* n, const char* v) : nome(n), valor(v) {}

        const char* nome;  // as written
        const char* valor; // UTF-8
        std::uint32_t texto = kNaoFeito;  // 1 + its place in Dados::textos
        std::uint32_t numero = kNaoFeito; // 1 + its place in Dados::numeros, or kNaoNumero
    };
    // A row's search key: the hash of an attribute's upper-case name without prefix, and the
    // attribute's place in the row. A row's keys are sorted by both, so names that differ only
    // in case keep document order.
    struct Chave {
        std::uint32_t hash;
        std::uint32_t posicao;
    };
    struct Dados {
        // Every row's attributes, row after row.
        mutable std::vector<Atributo> atributos;
        // The values made so far. Room for every attribute is reserved up front, so a text
        // once made never moves while the document lives.
        mutable std::vector<QString> textos;
        mutable std::vector<Decimal> numeros;
        // Plain ASCII texts are decoded side by side into one block, each text a share of it
        // (no allocation per text; a copy of a text keeps the block alive on its own).
        mutable QString bloco;
        mutable qsizetype usadosNoBloco = 0;
        // By child index: where the row's attributes begin; one more entry closes the last row.
        std::vector<std::uint32_t> inicios;
        std::vector<int> itens;
        // A row's keys are made on its first search that the hints do not answer; a row whose
        // names are those of the row before (item rows) takes that row's keys.
        mutable std::vector<std::vector<Chave>> formas;
        mutable std::vector<int> formaDaLinha; // by child index: into formas; -1 until made
    };

    explicit DocumentoNF(std::shared_ptr<const Dados> dados) : dados_(std::move(dados)) {}

    // The index of the attribute LeAtributo reads for the field; -1 when it reads none: the
    // field is absent, or present under another spelling only, which reads as "" all the same.
    // numerico: read under the upper-case name, as for the numeric default.
    std::ptrdiff_t onde(int linha, std::string_view campo, bool numerico) const;
    const std::vector<Chave>& chaves(std::size_t linha) const;
    const QString& textoEm(std::ptrdiff_t indice) const;
    // A plain ASCII value of n bytes as a text sharing the current block.
    QString textoNoBloco(const char* valor, qsizetype n) const;
    // Null when the value does not read as a number.
    const Decimal* numeroEm(std::ptrdiff_t indice) const;

    std::shared_ptr<const Dados> dados_;

    // Where a field name was last found in a row: item rows list their fields in one order, so
    // the next row mostly holds it at the same place. Only a hint: the name there is checked.
    struct Dica {
        const char* nome = nullptr;
        std::size_t posicao = 0;
    };
    mutable std::array<Dica, 128> dicas_{};
    // The name's hint: where it was last found, or the place to keep where it will be.
    Dica& dicaDe(const char* nome) const;
};

} // namespace zalt
