/*
 * Derives what the material detail screen shows: stock levels, filtered movements, the usage
 * history and the label and value rows of the cards. movimientosDeMaterial picks one material's
 * entries from the process-wide list, and the counting, filtering and history functions work on
 * that result. They read its entries without a null test, relying on movimientosDeMaterial having
 * dropped the null ones. The lists returned share the same Movimiento records, and no record is
 * changed here.
 */
#include "reglasdetalle.h"

#include <model/busquedas.h>
#include <model/formato.h>
#include <model/listas.h>
#include <shell/idioma.h>
#include <shell/roles.h>

#include <QSet>

#include <algorithm>

NivelEnMaquina nivelEnMaquina(double libras, double requerido) {
    // Written as a negation so that NaN also ends up red, along with zero and negative pounds.
    if (!(libras > 0)) return NivelEnMaquina::Rojo;
    if (requerido > 0) {
        // With 100 required, 5 lb gives 0.05 and is red, 50 lb gives 0.5 and is amber, 51 lb is
        // green.
        const double r = libras / requerido;
        if (r <= 0.05) return NivelEnMaquina::Rojo;
        if (r <= 0.5) return NivelEnMaquina::Ambar;
        return NivelEnMaquina::Verde;
    }
    // Without a requirement the pounds alone decide: 20 is amber, anything above is green.
    return libras > 20 ? NivelEnMaquina::Verde : NivelEnMaquina::Ambar;
}

bool stockBajo(const MaterialDravont& material) {
    // A minimum of 0 switches the mark off, so a material with no stock and no minimum is not low.
    return material.stockMinimo > 0 && material.cantidad <= material.stockMinimo;
}

bool puedeEditarDetalle(const QString& rol) { return puedeEditarMaterialesRol(rol); }
bool puedeEliminarMaterial(const QString& rol) { return esAdminRol(rol); }

Movimientos movimientosDeMaterial(const QString& codigo) {
    Movimientos r;
    for (const auto& m : std::as_const(movimientos))
        if (m && m->codigo == codigo) r.append(m);
    return r;
}

int contarTipo(const Movimientos& movs, const QString& tipo) {
    return int(std::count_if(movs.cbegin(), movs.cend(), [&](const auto& m) { return m->tipo == tipo; }));
}

Movimientos movimientosDeTipo(const Movimientos& movs, const QString& tipo) {
    Movimientos r;
    for (const auto& m : movs)
        if (m->tipo == tipo) r.append(m);
    return r;
}

QString claveUso(const Movimiento& m) {
    // The registered id wins over the typed name, so movements typed differently for one machine
    // share a key. Id "M1", mould "A" and order "7" give "M1|A|7".
    const QString& maq = m.maquinaId.isEmpty() ? m.maquina : m.maquinaId;
    return maq + QLatin1Char('|') + m.moldeCodigo + QLatin1Char('|') + m.orden;
}

namespace {

// The three parts of a usage key, compared as the joined key compares them: parts without "|"
// join to one key exactly when they are equal, and never to the key of parts that hold one.
struct PartesUso {
    // These views own no text: they point into the movements, so a set of them must not outlive
    // the list it was built from.
    QStringView maquina, molde, orden;
    bool operator==(const PartesUso&) const = default;
};
size_t qHash(const PartesUso& p, size_t semilla = 0) {
    // Has to cover the same three parts as operator==, or equal keys could land apart in the set.
    return qHashMulti(semilla, p.maquina, p.molde, p.orden);
}

} // namespace

