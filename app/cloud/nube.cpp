/*
 * Builds the store paths of a company's collections and the ids used in them, and passes number
 * reading on to lectura. col refuses names that colecciones does not list, so a new collection has
 * to be added there before it can be addressed.
 */
#include "nube.h"

#include "lectura.h"

#include <model/listas.h>
#include <model/texto.h>

const QStringList& Nube::colecciones() {
    static const QStringList nombres{
        QStringLiteral("materiales"), QStringLiteral("movimientos"),         QStringLiteral("maquinas"),
        QStringLiteral("moldes"),     QStringLiteral("ordenes"),             QStringLiteral("produccion"),
        QStringLiteral("edicionesProduccion"), QStringLiteral("eventosOperador"), QStringLiteral("eventosMaquina"),
        QStringLiteral("usuarios"),   QStringLiteral("accesos"),             QStringLiteral("fotos"),
        QStringLiteral("solicitudes"), QStringLiteral("config")};
    return nombres;
}

std::optional<QString> Nube::col(const QString& nombre) {
    // The company segment goes through the id rule too, so it can never open a sub-path.
    const QString empresa = _idSeguro(empresaIdActual);
    if (empresa.isEmpty() || !colecciones().contains(nombre)) return std::nullopt;
    return QStringLiteral("empresas/") + empresa + u'/' + nombre;
}

QString Nube::_idSeguro(const QString& texto) {
    QString id = recortar(texto);
    // A slash separates path segments, so "A/12" becomes "A-12" and stays one id. Names that
    // differ only in that character share a document.
    id.replace(u'/', u'-');
    return id;
}

std::optional<qint64> Nube::_numI(const docstore::Value& v) { return lectura::enteroDe(v); }
std::optional<double> Nube::_numD(const docstore::Value& v) { return lectura::realDe(v); }
