#include "consultas.h"

#include "busquedas.h"
#include "listas.h"
#include "texto.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

const QString kSalida = QStringLiteral("OUT");

void masNuevoPrimero(Registros& r) {
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a->fechaHora > b->fechaHora; });
}

// A stock-out of the machine's current order to that machine (by id or by typed name).
bool salidaA(const Movimiento& m, const Maquina& maq) {
    return m.tipo == kSalida && m.orden == maq.usoOrden && (m.maquinaId == maq.nombre || m.maquina == maq.nombre);
}

template <typename F>
double suma(const Registros& r, F campo) {
    double s = 0;
    for (const auto& x : r) s += campo(*x);
    return s;
}

} // namespace

Registros produccionDe(const Maquina& maquina) {
    Registros r;
    for (const auto& p : produccion)
        if (p->maquina == maquina.nombre && p->orden == maquina.usoOrden) r.append(p);
    masNuevoPrimero(r);
    return r;
}

double piezasProducidas(const Maquina& m) { return suma(produccionDe(m), [](const auto& p) { return p.piezas; }); }
double materialConsumido(const Maquina& m) { return suma(produccionDe(m), [](const auto& p) { return p.consumidoLb; }); }

qint64 shotsAcumulados(const Maquina& m) {
    qint64 s = 0;
    for (const auto& p : produccionDe(m)) s += p->shots;
    return s;
}

double balanceTras(const Maquina& maquina, const RegistroProduccion* registro) {
    const Registros r = produccionDe(maquina);
    double hechas = 0;
    for (auto it = r.crbegin(); it != r.crend(); ++it) {
        hechas += (*it)->piezas;
        if (it->get() == registro) break;
    }
    return double(maquina.usoPiezas) - hechas;
}

double entregadoDeMaterial(const Maquina& maquina, const QString& codigo) {
    double s = 0;
    for (const auto& m : movimientos)
        if (m->codigo == codigo && salidaA(*m, maquina)) s += m->cantidad;
    return s;
}

double entregadoAMaquina(const Maquina& maquina) {
    double s = 0;
    for (const auto& m : movimientos)
        if (salidaA(*m, maquina)) s += m->cantidad;
    return s;
}

double consumidoDeMaterialEn(const Maquina& maquina, const QString& codigo) {
    const Registros r = produccionDe(maquina);
    double s = 0;
    for (const auto& p : r)
        if (p->materialCodigo == codigo) s += p->consumidoLb;
    if (s > 0) return s;
    return suma(r, [](const auto& p) { return p.consumidoLb; }); // records from before codes were kept
}

double restanteDeMaterialEn(const Maquina& maquina, const QString& codigo) {
    return entregadoDeMaterial(maquina, codigo) - consumidoDeMaterialEn(maquina, codigo);
}

QList<std::shared_ptr<Maquina>> maquinasConMaterial(const MaterialDravont& material) {
    QList<std::shared_ptr<Maquina>> r;
    for (const auto& m : listaMaquinas)
        if (m->enUso && entregadoDeMaterial(*m, material.codigo) > 0) r.append(m);
    return r;
}

double totalEnMaquinas(const MaterialDravont& material) {
    double s = 0;
    for (const auto& m : maquinasConMaterial(material)) s += restanteDeMaterialEn(*m, material.codigo);
    return s;
}

std::shared_ptr<MaterialDravont> materialDeMaquina(const Maquina& maquina) {
    const QString codigo = mayusculas(recortar(maquina.usoMaterialCodigo));
    const QString nombre = mayusculas(recortar(maquina.usoMaterial));
    if (!codigo.isEmpty() || !nombre.isEmpty()) {
        for (const auto& mat : materiales) {
            const QString c = mayusculas(recortar(mat->codigo));
            if ((!codigo.isEmpty() && c == codigo) || (!nombre.isEmpty() && c == nombre)) return mat;
        }
    }
    for (const auto& mov : movimientos) {
        if (mov->codigo.isEmpty() || !salidaA(*mov, maquina)) continue;
        for (const auto& mat : materiales)
            if (mat->codigo == mov->codigo) return mat;
    }
    for (const auto& mat : materiales)
        if (mat->nombreCompleto() == maquina.usoMaterial || mat->nombre == maquina.usoMaterial) return mat;
    const QString buscado = minusculas(recortar(maquina.usoMaterial));
    if (!buscado.isEmpty()) {
        for (const auto& mat : materiales)
            if (minusculas(recortar(mat->nombre)) == buscado || minusculas(recortar(mat->nombreCompleto())) == buscado)
                return mat;
    }
    return nullptr;
}

