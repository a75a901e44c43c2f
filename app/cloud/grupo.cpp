#include "grupo.h"

#include "nube.h"

namespace nube {

namespace {
Grupo* grupoAbierto = nullptr;
} // namespace

Grupo::Grupo(QString aviso)
    : m_aviso(std::move(aviso)), m_anterior(grupoAbierto) {
    grupoAbierto = this;
}

Grupo* Grupo::abierto() { return grupoAbierto; }

docstore::WriteBatch* Grupo::lote(const Destino& d) {
    if (!m_lote) {
        m_store = d.store;
        m_lote.emplace(m_store->batch());
    }
    return m_store == d.store ? &*m_lote : nullptr;
}

void Grupo::exigir(const QString& nombre, const QString& id, const QStringList& claves) {
    const std::optional<Destino> d = destino(nombre);
    if (!d || id.isEmpty()) return;
    // A document never read gives nothing to hold the batch to.
    const std::optional<docstore::Map> visto = leido(d->coleccion, id);
    if (!visto) return;
    docstore::Map esperado;
    for (const QString& c : claves) {
        const docstore::Value* v = visto->find(c);
        esperado.insert(c, v ? *v : docstore::Value());
    }
    if (docstore::WriteBatch* l = lote(*d)) l->check(d->doc(id), esperado);
}

void Grupo::exigirCorrida(const QString& maquina) {
    exigir(QStringLiteral("maquinas"), Nube::_idSeguro(maquina), {QStringLiteral("enUso"), QStringLiteral("usoOrden")});
}

void Grupo::anadirRegistro(const QString& nombre, const Destino& d, const EscrituraRegistro& e) {
    docstore::WriteBatch* l = lote(d);
    if (!l) return;
    nube::anadirRegistro(*l, e);
    if (!m_ids.contains(nombre)) m_orden.append(nombre);
    m_ids[nombre].append(e.ref.id());
    m_escribe = true;
}

void Grupo::anadirNuevo(const QString& nombre, const Destino& d, const docstore::Map& doc) {
    docstore::WriteBatch* l = lote(d);
    if (!l) return;
    const QString id = docstore::Store::newId();
    l->set(d.doc(id), doc);
    if (!m_ids.contains(nombre)) m_orden.append(nombre);
    m_ids[nombre].append(id);
    m_escribe = true;
}

void Grupo::anadirBorrado(const QString& nombre, const Destino& d, const QString& id) {
    docstore::WriteBatch* l = lote(d);
    if (!l) return;
    l->remove(d.doc(id));
    if (!m_ids.contains(nombre)) m_orden.append(nombre);
    m_ids[nombre].append(id);
    m_escribe = true;
}

Grupo::~Grupo() {
    grupoAbierto = m_anterior;
    if (!m_lote || !m_escribe) return;
    const docstore::WriteHandle enviado = m_lote->commit();
    for (const QString& nombre : std::as_const(m_orden)) vigilar(enviado, nombre, m_ids.value(nombre), m_aviso);
}

} // namespace nube
