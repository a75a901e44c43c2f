/*
 * Gathers the writes of one action, and the conditions they depend on, in a single store batch
 * that is made on first use and committed by the destructor. Constructing a group makes it the
 * open one, and destroying it brings back the one open before, so groups nest like a stack and
 * must end in the reverse order of their making.
 */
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

docstore::WriteBatch& Grupo::lote(const Destino& d) {
    // The first destination's store makes the batch and later calls reuse it without looking at
    // theirs, so one group has to keep to one store.
    if (!m_lote) m_lote.emplace(d.store->batch());
    return *m_lote;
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
    lote(*d).check(d->doc(id), esperado);
}

void Grupo::exigirCorrida(const QString& maquina) {
    exigir(QStringLiteral("maquinas"), Nube::_idSeguro(maquina), {QStringLiteral("enUso"), QStringLiteral("usoOrden")});
}

void Grupo::anotar(const QString& nombre, const QString& id) {
    // Set by writes, not by exigir: a group that gathered nothing but conditions is dropped
    // unsent.
    m_escribe = true;
    for (auto& [n, ids] : m_registros)
        if (n == nombre) {
            ids.append(id);
            return;
        }
    m_registros.append({nombre, {id}});
}

void Grupo::anadirRegistro(const QString& nombre, const Destino& d, const EscrituraRegistro& e) {
    nube::anadirRegistro(lote(d), e);
    anotar(nombre, e.ref.id());
}

void Grupo::anadirNuevo(const QString& nombre, const Destino& d, const docstore::Map& doc) {
    const QString id = docstore::Store::newId();
    lote(d).set(d.doc(id), doc);
    anotar(nombre, id);
}

void Grupo::anadirBorrado(const QString& nombre, const Destino& d, const QString& id) {
    lote(d).remove(d.doc(id));
    anotar(nombre, id);
}

Grupo::~Grupo() {
    grupoAbierto = m_anterior;
    if (!m_lote || !m_escribe) return;
    vigilar(m_lote->commit(), m_registros, m_aviso);
}

} // namespace nube
