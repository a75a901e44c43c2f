/*
 * Turns CSV text into rows and single text values into quoted CSV cells. The parser walks the text
 * once with one state flag, inside or outside quotes, and collects a cell, then a row, then the
 * list of rows. File bytes go through the strict decoder before they reach the parser.
 */
#include "csv.h"

#include <QStringDecoder>

QList<QStringList> _parseCsv(const QString& entrada) {
    QList<QStringList> filas;
    QStringList fila;
    QString campo;
    bool entreComillas = false;
    const qsizetype n = entrada.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = entrada.at(i);
        // This comes before the quote test, so a line break inside a quoted cell is also stored as
        // a single line feed.
        if (c == u'\r') {
            // CR LF and a lone CR are both one line feed.
            if (i + 1 < n && entrada.at(i + 1) == u'\n') ++i;
            c = u'\n';
        }
        if (entreComillas) {
            if (c == u'"') {
                if (i + 1 < n && entrada.at(i + 1) == u'"') {
                    campo += u'"';
                    ++i;
                } else {
                    entreComillas = false;
                }
            } else {
                campo += c;
            }
            continue;
        }
        if (c == u'"') {
            entreComillas = true;
        } else if (c == u',') {
            fila.append(campo);
            campo.clear();
        } else if (c == u'\n') {
            fila.append(campo);
            campo.clear();
            filas.append(fila);
            fila.clear();
        } else {
            campo += c;
        }
    }
    // Text without a closing line end leaves its last row pending: "a,b" ends with "a" in the row
    // and "b" in the cell.
    if (!campo.isEmpty() || !fila.isEmpty()) {
        fila.append(campo);
        filas.append(fila);
    }
    return filas;
}

std::optional<QString> decodificarUtf8Estricto(const QByteArray& bytes) {
    // Keeps a byte-order mark as a character; any malformed sequence is an error.
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so hasError() is only meaningful
    // after this line.
    QString texto = decodificador.decode(bytes);
    if (decodificador.hasError()) return std::nullopt;
    return texto;
}

QString celdaCsvTexto(const QString& texto) {
    QString r;
    // Three extra places: the two outer quotes and a possible apostrophe.
    r.reserve(texto.size() + 3);
    r += u'"';
    if (!texto.isEmpty()) {
        const QChar c = texto.front();
        if (c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r') r += u'\'';
    }
    for (QChar c : texto) {
        if (c == u'"') r += u'"';
        r += c;
    }
    r += u'"';
    return r;
}
