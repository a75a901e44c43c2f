// Decoding on the full load's path, per collection: the stored JSON text (UTF-8, as the engine
// hands it over) to a document, then the document to its record; for the long lists also the
// text straight to its record (read in place, no document made); and the date-time texts alone.
// The stages alternate round by round; each figure is the median (and range) of the rounds, per
// document, in CPU time of the decoding thread.
//
//   bench_model [--rondas N] [--escala F]
#include <cloud/lectura.h>
#include <cloud/nube.h>

#include <model/fechahora.h>

#include <docstore/json.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

using docstore::Map;
using docstore::Value;

namespace {

// A collection's documents as stored, and how one of them becomes its record.
struct Coleccion {
    const char* nombre;
    // One text per document, made once and read again in every round.
    std::vector<QByteArray> json;
    std::function<double(const Map&)> decodificar; // a figure of the record, so nothing is left out
    // Left empty for materiales and maquinas, so callers must test it before the call; an empty
    // std::function throws when called.
    std::function<double(const lectura::Doc&)> directo = {}; // the same figure, read from the text
};

// Local midnight, so the instants depend on the time zone of the machine that runs the bench.
const qint64 kInicio = FechaHora::local(2024, 1, 1).micros;

// A year of instants, one per document, with milliseconds and some microseconds.
FechaHora instante(int i, int n) {
    // The year is split evenly in whole microseconds: 60,000 documents lie 525,600,000 apart,
    // which is 8.76 minutes. The last term adds 0 to 1,500 microseconds, so i = 4 lands on a full
    // millisecond and i = 1 does not. The lower bound of 1 guards the division.
    return FechaHora::desdeMicros(kInicio + qint64(i) * (365LL * 86400000000LL / std::max(n, 1)) + (i % 7) * 250);
}

QString num(const char* prefijo, int i) { return QString::fromLatin1(prefijo) + QString::number(i); }

// aMapa runs once per index, in ascending order, before this returns. Callers rely on both: their
// lambdas draw from a shared random generator and capture locals by reference.
template <typename F>
std::vector<QByteArray> documentos(int n, F aMapa) {
    std::vector<QByteArray> v;
    v.reserve(size_t(n));
    for (int i = 0; i < n; ++i) v.push_back(docstore::encodeJson(aMapa(i)).toUtf8());
    return v;
}

// Builds each record type, turns it into a map with Nube's own writer and keeps the encoded text,
// so the readers are timed on the fields that writer produces. The seed is fixed, so the same
// scale gives the same draws on each run. One generator serves all the blocks: an added draw, or a
// changed order of blocks, shifts the values of the collections after it.
std::vector<Coleccion> plant(double escala) {
    // Truncates but never goes below one document: at scale 0.001 the 200 machines would give 0
    // and become 1.
    auto n = [&](int base) { return std::max(1, int(base * escala)); };
    QRandomGenerator rng(7);
    std::vector<Coleccion> c;
    {
        const int k = n(2000);
        c.push_back({"materiales", documentos(k, [&](int i) {
                         MaterialDravont m;
                         m.codigo = num("MAT-", i);
                         // The remainders make texts repeat, here 40 names, 7 grades and 300 lots,
                         // which gives the sharing count at the end of main something to find.
                         m.nombre = num("Polipropileno ", i % 40);
                         m.grado = num("H", i % 7);
                         m.lote = num("L", i % 300);
                         m.proveedor = QStringLiteral("Resinas del Norte");
                         // The added half keeps the quantity fractional, from 0.5 to 2999.5.
                         m.cantidad = rng.bounded(3000) + 0.5;
                         m.stockMinimo = 100;
                         m.fecha = QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QChar(u'0'));
                         m.creadoPor = QStringLiteral("admin");
                         return Nube::_matMap(m);
                     }),
                     [](const Map& d) { return Nube::_matDe(d).cantidad; }});
    }
    {
        const int k = n(60000);
        c.push_back({"movimientos", documentos(k, [&](int i) {
                         Movimiento m;
                         // One draw links material, machine and order, so the same 200 groups of
                         // texts recur over the whole list.
                         const int maq = int(rng.bounded(200));
                         m.fechaHora = instante(i, k);
                         m.codigo = num("MAT-", maq);
                         m.material = num("Polipropileno H", maq % 40);
                         m.tipo = i % 4 == 0 ? QStringLiteral("IN") : QStringLiteral("OUT");
                         m.cantidad = 25;
                         m.usuario = num("almacen", i % 12);
                         m.maquinaId = num("M-", maq);
                         m.maquina = m.maquinaId;
                         m.orden = num("N-", maq);
                         // Only every third movement sets it. As i is then a multiple of 3, the
                         // values are 300, 303 and 306.
                         if (i % 3 == 0) m.ordenRequiere = 300.0 + i % 9;
                         m.maquinaModelo = QStringLiteral("Victory 200");
                         m.maquinaCapacidad = 200;
                         return Nube::_movMap(m);
                     }),
                     [](const Map& d) { return Nube::_movDe(d).cantidad; },
                     [](const lectura::Doc& d) { return Nube::_movDeDoc(d).cantidad; }});
    }
    {
        const int k = n(30000);
        c.push_back({"produccion", documentos(k, [&](int i) {
                         RegistroProduccion r;
                         const int maq = int(rng.bounded(200));
                         r.fechaHora = instante(i, k);
                         r.maquina = num("M-", maq);
                         r.orden = num("N-", maq);
                         r.moldeCodigo = num("MO-", maq);
                         r.materialCodigo = num("MAT-", maq);
                         r.piezas = 40;
                         r.scrap = 1;
                         r.consumidoLb = 3.25;
                         r.turno = QStringLiteral("1st");
                         r.usuario = num("operador", i % 30);
                         r.registradoEn = instante(i, k);
                         return Nube::_prodMap(r);
                     }),
                     [](const Map& d) { return Nube::_prodDe(d, QString()).consumidoLb; },
                     [](const lectura::Doc& d) { return Nube::_prodDeDoc(d, QString()).consumidoLb; }});
    }
    {
        const int k = n(20000);
        c.push_back({"eventosOperador", documentos(k, [&](int i) {
                         EventoOperador e;
                         e.maquina = num("M-", i % 200);
                         e.operador = num("usuario", i % 50);
                         e.evento = QStringLiteral("registro");
                         e.fechaHora = instante(i, k);
                         e.hechoPor = e.operador;
                         // The remainder depends on the instant down to the microsecond, yet stays
                         // between 0 and 6, so the running sum remains small.
                         return Nube::_eventoMap(e);
                     }),
                     [](const Map& d) { return double(Nube::_eventoDe(d).fechaHora.micros % 7); },
                     [](const lectura::Doc& d) { return double(Nube::_eventoDeDoc(d).fechaHora.micros % 7); }});
    }
    {
        const int k = n(4000);
        c.push_back({"ordenes", documentos(k, [&](int i) {
                         OrdenProduccion o;
                         o.numeroOrden = num("N-", i);
                         o.cliente = QStringLiteral("Autopartes del Bajio");
                         o.parteNumero = num("P-", i % 500);
                         o.cantidadPiezas = 10000;
                         o.estado = i % 10 == 0 ? QStringLiteral("Running") : QStringLiteral("Completed");
                         o.maquina = num("M-", i % 200);
                         // This field holds text, unlike the FechaHora fields of the other
                         // records, so the instant is written out here.
                         o.fechaCreacion = escribirIso(instante(i, k));
                         return Nube::_ordenMap(o);
                     }),
                     [](const Map& d) { return double(Nube::_ordenDe(QString(), d).cantidadPiezas); },
                     [](const lectura::Doc& d) { return double(Nube::_ordenDeDoc(QString(), d).cantidadPiezas); }});
    }
    {
        const int k = n(1000);
        c.push_back({"edicionesProduccion", documentos(k, [&](int i) {
                         EdicionTurno e;
                         e.maquina = num("M-", i % 200);
                         e.editadoEn = instante(i, k);
                         e.antes.piezas = 40;
                         // Differs from the 40 before the edit, so a reader that mixed up the two
                         // halves would return another figure.
                         e.despues.piezas = 38;
                         return Nube::_edicionMap(e);
                     }),
                     [](const Map& d) { return Nube::_edicionDe(d).despues.piezas; },
                     [](const lectura::Doc& d) { return Nube::_edicionDeDoc(d).despues.piezas; }});
    }
    {
        const int k = n(200);
        c.push_back({"maquinas", documentos(k, [&](int i) {
                         Maquina m;
                         m.nombre = num("M-", i);
                         m.enUso = i % 5 != 0;
                         m.usoOrden = num("N-", i);
                         m.usoMaterialCodigo = num("MAT-", i);
                         m.usoMaterial = QStringLiteral("Polipropileno");
                         m.usoMoldeCodigo = num("MO-", i);
                         m.usoPiezas = 10000;
                         m.usoRequerido = 2000;
                         m.usoDesde = escribirIso(instante(i, k));
                         return Nube::_maqMap(m);
                     }),
                     [](const Map& d) { return double(Nube::_maqDe(d).usoPiezas); }});
    }
    return c;
}

