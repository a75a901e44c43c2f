/*
 * Checks the values typed for a machine and carries out the writes that follow. revisarMaquina
 * turns texts into a RevisionMaquina without changing anything; the two save functions expect one
 * whose error is empty and do not check again. They update the machine in memory first and then
 * call Nube, which keeps documents under an id made from the name, so a rename also means moving
 * the document and its photos.
 */
#include "fichamaquina.h"

#include <cloud/nube.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/idioma.h>
#include <shell/roles.h>

bool mismoNombreMaquina(const QString& a, const QString& b) {
    // Equal names give equal ids, so one comparison of the ids in lower case covers both.
    return minusculas(Nube::_idSeguro(a)) == minusculas(Nube::_idSeguro(b));
}

bool nombreBloqueado(const Maquina* editada) { return editada && editada->enUso; }

QString textoNombreBloqueado() {
    return textoIdioma("Locked: the job's records, deliveries and order name this machine. Finish the job or "
                       "release the machine before renaming it",
                       "Bloqueado: los registros, entregas y la orden del trabajo nombran esta máquina. Termina el "
                       "trabajo o libera la máquina antes de cambiarle el nombre");
}

RevisionMaquina revisarMaquina(const DatosMaquina& d, const Maquina* editada) {
    RevisionMaquina r;
    // " m-01 " becomes "M-01" before any comparison.
    const QString tecleado = mayusculas(recortar(d.nombre));
    if (nombreBloqueado(editada)) {
        // The field shows the stored name; any other name is refused, the stored one kept as it is.
        if (tecleado != mayusculas(recortar(editada->nombre))) {
            r.error = textoNombreBloqueado();
            return r;
        }
        // Keeps the stored spelling, even one not in capitals, so guardarMaquinaEditada sees no
        // rename.
        r.nombre = editada->nombre;
    } else {
        r.nombre = tecleado;
    }
    if (r.nombre.isEmpty()) {
        r.error = QStringLiteral("Number / name is required");
        return r;
    }
    // The edited machine is recognised by its stored name and skipped, otherwise it would clash
    // with itself. For a new machine all entries are compared.
    for (const auto& m : listaMaquinas) {
        if (editada && m->nombre == editada->nombre) continue;
        if (mismoNombreMaquina(m->nombre, r.nombre)) {
            r.error = QStringLiteral("That machine already exists");
            return r;
        }
    }
    r.marca = recortar(d.marca);
    r.modelo = recortar(d.modelo);
    r.capacidadToneladas = leerReal(d.capacidad).value_or(0);
    r.anio = leerEntero(d.anio).value_or(0);
    r.numeroSerie = recortar(d.numeroSerie);
    r.notas = recortar(d.notas);
    r.modoTrabajo = d.modoTrabajo;
    return r;
}

namespace {

// Shared by creating and editing. The work mode and the creator are left out because the two
// callers treat them differently.
void fijarDatos(Maquina& m, const RevisionMaquina& v) {
    m.nombre = v.nombre;
    m.marca = v.marca;
    m.modelo = v.modelo;
    m.capacidadToneladas = v.capacidadToneladas;
    m.anio = v.anio;
    m.numeroSerie = v.numeroSerie;
    m.notas = v.notas;
}

} // namespace

std::shared_ptr<Maquina> guardarMaquinaNueva(const RevisionMaquina& v, const Usuario& usuario) {
    auto m = std::make_shared<Maquina>();
    fijarDatos(*m, v);
    m->creadoPor = usuario.nombre;
    m->modoTrabajo = esAdminRol(usuario.rol) ? v.modoTrabajo : QStringLiteral("operador");
    listaMaquinas.append(m);
    Nube::guardarMaquina(*m);
    return m;
}

void guardarMaquinaEditada(Maquina& m, const RevisionMaquina& v, const Usuario& usuario) {
    // Taken before fijarDatos overwrites it; the old document and photos can only be found by this
    // name.
    const QString anterior = m.nombre;
    fijarDatos(m, v);
    if (esAdminRol(usuario.rol) && !m.enUso) m.modoTrabajo = v.modoTrabajo;
    Nube::guardarMaquina(m);
    if (anterior == m.nombre) return;
    // When both names give one id, the document just written sits under it, and deleting the old
    // name would remove the new data.
    if (Nube::_idSeguro(anterior) != Nube::_idSeguro(m.nombre)) {
        Nube::borrarSoloMaquina(anterior);
        Nube::borrarFotosDe(QStringLiteral("maq"), anterior);
    }
    // The photo documents carry the name they belong to, so they are written again even
    // under the same ids.
    Nube::sincronizarFotos(QStringLiteral("maq"), m.nombre, *m.fotos);
}
