/*
 * Holds the rules the mould screens apply: permissions, search, card texts, status moves and
 * saving. Saving takes two steps, as revisarMolde turns typed text into values or an error, and
 * the two save functions then store those values without checking them again. A status move is
 * similar: pasoEstadoMolde says what must be asked, and fijarEstadoMolde writes whatever it is
 * given. The writers change the mould in memory first and then pass it to Nube.
 */
#include "reglasmoldes.h"

#include <cloud/nube.h>
#include <materials/corrida.h>
#include <model/busquedas.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/roles.h>

#include <algorithm>

const QStringList& estadosMolde() {
    static const QStringList e{kMoldeEnRack, kMoldeEnMaquina, kMoldeMantenimiento};
    return e;
}

const QStringList& filtrosMoldes() {
    static const QStringList f{kFiltroMoldesTodos, kMoldeEnRack, kMoldeEnMaquina, kMoldeMantenimiento};
    return f;
}

QColor colorEstadoMolde(const QString& estado) {
    if (estado == kMoldeEnMaquina) return QColor::fromRgba(0xFF43A047);
    if (estado == kMoldeMantenimiento) return QColor::fromRgba(0xFFFB8C00);
    return QColor::fromRgba(0xFF0A1F3C);
}

bool puedeEditarMoldes(const Usuario& u) { return esAdminRol(u.rol) || u.rol == QLatin1String("Editor"); }

bool puedeCambiarEstadoMolde(const Usuario& u) { return puedeEditarMoldes(u) || u.rol == QLatin1String("Mechanic"); }

QList<std::shared_ptr<Molde>> moldesFiltrados(const QString& busqueda, const QString& filtro) {
    // Trimming first makes a search of blanks count as no search, so the filter alone decides.
    const QString q = minusculas(recortar(busqueda));
    const bool todos = filtro == kFiltroMoldesTodos;
    QList<std::shared_ptr<Molde>> r;
    for (const auto& m : listaMoldes) {
        if (!todos && m->estado != filtro) continue;
        if (!q.isEmpty()) {
            const bool halla = minusculas(m->codigo).contains(q) || minusculas(m->nombre).contains(q) ||
                               minusculas(m->numeroMolde).contains(q) || minusculas(m->cliente).contains(q) ||
                               minusculas(m->maquina).contains(q) || minusculas(m->rack).contains(q);
            if (!halla) continue;
        }
        r << m;
    }
    return r;
}

