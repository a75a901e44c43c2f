/*
 * Fills in the differences between the material, order and mould pickers and supplies their text
 * matching. filtrarSelector passes each record's `campos` to coincideBusqueda, and the title and
 * subtitle functions turn a match into a row. The lambdas capture nothing because the
 * configuration holds plain function pointers.
 */
#include "configselector.h"

#include <model/formato.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/idioma.h>

namespace {

const QString kSeparador = QStringLiteral("  \u00B7  ");

// Compares codes and not addresses, so the mark survives when the caller's choice is another
// object with the same code.
template <typename T> bool mismoCodigo(const T& fila, const T& actual) {
    return fila.codigo == actual.codigo;
}

} // namespace

bool coincideBusqueda(const QStringList& campos, const QString& busqueda) {
    // The search is one piece of text, not separate words: " pp0 " finds "PP0012", but "pp 12"
    // does not.
    const QString b = minusculas(recortar(busqueda));
    if (b.isEmpty()) return true;
    for (const QString& c : campos)
        if (minusculas(c).contains(b)) return true;
    return false;
}

ConfigSelector<MaterialDravont> selectorMateriales() {
    ConfigSelector<MaterialDravont> c;
    c.titulo = textoIdioma("Pick a material", "Elige un material");
    c.etiquetaBusqueda =
        textoIdioma("Search by code, name, grade or lot", "Buscar por código, nombre, grado o lote");
    c.sinCoincidencias =
        textoIdioma("No material matches that search", "Ningún material coincide con esa búsqueda");
    // Points at the live list, so a later filtering also sees materials added after the picker was
    // configured.
    c.fuente = &materiales;
    // The full name is searched too because the row's title shows it, so text read off that part
    // of the title is found.
    c.campos = [](const MaterialDravont& m) {
        return QStringList{m.codigo, m.nombre, m.grado, m.lote, m.nombreCompleto()};
    };
    c.tituloFila = [](const MaterialDravont& m) {
        return m.codigo + QStringLiteral(" - ") + m.nombreCompleto();
    };
    // Translated whenever a row asks for it, unlike the picker's title, which is fixed when the
    // configuration is made. A missing lot shows as "-".
    c.subtituloFila = [](const MaterialDravont& m) {
        return textoIdioma("Lot", "Lote") + QStringLiteral(": ") +
               (m.lote.isEmpty() ? QStringLiteral("-") : m.lote) + kSeparador +
               textoIdioma("Stock", "Existencia") + QStringLiteral(": ") + fmtNum(m.cantidad) +
               QStringLiteral(" lb");
    };
    c.marcada = &mismoCodigo<MaterialDravont>;
    return c;
}

ConfigSelector<OrdenProduccion> selectorOrdenes() {
    ConfigSelector<OrdenProduccion> c;
    c.titulo = textoIdioma("Pick an existing order", "Elige una orden existente");
    c.etiquetaBusqueda =
        textoIdioma("Search by order #, client or part #", "Buscar por # de orden, cliente o # de parte");
    c.sinCoincidencias =
        textoIdioma("No order matches that search", "Ninguna orden coincide con esa búsqueda");
    c.fuente = &listaOrdenes;
    c.campos = [](const OrdenProduccion& o) { return QStringList{o.numeroOrden, o.cliente, o.parteNumero}; };
    c.tituloFila = [](const OrdenProduccion& o) {
        return textoIdioma("Order", "Orden") + QStringLiteral(" #") + o.numeroOrden;
    };
    // The part is left out together with its separator when empty; the state is shown as stored,
    // without translation.
    c.subtituloFila = [](const OrdenProduccion& o) {
        QString s = o.cliente;
        if (!o.parteNumero.isEmpty())
            s += kSeparador + textoIdioma("Part", "Parte") + QStringLiteral(" #") + o.parteNumero;
        return s + kSeparador + o.estado;
    };
    // `marcada` stays null, so filaMarcada gives false for every order.
    return c;
}

ConfigSelector<Molde> selectorMoldes() {
    ConfigSelector<Molde> c;
    c.titulo = textoIdioma("Pick a mold", "Elige un molde");
    c.etiquetaBusqueda =
        textoIdioma("Search by code, mold # or name", "Buscar por código, # de molde o nombre");
    c.sinCoincidencias = textoIdioma("No mold matches that search", "Ningún molde coincide con esa búsqueda");
    c.fuente = &listaMoldes;
    c.campos = [](const Molde& m) { return QStringList{m.codigo, m.numeroMolde, m.nombre}; };
    // Code "M1", name "Cap" and mould number "7" give "M1 - Cap (Mold # 7)"; without a number the
    // brackets are dropped.
    c.tituloFila = [](const Molde& m) {
        QString t = m.codigo + QStringLiteral(" - ") + m.nombre;
        if (!m.numeroMolde.isEmpty()) t += QStringLiteral(" (Mold # ") + m.numeroMolde + u')';
        return t;
    };
    // The first case that fits wins: the machine, then the rack, then the bare state. A mould "On
    // machine" with no machine name falls through to its rack. State "Stored", rack "A" and
    // position "3" give "Stored · Rack A · 3"; a position without a rack is not shown.
    c.subtituloFila = [](const Molde& m) {
        // Compares with the stored English state, whatever the interface language; only the shown
        // label is translated.
        if (m.estado == QLatin1String("On machine") && !m.maquina.isEmpty())
            return textoIdioma("On machine", "En máquina") + QStringLiteral(": ") + m.maquina;
        if (!m.rack.isEmpty()) {
            QString s = m.estado + QStringLiteral(" \u00B7 Rack ") + m.rack;
            if (!m.posicion.isEmpty()) s += QStringLiteral(" \u00B7 ") + m.posicion;
            return s;
        }
        return m.estado;
    };
    c.marcada = &mismoCodigo<Molde>;
    return c;
}