Movimientos historialUso(const Movimientos& movs) {
    // Pointers to the entries of movs, so sorting moves no shared_ptr; movs must stay unchanged
    // until the end.
    QList<const std::shared_ptr<Movimiento>*> salidas;
    for (const auto& m : movs)
        if (m->tipo == QLatin1String("OUT") && (!m->maquina.isEmpty() || !m->maquinaId.isEmpty()))
            salidas.append(&m);
    // Stable: of two with the same time, the one first in the list (the newer) stays. The list is
    // usually kept newest first already.
    const auto masNuevo = [](const auto* a, const auto* b) { return (*a)->fechaHora > (*b)->fechaHora; };
    if (!std::is_sorted(salidas.cbegin(), salidas.cend(), masNuevo))
        std::stable_sort(salidas.begin(), salidas.end(), masNuevo);
    Movimientos r;
    QSet<PartesUso> vistas;
    // Keys with a bar are compared in joined form. Machine "A|B" with mould "C" and machine "A"
    // with mould "B|C" both join to "A|B|C|" plus the order, and count as one usage.
    QSet<QString> vistasConBarra;
    for (const auto* p : std::as_const(salidas)) {
        const Movimiento& m = **p;
        const PartesUso k{(m.maquinaId.isEmpty() ? m.maquina : m.maquinaId).vista(), m.moldeCodigo.vista(),
                          m.orden.vista()};
        const qsizetype antes = vistas.size() + vistasConBarra.size();
        if (k.maquina.contains(u'|') || k.molde.contains(u'|') || k.orden.contains(u'|'))
            vistasConBarra.insert(claveUso(m));
        else
            vistas.insert(k);
        // The joint size grows only when the key was new; an unchanged size means a newer movement
        // with that key is already in the result.
        if (vistas.size() + vistasConBarra.size() != antes) r.append(*p);
    }
    return r;
}

static void agregar(FilasTarjeta& f, const QString& etiqueta, const QString& valor) {
    if (!valor.isEmpty()) f.append({etiqueta, valor});
}

FilasTarjeta filasMovimiento(const Movimiento& m) {
    FilasTarjeta f;
    const bool entrada = m.tipo == QLatin1String("IN");
    // Only "IN" counts as an entry, so a transfer is also labelled as quantity out.
    agregar(f, entrada ? QStringLiteral("Quantity in") : QStringLiteral("Quantity out"),
            fmtNum(m.cantidad) + QStringLiteral(" lb"));
    if (m.ordenRequiere)
        agregar(f, textoIdioma("Order requires", "La orden requiere"), fmtNum(*m.ordenRequiere) + QStringLiteral(" lb"));
    agregar(f, textoIdioma("Machine", "Máquina"), m.maquina);
    // The capacity only extends the model row: without a model it is not shown, and at 0 the model
    // stands alone.
    if (!m.maquinaModelo.isEmpty())
        agregar(f, QStringLiteral("Machine model"),
                m.maquinaModelo +
                    (m.maquinaCapacidad > 0 ? QStringLiteral(" - ") + fmtNum(m.maquinaCapacidad) + QStringLiteral(" t")
                                            : QString()));
    agregar(f, textoIdioma("Mold", "Molde"), m.moldeCodigo);
    agregar(f, textoIdioma("Note", "Nota"), m.nota);
    agregar(f, QStringLiteral("Transferred to"), m.destino);
    agregar(f, textoIdioma("Order", "Orden"), m.orden);
    agregar(f, textoIdioma("By", "Por"), m.usuario);
    agregar(f, textoIdioma("Date & time", "Fecha y hora"), fmtFechaHora(m.fechaHora));
    return f;
}

FilasTarjeta filasUso(const Movimiento& m) {
    return filasUso(m, textoMolde(m.moldeCodigo));
}

FilasTarjeta filasUso(const Movimiento& m, const QString& molde) {
    FilasTarjeta f;
    // Same choice as claveUso, so the card names the machine by the value it was grouped under.
    agregar(f, QStringLiteral("Machine"), m.maquinaId.isEmpty() ? m.maquina : m.maquinaId);
    agregar(f, textoIdioma("Mold", "Molde"), molde);
    agregar(f, textoIdioma("Order", "Orden"), m.orden);
    agregar(f, textoIdioma("Date & time", "Fecha y hora"), fmtFechaHora(m.fechaHora));
    return f;
}

QString nombreTipoMovimiento(const QString& tipo) {
    if (tipo == QLatin1String("IN")) return QStringLiteral("Stock In");
    if (tipo == QLatin1String("TRANSFER")) return QStringLiteral("Transfer");
    // Any kind other than the two above reads as a stock-out, whereas tituloHistorial falls back
    // to the transfer title.
    return QStringLiteral("Stock Out");
}

QString tituloHistorial(const QString& tipo) {
    if (tipo == QLatin1String("IN")) return QStringLiteral("Stock In history");
    if (tipo == QLatin1String("OUT")) return QStringLiteral("Stock Out history");
    return QStringLiteral("Transfer history");
}
