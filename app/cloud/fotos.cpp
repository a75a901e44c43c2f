#include "almacen.h"
#include "lectura.h"
#include "nube.h"
#include "sync.h"

#include <model/listas.h>

#include <QMap>

using docstore::DocumentSnapshot;
using docstore::Map;
using docstore::Value;

QList<std::pair<QString, Nube::FotoPendiente>> Nube::_fotosPendientes;

namespace {

const int kRanuras = 3;
const qsizetype kMaxBase64 = 950000;

QString idFoto(const QString& tipo, const QString& codigo, int ranura) {
    return tipo + u'_' + Nube::_idSeguro(codigo) + u'_' + QString::number(ranura);
}

// Positions of the photos the store will not hold: too long as base64, or past the third slot.
QList<int> noGuardables(const QList<QByteArray>& fotos) {
    QList<int> fuera;
    for (int i = 0; i < fotos.size(); ++i)
        if (i >= kRanuras || ((fotos.at(i).size() + 2) / 3) * 4 > kMaxBase64) fuera.append(i);
    return fuera;
}

void encolar(const QString& tipo, const QString& codigo, const QList<QByteArray>& fotos) {
    const QString clave = tipo + u'_' + codigo;
    for (auto& [k, e] : Nube::_fotosPendientes) {
        if (k == clave) { // the latest change of an item wins, in its first place
            e = Nube::FotoPendiente{codigo, fotos, tipo};
            return;
        }
    }
    Nube::_fotosPendientes.append({clave, Nube::FotoPendiente{codigo, fotos, tipo}});
}

// Every record of the kind, by its photo key.
template <typename F>
void porCadaRegistro(const QString& tipo, F f) {
    if (tipo == u"mat")
        for (const auto& m : materiales) f(m->codigo, m->fotos);
    else if (tipo == u"mol")
        for (const auto& m : listaMoldes) f(m->codigo, m->fotos);
    else if (tipo == u"maq")
        for (const auto& m : listaMaquinas) f(m->nombre, m->fotos);
}

} // namespace

QList<int> Nube::sincronizarFotos(const QString& tipo, const QString& codigo, const QList<QByteArray>& fotos) {
    const QList<int> fuera = noGuardables(fotos);
    if (!nubeLista || _idSeguro(codigo).isEmpty()) return fuera;
    if (!fotosRecibidas) {
        encolar(tipo, codigo, fotos);
        return fuera;
    }
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("fotos"));
    if (!d) return fuera;
    for (int ranura = 0; ranura < kRanuras; ++ranura) {
        const docstore::DocumentRef ref = d->doc(idFoto(tipo, codigo, ranura));
        if (ranura < fotos.size() && !fuera.contains(ranura)) {
            const Map doc{{QStringLiteral("tipo"), tipo},
                          {QStringLiteral("codigo"), codigo},
                          {QStringLiteral("indice"), Value(ranura)},
                          {QStringLiteral("datos"), QString::fromLatin1(fotos.at(ranura).toBase64())}};
            _ignorar(d->store->set(ref, doc));
        } else {
            // No photo here, or one too large to store: the slot's earlier photo must not come back.
            _ignorar(d->store->remove(ref));
        }
    }
    return fuera;
}

void Nube::borrarFotosDe(const QString& tipo, const QString& codigo) {
    if (!nubeLista || _idSeguro(codigo).isEmpty()) return;
    if (!fotosRecibidas) {
        encolar(tipo, codigo, {});
        return;
    }
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("fotos"));
    if (!d) return;
    for (int ranura = 0; ranura < kRanuras; ++ranura) _ignorar(d->store->remove(d->doc(idFoto(tipo, codigo, ranura))));
}

void Nube::_adjuntarFotos(const QList<DocumentSnapshot>& docs) {
    QHash<QString, QMap<qint64, QByteArray>> grupos;
    for (const DocumentSnapshot& d : docs) {
        // Every key by the text rule of stored texts: a code stored as a number still attaches.
        const lectura::Doc doc(d.data);
        const QString datos = doc.texto(QStringLiteral("datos"));
        if (datos.isEmpty()) continue;
        const QString grupo = doc.texto(QStringLiteral("tipo")) + u'_' + doc.texto(QStringLiteral("codigo"));
        QMap<qint64, QByteArray>& imagenes = grupos[grupo];
        const auto bytes = QByteArray::fromBase64Encoding(datos.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes) continue; // unreadable: adds no image
        imagenes.insert(doc.entero(QStringLiteral("indice")), *bytes);
    }
    // The photo documents are the whole truth now: an item without any has no photos.
    porCadaRegistro(QStringLiteral("mat"), [&](const QString& clave, ListaFotos& fotos) {
        auto g = grupos.constFind(QStringLiteral("mat_") + clave);
        fotos = std::make_shared<QList<QByteArray>>(g == grupos.constEnd() ? QList<QByteArray>() : g->values());
    });
    porCadaRegistro(QStringLiteral("mol"), [&](const QString& clave, ListaFotos& fotos) {
        auto g = grupos.constFind(QStringLiteral("mol_") + clave);
        fotos = std::make_shared<QList<QByteArray>>(g == grupos.constEnd() ? QList<QByteArray>() : g->values());
    });
    porCadaRegistro(QStringLiteral("maq"), [&](const QString& clave, ListaFotos& fotos) {
        auto g = grupos.constFind(QStringLiteral("maq_") + clave);
        fotos = std::make_shared<QList<QByteArray>>(g == grupos.constEnd() ? QList<QByteArray>() : g->values());
    });
}

void Nube::_aplicarFotosLocal(const QString& tipo, const QString& codigo, const QList<QByteArray>& fotos) {
    porCadaRegistro(tipo, [&](const QString& clave, ListaFotos& lista) {
        if (clave == codigo) lista = std::make_shared<QList<QByteArray>>(fotos);
    });
}

void Nube::_recibirFotos(const QList<DocumentSnapshot>& docs) {
    _adjuntarFotos(docs);
    if (fotosRecibidas) return;
    fotosRecibidas = true;
    // Changes made here before the photos arrived win over what the store held.
    const auto cola = std::move(_fotosPendientes);
    _fotosPendientes.clear();
    for (const auto& [clave, e] : cola) {
        _aplicarFotosLocal(e.tipo, e.codigo, e.fotos);
        sincronizarFotos(e.tipo, e.codigo, e.fotos);
    }
}

QCoro::Task<> Nube::_cargarFotosEnFondo() {
    if (fotosRecibidas || cargandoFotos) co_return;
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("fotos"));
    if (!d) co_return;
    cargandoFotos = true;
    QCoro::Task<docstore::QueryResult> lectura = d->store->get(docstore::Query(d->coleccion));
    const docstore::QueryResult r = co_await std::move(lectura);
    // Another company meanwhile (the sync started over): these photos and this end are not its.
    if (Nube::col(QStringLiteral("fotos")) != d->coleccion) co_return;
    if (!r.error && !fotosRecibidas) _recibirFotos(r.docs);
    if (!r.error && alCambiar) {
        const std::function<void()> f = alCambiar;
        try {
            f();
        } catch (...) {
        }
    }
    cargandoFotos = false;
}