// The date-time texts of the documents.
std::vector<QString> fechas(const std::vector<Coleccion>& cols) {
    // Texts are chosen by content, not by field name: each top-level string that leerIso accepts
    // is kept, repeats included. Nested maps are not entered. Since only accepted texts get in,
    // main can dereference leerIso's result without a test.
    std::vector<QString> v;
    for (const Coleccion& c : cols)
        for (const QByteArray& j : c.json) {
            const Map m = *docstore::decodeJson(QByteArrayView(j));
            for (const auto& [k, x] : m)
                if (x.isString() && leerIso(x.toString())) v.push_back(x.toString());
        }
    return v;
}

// CPU time of this thread: the time another process takes on a shared machine is left out.
struct Reloj {
    // Only the calling thread is counted, so decoding has to stay on the thread that reads the
    // clock; work handed to another thread would vanish from the figures.
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    }
};
double ns(double desde, size_t n) { return (Reloj::now() - desde) / double(std::max<size_t>(n, 1)); }

struct Figura {
    std::vector<double> v;
    // Sorts the samples in place and needs at least one. The median is the element at size / 2:
    // the fifth of 9 rounds, and the upper of the two middle ones when the count is even.
    void imprimir(const char* que, const char* nombre, size_t n) {
        std::sort(v.begin(), v.end());
        std::printf("  %-20s %-19s %8zu docs  %9.1f ns/doc  (%.1f-%.1f)\n", nombre, que, n, v[v.size() / 2], v.front(),
                    v.back());
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // An option that is absent or has no value after it gives the default. Text that is not a
    // number reads as 0, which the lower bounds turn into one round or one document per
    // collection.
    auto opcion = [&](const char* nombre, double defecto) {
        const int i = args.indexOf(QString::fromLatin1(nombre));
        return i > 0 && i + 1 < args.size() ? args.at(i + 1).toDouble() : defecto;
    };
    const int rondas = std::max(1, int(opcion("--rondas", 9)));
    std::vector<Coleccion> cols = plant(opcion("--escala", 1));
    const std::vector<QString> textos = fechas(cols);

    // These run parallel to cols: index c means the same collection in all of them.
    std::vector<Figura> json(cols.size()), registro(cols.size()), directo(cols.size());
    Figura iso;
    double control = 0;
    std::vector<Map> mapas;
    for (int r = 0; r < rondas; ++r) {
        for (size_t c = 0; c < cols.size(); ++c) {
            mapas.clear();
            // Room is reserved before the clock starts, so growing the vector is not charged to
            // the decoding.
            mapas.reserve(cols[c].json.size());
            auto t = Reloj::now();
            for (const QByteArray& j : cols[c].json) mapas.push_back(*docstore::decodeJson(QByteArrayView(j)));
            json[c].v.push_back(ns(t, mapas.size()));
            t = Reloj::now();
            for (const Map& m : mapas) control += cols[c].decodificar(m);
            // The count is saved because clear() empties the vector before the division, and the
            // clear has to happen inside the timed stretch.
            const size_t hechos = mapas.size();
            mapas.clear(); // the load lets go of its documents too
            registro[c].v.push_back(ns(t, hechos));
            if (!cols[c].directo) continue;
            t = Reloj::now();
            // A text that fails to parse adds nothing to control but still counts in the divisor.
            // The figure is subtracted here and was added in the map stage, so the two cancel when
            // both readers agree.
            for (const QByteArray& j : cols[c].json)
                if (const std::optional<docstore::JsonObject> o = docstore::JsonObject::parse(j))
                    control -= cols[c].directo(lectura::Doc(*o));
            directo[c].v.push_back(ns(t, cols[c].json.size()));
        }
        const auto t = Reloj::now();
        // Adding the result to control keeps the call from being dropped as unused work.
        for (const QString& s : textos) control += double(leerIso(s)->micros % 3);
        iso.v.push_back(ns(t, textos.size()));
    }
    std::printf("decoding, per document: median (range) of %d rounds\n", rondas);
    for (size_t c = 0; c < cols.size(); ++c) {
        json[c].imprimir("JSON -> Map", cols[c].nombre, cols[c].json.size());
        registro[c].imprimir("Map -> record, free", cols[c].nombre, cols[c].json.size());
        if (!directo[c].v.empty()) directo[c].imprimir("JSON -> record", cols[c].nombre, cols[c].json.size());
    }
    iso.imprimir("leerIso", "date-time texts", textos.size());
    // How well the reader shares repeated texts: of the texts documents hold, how many distinct
    // values there are and how many copies are made of them (one per value when all is shared).
    std::printf("texts of the documents, as the reader makes them (one thread):\n");
    for (const Coleccion& c : cols) {
        QSet<QString> valores;
        QSet<const void*> copias;
        qsizetype textos = 0, bytesCopias = 0;
        std::vector<Map> leidos;
        // All the maps stay alive until the count is done. Copies are told apart by buffer
        // address, and a freed buffer could be handed out again and pass for a shared one.
        leidos.reserve(c.json.size());
        for (const QByteArray& j : c.json) leidos.push_back(*docstore::decodeJson(QByteArrayView(j)));
        for (const Map& m : leidos)
            for (const auto& [k, v] : m) {
                // Empty texts are skipped, so they count neither as values nor as copies.
                if (!v.isString() || v.toString().isEmpty()) continue;
                const QString t = v.toString();
                ++textos;
                valores.insert(t);
                if (!copias.contains(t.constData())) {
                    copias.insert(t.constData());
                    // Each distinct buffer counts a fixed 24 bytes plus two per UTF-16 unit, so a
                    // text of 6 characters adds 36.
                    bytesCopias += 24 + 2 * t.size();
                }
            }
        // Three texts M-1, M-1 and M-2 are 2 values; they show 2 copies when the reader shares the
        // repeated one and 3 when it does not.
        std::printf("  %-20s %8lld texts  %8lld values  %8lld copies  %7.1f MB in copies\n", c.nombre,
                    qlonglong(textos), qlonglong(valores.size()), qlonglong(copias.size()), double(bytesCopias) / 1e6);
    }
    // What remains after the cancelling comes from materiales, maquinas and the date-time texts.
    // It grows with the rounds, so compare it only between runs with the same options.
    std::printf("(check %.0f)\n", control);
    return 0;
}