QList<PendienteReposicion> materialesPorReponer() {
    QList<PendienteReposicion> r;
    for (const auto& maq : listaMaquinas) {
        if (!maq->enUso || maq->usoOrden.isEmpty() || maq->usoMaterial.isEmpty()) continue;
        const std::shared_ptr<MaterialDravont> mat = materialDeMaquina(*maq);
        if (!mat) continue;
        double requerido = maq->usoRequerido;
        if (!(requerido > 0)) {
            for (const auto& mov : movimientos) {
                if (mov->tipo == kSalida && mov->codigo == mat->codigo && mov->orden == maq->usoOrden &&
                    mov->ordenRequiere) {
                    requerido = *mov->ordenRequiere;
                    break;
                }
            }
        }
        if (!(requerido > 0)) continue;
        double falta;
        if (maq->usoPiezas <= 0) {
            falta = requerido - materialConsumido(*maq);
        } else {
            const double avance = std::clamp(piezasProducidas(*maq) / double(maq->usoPiezas), 0.0, 1.0);
            falta = requerido * (1 - avance);
        }
        if (!(falta > 0.001)) continue;
        const double enMaquina = std::max(0.0, entregadoDeMaterial(*maq, mat->codigo) - consumidoDeMaterialEn(*maq, mat->codigo));
        const double disponible = mat->cantidad + enMaquina;
        if (disponible > 0.2 * falta) continue;
        r.append(PendienteReposicion{mat, maq, disponible, falta});
    }
    return r;
}

Registros produccionDeOrden(const OrdenProduccion& orden) {
    Registros r;
    for (const auto& p : produccion)
        if (p->orden == orden.numeroOrden) r.append(p);
    masNuevoPrimero(r);
    return r;
}

double piezasDeOrden(const OrdenProduccion& orden) {
    return suma(produccionDeOrden(orden), [](const auto& p) { return p.piezas; });
}

double totalOrdenDeMaquina(const Maquina& maquina) {
    const std::shared_ptr<OrdenProduccion> o = ordenPorNumero(maquina.usoOrden);
    return o ? double(o->cantidadPiezas) : double(maquina.usoPiezas);
}

double hechasOrdenDeMaquina(const Maquina& maquina) {
    const std::shared_ptr<OrdenProduccion> o = ordenPorNumero(maquina.usoOrden);
    return o ? piezasDeOrden(*o) : piezasProducidas(maquina);
}

double restantesOrdenDeMaquina(const Maquina& maquina) {
    return totalOrdenDeMaquina(maquina) - hechasOrdenDeMaquina(maquina);
}

std::shared_ptr<OrdenProduccion> ordenRunningDe(const Maquina& maquina) {
    if (maquina.usoOrden.isEmpty()) return nullptr;
    for (const auto& o : listaOrdenes)
        if (o->estado == u"Running" && o->maquina == maquina.nombre && o->numeroOrden == maquina.usoOrden) return o;
    return nullptr;
}

QStringList maquinasConOrden(const QString& numero, const QString& excluir) {
    const QString buscado = minusculas(recortar(numero));
    if (buscado.isEmpty()) return {};
    const QString fuera = minusculas(recortar(excluir));
    QStringList r;
    for (const auto& m : listaMaquinas) {
        if (!m->enUso || minusculas(recortar(m->usoOrden)) != buscado) continue;
        if (!fuera.isEmpty() && minusculas(recortar(m->nombre)) == fuera) continue;
        r.append(m->nombre);
    }
    return r;
}

QList<CorridaHistorial> _agruparCorridas(const Registros& registros) {
    // The three texts as one key, never joined: ("A|B", "C") and ("A", "B|C") are two runs.
    using Clave = std::tuple<QString, QString, QString>;
    std::map<Clave, qsizetype> lugar;
    QList<Registros> grupos;
    for (const auto& p : registros) {
        auto [it, nuevo] = lugar.try_emplace(Clave{p->maquina, p->orden, p->moldeCodigo}, grupos.size());
        if (nuevo) grupos.append(Registros());
        grupos[it->second].append(p);
    }
    QList<CorridaHistorial> corridas;
    corridas.reserve(grupos.size());
    for (Registros& g : grupos) {
        std::stable_sort(g.begin(), g.end(), [](const auto& a, const auto& b) { return a->fechaHora < b->fechaHora; });
        const RegistroProduccion& primero = *g.first();
        CorridaHistorial c;
        c.maquina = primero.maquina;
        c.orden = primero.orden;
        c.moldeCodigo = primero.moldeCodigo;
        c.materialCodigo = primero.materialCodigo;
        c.inicio = primero.fechaHora;
        c.fin = g.last()->fechaHora;
        c.registros = g.size();
        for (const auto& p : g) {
            c.piezas += p->piezas;
            c.scrap += p->scrap;
        }
        corridas.append(c);
    }
    std::stable_sort(corridas.begin(), corridas.end(), [](const auto& a, const auto& b) { return a.fin > b.fin; });
    return corridas;
}

QList<CorridaHistorial> historialDeMaquina(const QString& nombre) {
    Registros r;
    for (const auto& p : produccion)
        if (p->maquina == nombre) r.append(p);
    return _agruparCorridas(r);
}