QStringList _racksDe(const QList<std::shared_ptr<Molde>>& moldes) {
    QStringList r;
    for (const auto& m : moldes) r << m->rack;
    // QString's operator< compares UTF-16 code units, with no locale.
    std::sort(r.begin(), r.end());
    // unique drops only equal neighbours, so the sort has to come first: B, A, B is sorted to A,
    // B, B and ends as A, B.
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

QString tituloRack(const QString& rack) {
    return rack.isEmpty() ? QStringLiteral("No rack") : QStringLiteral("Rack ") + rack;
}

QString tituloTarjetaMolde(const Molde& m) { return m.codigo + QStringLiteral(" - ") + m.nombre; }

QStringList lineasTarjetaMolde(const Molde& m) {
    QStringList r;
    if (!m.numeroMolde.isEmpty()) r << QStringLiteral("Mold # ") + m.numeroMolde;
    if (!m.cliente.isEmpty()) r << QStringLiteral("Client: ") + m.cliente;
    // Either value is enough for the line: rack A with position 3 reads "Rack: A - 3", and rack A
    // alone reads "Rack: A".
    if (!m.rack.isEmpty() || !m.posicion.isEmpty())
        r << QStringLiteral("Rack: ") + m.rack + (m.posicion.isEmpty() ? QString() : QStringLiteral(" - ") + m.posicion);
    if (!m.maquina.isEmpty()) r << QStringLiteral("Machine: ") + m.maquina;
    if (m.estado == kMoldeEnMaquina && !m.maquina.isEmpty()) {
        // The waiting reason belongs to the machine, so it is looked up by the name the mould
        // carries; no machine found, or no reason, adds no line.
        const std::shared_ptr<Maquina> maq = maquinaPorNombre(m.maquina);
        if (maq && !maq->esperaMotivo.isEmpty()) r << QStringLiteral("Waiting: ") + maq->esperaMotivo;
    }
    return r;
}

PasoEstadoMolde pasoEstadoMolde(const Molde& m, const QString& estado) {
    // Tested before the rest, so a mould already on a machine is not asked to choose one again.
    if (estado == m.estado) return PasoEstadoMolde::Nada;
    if (estado == kMoldeEnRack) return m.maquina.isEmpty() ? PasoEstadoMolde::Directo : PasoEstadoMolde::PreguntarRack;
    if (estado == kMoldeEnMaquina)
        return listaMaquinas.isEmpty() ? PasoEstadoMolde::SinMaquinas : PasoEstadoMolde::ElegirMaquina;
    // Maintenance and any other word need no answer first.
    return PasoEstadoMolde::Directo;
}

void fijarEstadoMolde(Molde& m, const QString& estado, const QString& maquina) {
    m.estado = estado;
    // The text given replaces the old one, so an empty maquina takes the mould off its machine.
    m.maquina = maquina;
    Nube::guardarMolde(m);
}

QString textoEstadoCambiado(const Molde& m) {
    return QStringLiteral("Status of ") + m.codigo + QStringLiteral(" is now ") + m.estado;
}

bool mismoDocumentoMolde(const QString& a, const QString& b) { return Nube::_idSeguro(a) == Nube::_idSeguro(b); }

RevisionMolde revisarMolde(const DatosMolde& d, const Molde* editado) {
    RevisionMolde r;
    Molde& v = r.valores;
    v.nombre = recortar(d.nombre);
    // The name is checked before the code because an empty code is derived from it.
    if (v.nombre.isEmpty()) {
        r.error = QStringLiteral("Part / mold name is required");
        return r;
    }
    v.codigo = mayusculas(recortar(d.codigo));
    // Filled in before the search for duplicates, so a generated code is checked like a typed one.
    if (v.codigo.isEmpty()) v.codigo = _siguienteCodigoMolde(v.nombre);
    // An edited mould that keeps its code skips the search, so its other fields can be saved
    // whatever codes the rest have.
    if (!editado || v.codigo != editado->codigo) {
        for (const auto& m : listaMoldes) {
            // The edited mould is recognised by address, so editado must point to the object in
            // listaMoldes and not to a copy. Without this line, changing "A/1" to "A-1" would
            // clash with itself.
            if (m.get() == editado) continue;
            // Another mould with this code, or one the store keeps in the same document.
            if (m->codigo == v.codigo || mismoDocumentoMolde(m->codigo, v.codigo)) {
                r.error = QStringLiteral("That code already exists");
                return r;
            }
        }
    }
    v.numeroMolde = recortar(d.numeroMolde);
    v.cliente = recortar(d.cliente);
    v.maquina = recortar(d.maquina);
    // Text that cannot be read as a number becomes 0 and raises no error.
    v.cavidades = leerEntero(recortar(d.cavidades)).value_or(0);
    v.rack = recortar(d.rack);
    v.posicion = recortar(d.posicion);
    v.estado = d.estado;
    v.notas = recortar(d.notas);
    return r;
}

namespace {

// Copies field by field because the checked values carry no author or photos, and assigning the
// whole mould would overwrite those. A field added to the dialog must be added here and in
// revisarMolde.
void fijarDatos(Molde& m, const Molde& v) {
    m.codigo = v.codigo;
    m.nombre = v.nombre;
    m.numeroMolde = v.numeroMolde;
    m.cliente = v.cliente;
    m.maquina = v.maquina;
    m.cavidades = v.cavidades;
    m.rack = v.rack;
    m.posicion = v.posicion;
    m.estado = v.estado;
    m.notas = v.notas;
}

} // namespace

std::shared_ptr<Molde> guardarMoldeNuevo(const Molde& v, const Usuario& usuario) {
    auto m = std::make_shared<Molde>();
    fijarDatos(*m, v);
    m->creadoPor = usuario.nombre;
    listaMoldes.append(m);
    Nube::guardarMolde(*m);
    return m;
}

void guardarMoldeEditado(Molde& m, const Molde& v) {
    // Kept before fijarDatos overwrites it, as the old document can be found only by this code.
    const QString anterior = m.codigo;
    fijarDatos(m, v);
    Nube::guardarMolde(m);
    // When both codes lead to one document, the write above has already replaced it, and deleting
    // the old code would remove the mould just saved.
    if (anterior == m.codigo || mismoDocumentoMolde(anterior, m.codigo)) return;
    Nube::borrarMolde(anterior);
    Nube::sincronizarFotos(QStringLiteral("mol"), m.codigo, *m.fotos);
}
