#pragma once
// What the label windows read from the server: the label record (one row of sel_etiquetas) and
// the sender record (the first row of sel_dados_remetente). A field missing from a row reads as
// the empty text; a reply without "xml/rs:data" has no rows.
#include "server/ReplyDocument.h"

#include <QString>
#include <vector>

namespace zalt {

struct RegistroEtiqueta {
    QString sequencial, cep, nome, codigo, endereco, complemento, bairro, municipio, uf, pais;
    QString somenteEndereco; // SOMENTE_ENDERECO: the street without the number
    QString numero;          // NUMERO: the house number
};

std::vector<RegistroEtiqueta> leEtiquetas(const ReplyDocument& doc);

struct RegistroRemetente {
    QString nome, endereco, bairro, municipio, uf, cep;
    QString descricao; // empty when only blanks
    QString numero;    // empty when it reads as zero
};

// The first row of the reply; no row at all: every field empty.
RegistroRemetente leRemetente(const ReplyDocument& doc, bool* temLinha = nullptr);

// A number as typed in Brazilian form ("007", "7,5", "1.234,5"), never by the system locale;
// false for anything else (empty, a comma alone, two commas, letters, more than 27 whole digits).
bool leNumeroBr(const QString& texto, QString* normalizado = nullptr);
// The text of a house number: empty when it reads as zero, as received otherwise.
QString semNumeroZero(const QString& numero);
// The first n characters of a text.
inline QString corta(const QString& texto, int n) {
    return texto.left(n);
}

} // namespace zalt
