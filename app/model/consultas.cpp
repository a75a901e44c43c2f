/*
 * Answers the plant's accounting questions from the global lists, working each figure out afresh.
 * A machine is tied to its shift records and stock-outs by its name and current order, and small
 * sum functions turn those two sets into pieces and pounds. Single-machine queries gather the sets
 * with a scan per list; queries over many machines gather them for all the machines in one pass
 * and feed the same sum functions, so both routes follow one set of rules. Borrowed pointers and
 * list positions are used along the way, so the lists must not change during a call.
 */
#include "consultas.h"

#include "busquedas.h"
#include "listas.h"
#include "texto.h"

#include <QHash>

#include <algorithm>

namespace {

const QString kSalida = QStringLiteral("OUT");
using Salidas = QList<const Movimiento*>;

// Stable, so records with the same time keep their list order; the comparison is strict, so equal
// times count as sorted.
void masNuevoPrimero(Registros& r) {
    auto despues = [](const auto& a, const auto& b) { return a->fechaHora > b->fechaHora; };
    // Taken from a list that is kept newest first, so usually in order already.
    if (!std::is_sorted(r.begin(), r.end(), despues)) std::stable_sort(r.begin(), r.end(), despues);
}

// A stock-out of the machine's current order to that machine (by id or by typed name).
bool salidaA(const Movimiento& m, const Maquina& maq) {
    // The order must match exactly, and either machine field is enough. A machine with an empty
    // usoOrden therefore matches stock-outs that carry no order.
    return m.tipo == kSalida && m.orden == maq.usoOrden && (m.maquinaId == maq.nombre || m.maquina == maq.nombre);
}

template <typename F>
double suma(const Registros& r, F campo) {
    double s = 0;
    for (const auto& x : r) s += campo(*x);
    return s;
}

// The rules below take the machine's records of its order and its stock-outs, however found.

double piezasDe(const Registros& r) { return suma(r, [](const auto& p) { return p.piezas; }); }
double consumidoDe(const Registros& r) { return suma(r, [](const auto& p) { return p.consumidoLb; }); }

// A null `codigo` adds up every material; a pointer to an empty text counts only the stock-outs
// without a code.
double entregadoDe(const Salidas& s, const QString* codigo) {
    double t = 0;
    for (const Movimiento* m : s)
        if (!codigo || m->codigo == *codigo) t += m->cantidad;
    return t;
}

// The fallback applies only when nothing was counted under the code. Records of 30 lb under A and
// 20 lb without a code give 30 for A; if both had no code, A would get all 50.
double consumidoDeMaterial(const Registros& r, const QString& codigo) {
    double s = 0;
    for (const auto& p : r)
        if (p->materialCodigo == codigo) s += p->consumidoLb;
    return s > 0 ? s : consumidoDe(r); // records from before codes were kept still count
}

// The first material (list order) for each form of its code and names that the look-up uses.
struct IndiceMateriales {
    // The values are positions in materiales, not records, so that hits from two indexes can be
    // compared for list order. They hold only while that list is unchanged, hence a new index for
    // each query.
    QHash<QString, qsizetype> codigoMayus, codigo, completo, nombre, nombreMinus, completoMinus;
    IndiceMateriales() {
        for (qsizetype i = 0; i < materiales.size(); ++i) {
            const MaterialDravont& m = *materiales.at(i);
            primero(codigoMayus, mayusculas(recortar(m.codigo)), i);
            primero(codigo, m.codigo, i);
            primero(completo, m.nombreCompleto(), i);
            primero(nombre, m.nombre, i);
            primero(nombreMinus, minusculas(recortar(m.nombre)), i);
            primero(completoMinus, minusculas(recortar(m.nombreCompleto())), i);
        }
    }
    // Positions come in ascending order: the first one of a key stays.
    static void primero(QHash<QString, qsizetype>& h, const QString& k, qsizetype i) {
        if (!h.contains(k)) h.insert(k, i);
    }
    static qsizetype en(const QHash<QString, qsizetype>& h, const QString& k) { return h.value(k, -1); }
    // The earlier of two list positions (-1: none).
    static qsizetype antes(qsizetype a, qsizetype b) { return a < 0 ? b : (b < 0 ? a : std::min(a, b)); }
};

// Tries four sources, strongest first, and stops at the first hit: the machine's code or material
// text read as a code, the codes of its stock-outs, the exact name, then the name without regard
// to case. Null when none leads to a listed material.
std::shared_ptr<MaterialDravont> materialDe(const Maquina& maquina, const Salidas& salidas, const IndiceMateriales& ix) {
    auto en = [](qsizetype i) { return i < 0 ? nullptr : materiales.at(i); };
    const QString codigo = mayusculas(recortar(maquina.usoMaterialCodigo));
    // The material text may itself be a code, so it is looked up among the codes too. If
    // usoMaterialCodigo is found at position 5 and this text at position 2, the material at 2
    // wins.
    const QString nombre = mayusculas(recortar(maquina.usoMaterial));
    if (!codigo.isEmpty() || !nombre.isEmpty()) {
        const qsizetype i = IndiceMateriales::antes(codigo.isEmpty() ? -1 : ix.en(ix.codigoMayus, codigo),
                                                    nombre.isEmpty() ? -1 : ix.en(ix.codigoMayus, nombre));
        if (i >= 0) return en(i);
    }
    // A stock-out whose code is no longer listed is passed over and the next older one is tried.
    // The code is compared exactly here, unlike in the step above.
    for (const Movimiento* mov : salidas) // newest first
        if (!mov->codigo.isEmpty())
            if (const qsizetype i = ix.en(ix.codigo, mov->codigo); i >= 0) return en(i);
    if (const qsizetype i = IndiceMateriales::antes(ix.en(ix.completo, maquina.usoMaterial), ix.en(ix.nombre, maquina.usoMaterial)); i >= 0)
        return en(i);
    const QString buscado = minusculas(recortar(maquina.usoMaterial));
    if (!buscado.isEmpty())
        if (const qsizetype i = IndiceMateriales::antes(ix.en(ix.nombreMinus, buscado), ix.en(ix.completoMinus, buscado)); i >= 0)
            return en(i);
    return nullptr;
}

// A run's machine, order and mould code.
struct ClaveCorrida {
    // The views point into the records' own texts, so neither the records nor those texts may
    // change while a hash holds such keys.
    QStringView maquina, orden, molde; // the records outlive the grouping
    bool operator==(const ClaveCorrida&) const = default;
};
// Must cover the same three fields as the equality, since QHash needs equal keys to have equal
// hashes.
size_t qHash(const ClaveCorrida& c, size_t seed = 0) { return qHashMulti(seed, c.maquina, c.orden, c.molde); }

// Keeps the order of movimientos, which materialDe relies on to meet the newest first. The
// pointers are borrowed from that list and own nothing.
Salidas salidasDe(const Maquina& maquina) {
    Salidas s;
    for (const auto& m : movimientos)
        if (salidaA(*m, maquina)) s.append(m.get());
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

double piezasProducidas(const Maquina& m) { return piezasDe(produccionDe(m)); }
double materialConsumido(const Maquina& m) { return consumidoDe(produccionDe(m)); }

qint64 shotsAcumulados(const Maquina& m) {
    qint64 s = 0;
    for (const auto& p : produccionDe(m)) s += p->shots;
    return s;
}

// The records come newest first, so walking them backwards adds from the oldest. With usoPiezas
// 1000 and records of 300, 200 and 100 from oldest to newest, the second one's balance is 500. A
// record not in the set never stops the loop, so all the pieces are taken off.
double balanceTras(const Maquina& maquina, const RegistroProduccion* registro) {
    const Registros r = produccionDe(maquina);
    double hechas = 0;
    for (auto it = r.crbegin(); it != r.crend(); ++it) {
        hechas += (*it)->piezas;
        if (it->get() == registro) break;
    }
    return double(maquina.usoPiezas) - hechas;
}

double entregadoDeMaterial(const Maquina& maquina, const QString& codigo) { return entregadoDe(salidasDe(maquina), &codigo); }
double entregadoAMaquina(const Maquina& maquina) { return entregadoDe(salidasDe(maquina), nullptr); }

double consumidoDeMaterialEn(const Maquina& maquina, const QString& codigo) {
    return consumidoDeMaterial(produccionDe(maquina), codigo);
}

// Goes below zero when more was used than delivered: 100 lb delivered and 120 used give -20.
double restanteDeMaterialEn(const Maquina& maquina, const QString& codigo) {
    return entregadoDeMaterial(maquina, codigo) - consumidoDeMaterialEn(maquina, codigo);
}

// Indexes the whole material list for one machine; queries over several machines build one index
// and call materialDe directly.
std::shared_ptr<MaterialDravont> materialDeMaquina(const Maquina& maquina) {
    return materialDe(maquina, salidasDe(maquina), IndiceMateriales());
}

namespace {

// The stock-outs and shift records of each machine's current order, from one pass over each list.
// Records are looked up by their order number alone (one string hash each); the few machines on
// that order are then told apart by name. `alSalir` sees every stock-out whose order one of the
// machines runs, in list order.
struct DeSusOrdenes {
    // Both lists run parallel to the machines passed in: entry i belongs to machine i, and is
    // empty when it has nothing.
    QList<Registros> registros;
    QList<Salidas> salidas;
};

template <typename F> DeSusOrdenes deSusOrdenes(const QList<std::shared_ptr<Maquina>>& maquinas, F alSalir) {
    // Holds a list of positions because several machines may run the same order at once.
    QHash<QString, QList<qsizetype>> porOrden; // usoOrden -> positions in `maquinas`
    for (qsizetype i = 0; i < maquinas.size(); ++i)
        porOrden[maquinas.at(i)->usoOrden].append(i);
    DeSusOrdenes r{QList<Registros>(maquinas.size()), QList<Salidas>(maquinas.size())};
    if (maquinas.isEmpty()) return r;
    // A handful of orders are told apart by comparing the texts (cheaper than hashing each).
    const QList<QString> ordenes = porOrden.size() <= 8 ? porOrden.keys() : QList<QString>();
    // deOrden returns references, so the "no machine" answer needs an object that outlives the
    // call. porOrden must not be modified from here on for the same reason.
    const QList<qsizetype> ninguna;
    const auto deOrden = [&](const QString& orden) -> const QList<qsizetype>& {
        if (ordenes.isEmpty()) {
            auto it = porOrden.constFind(orden);
            return it == porOrden.constEnd() ? ninguna : *it;
        }
        for (const QString& o : ordenes)
            if (o == orden) return *porOrden.constFind(o);
        return ninguna;
    };
    for (const auto& p : produccion)
        for (qsizetype i : deOrden(p->orden))
            if (maquinas.at(i)->nombre == p->maquina) r.registros[i].append(p);
    for (const auto& m : movimientos) {
        if (m->tipo != kSalida) continue;
        const QList<qsizetype>& suyas = deOrden(m->orden);
        if (suyas.isEmpty()) continue;
        // Called once per stock-out, before the machine is checked, so one sent to another machine
        // on the same order is seen too.
        alSalir(*m);
        for (qsizetype i : suyas)
            if (salidaA(*m, *maquinas.at(i))) r.salidas[i].append(m.get());
    }
    return r;
}

// The machines in use and what their orders got: the ones that received the material for their
// current order, with the pounds still at each.
struct EnUso {
    QList<std::shared_ptr<Maquina>> maquinas;
    DeSusOrdenes de;
};
// A machine in use with no order stays in. No callback work is needed here, only the grouped
// records.
EnUso enUsoAhora() {
    EnUso r;
    for (const auto& m : listaMaquinas)
        if (m->enUso) r.maquinas.append(m);
    r.de = deSusOrdenes(r.maquinas, [](const Movimiento&) {});
    return r;
}

// Being listed depends on what was delivered, not on what is left: 100 lb delivered and 100 used
// still lists the machine, with 0. A machine that was delivered none of this code is left out even
// if it has consumption.
QList<MaterialEnMaquina> enMaquinasDe(const EnUso& u, const QString& codigo) {
    QList<MaterialEnMaquina> r;
    for (qsizetype i = 0; i < u.maquinas.size(); ++i) {
        const double entregado = entregadoDe(u.de.salidas.at(i), &codigo);
        if (entregado > 0)
            r.append(MaterialEnMaquina{u.maquinas.at(i),
                                       entregado - consumidoDeMaterial(u.de.registros.at(i), codigo)});
    }
    return r;
}

} // namespace

QList<std::shared_ptr<Maquina>> maquinasConMaterial(const MaterialDravont& material) {
    QList<std::shared_ptr<Maquina>> r;
    for (const MaterialEnMaquina& e : enMaquinasDe(enUsoAhora(), material.codigo))
        r.append(e.maquina);
    return r;
}

double totalEnMaquinas(const MaterialDravont& material) {
    double s = 0;
    for (const MaterialEnMaquina& e : enMaquinasDe(enUsoAhora(), material.codigo))
        s += e.restante;
    return s;
}

// Both halves are worked out from one grouping `u`, so the lists are scanned once and the figures
// agree with each other.
MaterialEnPlanta materialEnPlanta(const MaterialDravont& material) {
    const EnUso u = enUsoAhora();
    MaterialEnPlanta r;
    r.enMaquinas = enMaquinasDe(u, material.codigo);
    for (const MaterialEnMaquina& e : std::as_const(r.enMaquinas))
        r.totalEnMaquinas += e.restante;
    if (u.maquinas.isEmpty()) return r;
    const IndiceMateriales ix;
    for (qsizetype i = 0; i < u.maquinas.size(); ++i) {
        const std::shared_ptr<MaterialDravont> mat = materialDe(*u.maquinas.at(i), u.de.salidas.at(i), ix);
        // Compared by code, not by object, so another record with the same code counts as this
        // material. The delivered and used pounds that follow cover all the materials of the
        // order, not just this one.
        if (mat && mat->codigo == material.codigo)
            r.usandolo.append(UsoAhora{u.maquinas.at(i), entregadoDe(u.de.salidas.at(i), nullptr),
                                       consumidoDe(u.de.registros.at(i))});
    }
    return r;
}

// For each machine, works out the pounds its order still needs and lists it when the stock plus
// what is at the machine is at most a fifth of that. Machines without a known material or
// requirement are skipped.
QList<PendienteReposicion> materialesPorReponer() {
    // One pass over each list for every machine at once (this runs on every change of the store);
    // the rules are the same functions the single-machine queries use.
    QList<std::shared_ptr<Maquina>> maquinas;
    for (const auto& maq : listaMaquinas)
        if (maq->enUso && !maq->usoOrden.isEmpty() && !maq->usoMaterial.isEmpty()) maquinas.append(maq);
    if (maquinas.isEmpty()) return {};
    using Clave = std::pair<QString, QString>;
    QHash<Clave, double> requiere; // (code, order): the newest stock-out's ordenRequiere
    DeSusOrdenes de = deSusOrdenes(maquinas, [&](const Movimiento& m) {
        // The first stock-out seen for a code and order wins, so a later one in the list, being
        // older, does not replace it.
        if (m.ordenRequiere && !requiere.contains({m.codigo, m.orden}))
            requiere.insert({m.codigo, m.orden}, *m.ordenRequiere);
    });
    QList<Registros>& registros = de.registros;
    const QList<Salidas>& salidas = de.salidas;
    const IndiceMateriales ix;

    QList<PendienteReposicion> r;
    for (qsizetype i = 0; i < maquinas.size(); ++i) {
        const Maquina& maq = *maquinas.at(i);
        Registros& suyos = registros[i];
        masNuevoPrimero(suyos);
        const std::shared_ptr<MaterialDravont> mat = materialDe(maq, salidas.at(i), ix);
        if (!mat) continue;
        double requerido = maq.usoRequerido;
        // The machine's own figure has priority; the stock-out's is used only when that is not
        // above zero. If neither exists, the default keeps the unusable value and the next check
        // skips the machine.
        if (!(requerido > 0)) requerido = requiere.value({mat->codigo, maq.usoOrden}, requerido);
        if (!(requerido > 0)) continue;
        double falta;
        // Without a piece target there is no progress to measure, and dividing by it would fail,
        // so the pounds used are subtracted instead.
        if (maq.usoPiezas <= 0) {
            falta = requerido - consumidoDe(suyos);
        } else {
            // With 500 lb required and 600 of 1000 pieces made, progress is 0.6 and 200 lb are
            // still needed. The clamp keeps overproduction from giving a negative need.
            const double avance = std::clamp(piezasDe(suyos) / double(maq.usoPiezas), 0.0, 1.0);
            falta = requerido * (1 - avance);
        }
        // The small margin drops orders that are finished but for rounding.
        if (!(falta > 0.001)) continue;
        // A machine that used more than it was delivered counts as holding none, so the excess
        // does not reduce the stock added next.
        const double enMaquina = std::max(0.0, entregadoDe(salidas.at(i), &mat->codigo) - consumidoDeMaterial(suyos, mat->codigo));
        const double disponible = mat->cantidad + enMaquina;
        // For a need of 200 lb the limit is 40: 40 available is listed, 41 is not.
        if (disponible > 0.2 * falta) continue;
        r.append(PendienteReposicion{mat, maquinas.at(i), disponible, falta});
    }
    return r;
}

// Takes the order's records from every machine, unlike produccionDe, which also requires the
// machine's name.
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

// When the order is listed, the total is for the whole order; otherwise it is this machine's own
// target.
double totalOrdenDeMaquina(const Maquina& maquina) {
    const std::shared_ptr<OrdenProduccion> o = ordenPorNumero(maquina.usoOrden);
    return o ? double(o->cantidadPiezas) : double(maquina.usoPiezas);
}

// Must choose its case by the same look-up as totalOrdenDeMaquina, so that their difference never
// sets a whole order's total against one machine's pieces.
double hechasOrdenDeMaquina(const Maquina& maquina) {
    const std::shared_ptr<OrdenProduccion> o = ordenPorNumero(maquina.usoOrden);
    return o ? piezasDeOrden(*o) : piezasProducidas(maquina);
}

// For an order of 5000 with 3000 pieces made on one machine and 500 on another, each of them gets
// 1500. Negative once more than the total is made.
double restantesOrdenDeMaquina(const Maquina& maquina) {
    return totalOrdenDeMaquina(maquina) - hechasOrdenDeMaquina(maquina);
}

std::shared_ptr<OrdenProduccion> ordenRunningDe(const Maquina& maquina) {
    // Otherwise a machine without an order could match a running order stored without a number.
    if (maquina.usoOrden.isEmpty()) return nullptr;
    for (const auto& o : listaOrdenes)
        if (o->estado == u"Running" && o->maquina == maquina.nombre && o->numeroOrden == maquina.usoOrden) return o;
    return nullptr;
}

// The number is compared trimmed and without case, so "ab-1 " finds a machine on "AB-1"; the names
// come back as stored. An empty `excluir` leaves no machine out.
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
    QHash<ClaveCorrida, qsizetype> lugar;
    QList<Registros> grupos;
    for (const auto& p : registros) {
        const ClaveCorrida clave{p->maquina.vista(), p->orden.vista(), p->moldeCodigo.vista()};
        auto it = lugar.constFind(clave);
        if (it == lugar.constEnd()) {
            it = lugar.insert(clave, grupos.size());
            grupos.append(Registros());
        }
        grupos[*it].append(p);
    }
    QList<CorridaHistorial> corridas;
    corridas.reserve(grupos.size());
    for (Registros& g : grupos) {
        // Oldest first, so that the first and last records give the run's start and end. A group
        // is created only to receive a record, so neither is missing.
        std::stable_sort(g.begin(), g.end(), [](const auto& a, const auto& b) { return a->fechaHora < b->fechaHora; });
        const RegistroProduccion& primero = *g.first();
        CorridaHistorial c;
        c.maquina = primero.maquina;
        c.orden = primero.orden;
        c.moldeCodigo = primero.moldeCodigo;
        // The material is not part of the key: a run that changed material shows only the code of
        // its oldest record.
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
    // Runs that end at the same time stay in the order in which their first record was met.
    std::stable_sort(corridas.begin(), corridas.end(), [](const auto& a, const auto& b) { return a.fin > b.fin; });
    return corridas;
}

// Takes the machine's records of every order by exact name; no sorting is needed beforehand, since
// the grouping sorts each run itself.
QList<CorridaHistorial> historialDeMaquina(const QString& nombre) {
    Registros r;
    for (const auto& p : produccion)
        if (p->maquina == nombre) r.append(p);
    return _agruparCorridas(r);
}
