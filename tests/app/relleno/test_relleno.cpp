// Refilling a long time-ordered list from the changed ids of successive snapshots: whatever the
// sequence of changes, the list holds exactly the stored documents in order, records of ids
// still there stay the same objects, and records made here but never placed by a refill leave.
#ifndef Q_MOC_RUN // moc stumbles over the standard library these pull in
#include <cloud/relleno.h>
#include <docstore/value.h>
#endif

#include <QRandomGenerator>
#include <QTest>
#ifndef Q_MOC_RUN
#include <atomic>
#include <map>
#endif

using docstore::DocumentSnapshot;
using docstore::Map;
using docstore::Value;

namespace {

struct Ev {
    qint64 t = 0;
    QString texto;
    QString id; // the document id, kept in the record as production records keep theirs
    ListaFotos fotos = nuevaListaFotos();
};

std::atomic<int> decodificados{0}; // documents decoded into records so far

void decodificarEv(Ev& e, const QString& id, const Map& d) {
    ++decodificados;
    e.t = d.value(QStringLiteral("t")).toInt();
    e.texto = d.value(QStringLiteral("texto")).toString();
    e.id = id;
}

// Records whose id the store generates (their own fields do not give it)...
const relleno::Reglas<Ev>& reglasGeneradas() {
    static const relleno::Reglas<Ev> r{[](const Ev&) { return QString(); }, decodificarEv, nullptr, {}, {},
                                       [](const Ev& e) { return FechaHora::desdeMicros(e.t); }};
    return r;
}
// ...and records that know their document id, which screens may insert themselves.
const relleno::Reglas<Ev>& reglasConId() {
    static const relleno::Reglas<Ev> r{[](const Ev& e) { return e.id; }, decodificarEv, nullptr, {}, {},
                                       [](const Ev& e) { return FechaHora::desdeMicros(e.t); }};
    return r;
}

// ...and records kept in an order of their own fields: newest first, equal instants by id.
const relleno::Reglas<Ev>& reglasOrdenadas() {
    static const relleno::Reglas<Ev> r{[](const Ev& e) { return e.id; }, decodificarEv,
                                       [](const Ev& a, const Ev& b) { return a.t != b.t ? a.t > b.t : a.id < b.id; },
                                       {}, {}};
    return r;
}

// ...and records kept in the store's order, named by their own key (the document id), with
// photos carried under it. Counts the keys asked for, which a whole refill asks of every record.
int naturalesPedidos = 0;
const relleno::Reglas<Ev>& reglasPorClave() {
    static const relleno::Reglas<Ev> r{[](const Ev& e) {
                                           ++naturalesPedidos;
                                           return e.id;
                                       },
                                       decodificarEv, nullptr, [](const Ev& e) { return e.id; },
                                       [](Ev& e) -> ListaFotos& { return e.fotos; }};
    return r;
}

// The stored collection: id -> (instant, text).
using Almacen = std::map<QString, std::pair<qint64, QString>>;

QList<DocumentSnapshot> docsDe(const Almacen& a) {
    QList<DocumentSnapshot> docs;
    for (const auto& [id, v] : a) {
        Map m;
        m.insert(QStringLiteral("t"), Value(v.first));
        m.insert(QStringLiteral("texto"), Value(v.second));
        // A revision that changes with the content, as the store's does.
        docs.append({id, m, true, 1 + qint64(qHash(v.second) ^ size_t(v.first)) % 1000000007});
    }
    return docs;
}

// A store with its revisions, which grow with every write.
struct ConRevisiones {
    Almacen almacen;
    std::map<QString, qint64> revs;
    qint64 ultima = 0;
    void poner(const QString& id, qint64 t, const QString& texto) {
        almacen[id] = {t, texto};
        revs[id] = ++ultima;
    }
    QList<DocumentSnapshot> docs() const {
        QList<DocumentSnapshot> d = docsDe(almacen);
        for (auto& doc : d) doc.rev = revs.at(doc.id);
        return d;
    }
};

struct Lista {
    QList<std::shared_ptr<Ev>> l;
    relleno::Indice<Ev> idx;
    Almacen almacen;
    const relleno::Reglas<Ev>* reglas = &reglasGeneradas();

    void primera() { relleno::rellenarTodo(l, idx, docsDe(almacen), nullptr, *reglas, false); }
    void cambios(const QStringList& ids) { relleno::rellenarCambios(l, idx, docsDe(almacen), ids, *reglas); }

    // Ordered newest first and the same documents as the store holds, each once.
    void comprobar() const {
        QCOMPARE(l.size(), qsizetype(almacen.size()));
        for (qsizetype i = 1; i < l.size(); ++i) QVERIFY2(l.at(i - 1)->t >= l.at(i)->t, "out of order");
        std::map<QString, std::pair<qint64, QString>> vistos;
        for (const auto& r : l) {
            const QString id = idx.idDe(r, reglas->natural(*r));
            QVERIFY2(!id.isEmpty(), "a record without its document id");
            QVERIFY2(!vistos.count(id), qPrintable(QStringLiteral("the id %1 twice").arg(id)));
            vistos[id] = {r->t, r->texto};
        }
        QVERIFY(vistos == almacen);
    }
    std::shared_ptr<Ev> de(const QString& id) const { return idx.registroDe(id); }
};

// Each step: ids written (instant, or -1 to delete).
using Pasos = QList<QList<std::pair<QString, qint64>>>;

// The index as two plain tables (record -> id and natural key, id -> record, revision and
// placing), to check the index's own layout against.
class DosTablas {
public:
    QString idDe(const std::shared_ptr<Ev>& r, const QString& natural) const {
        auto it = m_.constFind(r.get());
        return it != m_.constEnd() && !it->registro.expired() && it->natural == natural ? it->id : natural;
    }
    bool conocido(const Ev* r) const {
        auto it = m_.constFind(r);
        return it != m_.constEnd() && !it->registro.expired();
    }
    bool renombrado(const Ev* r, const QString& natural) const { return conocido(r) && m_.value(r).natural != natural; }
    std::shared_ptr<Ev> registroDe(const QString& id) const { return m_porId.value(id).registro.lock(); }
    QString idColocado(const Ev* r) const { return m_.value(r).id; }
    qint64 revisionDe(const QString& id) const {
        auto p = m_porId.constFind(id);
        return p == m_porId.constEnd() || p->registro.expired() ? -1 : p->rev;
    }
    bool colocadoDespues(const QString& id, qint64 marca) const {
        auto p = m_porId.constFind(id);
        return p != m_porId.constEnd() && !p->registro.expired() && p->vez > marca;
    }
    qsizetype cuantosIds() const { return m_porId.size(); }
    bool vacio() const { return m_.isEmpty() && m_porId.isEmpty(); }
    QStringList ids() const { return m_porId.keys(); }
    qint64 marca() const { return m_veces; }
    void anotar(const std::shared_ptr<Ev>& r, const QString& id, const QString& natural, qint64 rev) {
        auto it = m_.find(r.get());
        if (it != m_.end() && it->id != id) olvidarId(it->id, r.get());
        m_.insert(r.get(), {id, natural, r});
        m_porId.insert(id, {r, rev, ++m_veces});
    }
    void quitar(const Ev* r) {
        auto it = m_.find(r);
        if (it == m_.end()) return;
        olvidarId(it->id, r);
        m_.erase(it);
    }
    void olvidar(const QString& id) {
        auto p = m_porId.find(id);
        if (p != m_porId.end() && p->registro.expired()) m_porId.erase(p);
    }
    void podar() {
        for (auto it = m_.begin(); it != m_.end();) it = it->registro.expired() ? m_.erase(it) : ++it;
    }
    void vaciar() {
        m_.clear();
        m_porId.clear();
    }

private:
    void olvidarId(const QString& id, const Ev* r) {
        auto p = m_porId.find(id);
        if (p != m_porId.end() && p->registro.lock().get() == r) m_porId.erase(p);
    }
    struct Entrada {
        QString id, natural;
        std::weak_ptr<Ev> registro;
    };
    struct Colocado {
        std::weak_ptr<Ev> registro;
        qint64 rev = 0, vez = 0;
    };
    QHash<const Ev*, Entrada> m_;
    QHash<QString, Colocado> m_porId;
    qint64 m_veces = 0;
};

// Ids of every form the index keeps: short ASCII and Latin-1 (kept in place, up to the longest
// that fits), longer ones and ones beyond Latin-1 (kept as texts).
QString idDeForma(int i) {
    switch (i % 5) {
    case 0: return QStringLiteral("id%1").arg(i);
    case 1: return QStringLiteral("%1").arg(i, 23, 10, QChar(u'x')); // the longest kept in place
    case 2: return QStringLiteral("%1").arg(i, 24, 10, QChar(u'y'));
    case 3: return QStringLiteral("ñandú-ÿ%1").arg(i);
    default: return QStringLiteral("€-%1").arg(i);
    }
}

// Two indexes (or an index and its model) give the same answers: ids held, records by id,
// revisions, placing marks after `marca`, and for each record asked about whether it is known,
// its id and whether it counts as renamed under a few natural keys.
template <typename A, typename B>
void mismasRespuestas(const A& a, const B& b, const QStringList& ids,
                      const std::vector<std::pair<const Ev*, std::weak_ptr<Ev>>>& registros, qint64 marca,
                      const QString& donde) {
    QCOMPARE(a.cuantosIds(), b.cuantosIds());
    QCOMPARE(a.vacio(), b.vacio());
    QStringList x = a.ids(), y = b.ids();
    x.sort();
    y.sort();
    QVERIFY2(x == y, qPrintable(donde));
    for (const QString& id : ids) {
        QVERIFY2(a.registroDe(id) == b.registroDe(id), qPrintable(donde + u' ' + id));
        QCOMPARE(a.revisionDe(id), b.revisionDe(id));
        QCOMPARE(a.colocadoDespues(id, marca), b.colocadoDespues(id, marca));
    }
    for (const auto& [r, w] : registros) {
        QVERIFY2(a.conocido(r) == b.conocido(r), qPrintable(donde));
        QCOMPARE(a.idColocado(r), b.idColocado(r));
        const QStringList naturales{QString(), QStringLiteral("otro1"), b.idColocado(r)};
        for (const QString& natural : naturales) QCOMPARE(a.renombrado(r, natural), b.renombrado(r, natural));
        if (const std::shared_ptr<Ev> vivo = w.lock())
            for (const QString& natural : naturales) QCOMPARE(a.idDe(vivo, natural), b.idDe(vivo, natural));
    }
}

} // namespace

class TestRelleno : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The index answers as two plain tables would through any sequence of placings, removals,
    // records let go of, an id taken over by another record, renames and restarts: records
    // found by address and by id, revisions, placing marks and the ids it holds.
    void indiceComoDosTablas() {
        QRandomGenerator azar(11);
        relleno::Indice<Ev> idx;
        DosTablas modelo;
        std::vector<std::shared_ptr<Ev>> vivos(40);
        std::vector<std::pair<const Ev*, std::weak_ptr<Ev>>> vistos; // every record made (the last 100 asked about)
        auto nuevo = [&](size_t i) {
            vivos[i] = std::make_shared<Ev>();
            vistos.emplace_back(vivos[i].get(), vivos[i]);
        };
        for (size_t i = 0; i < vivos.size(); ++i) nuevo(i);
        QStringList todos;
        for (int n = 0; n < 60; ++n) todos.append(idDeForma(n));
        auto idAlAzar = [&] { return todos.at(azar.bounded(60)); };
        auto naturalAlAzar = [&](const QString& id) {
            const int k = azar.bounded(4);
            return k == 0 ? QString() : k == 1 ? QStringLiteral("otro%1").arg(azar.bounded(3)) : id;
        };
        for (int paso = 0; paso < 5000; ++paso) {
            const int que = azar.bounded(100);
            const size_t i = size_t(azar.bounded(int(vivos.size())));
            if (que < 50) {
                if (!vivos[i]) nuevo(i);
                const QString id = idAlAzar(), natural = naturalAlAzar(id);
                const qint64 rev = azar.bounded(1000);
                idx.anotar(vivos[i], id, natural, rev);
                modelo.anotar(vivos[i], id, natural, rev);
            } else if (que < 65) {
                const Ev* r = vistos.at(vistos.size() - 1 - size_t(azar.bounded(int(std::min<size_t>(100, vistos.size()))))).first;
                idx.quitar(r);
                modelo.quitar(r);
            } else if (que < 80) {
                vivos[i].reset(); // nobody holds it any more
            } else if (que < 90) {
                const QString id = idAlAzar();
                idx.olvidar(id);
                modelo.olvidar(id);
            } else if (que < 95) {
                idx.podar();
                modelo.podar();
            } else if (que < 99) {
                if (!vivos[i]) nuevo(i);
            } else if (azar.bounded(20) == 0) {
                idx.vaciar();
                modelo.vaciar();
                if (azar.bounded(2)) idx.reservar(azar.bounded(200));
            }
            const std::vector<std::pair<const Ev*, std::weak_ptr<Ev>>> ultimos(
                vistos.end() - std::ptrdiff_t(std::min<size_t>(100, vistos.size())), vistos.end());
            mismasRespuestas(idx, modelo, todos, ultimos, std::max<qint64>(0, modelo.marca() - 30),
                             QStringLiteral("step %1").arg(paso));
            if (QTest::currentTestFailed()) return;
        }
    }

    // An index filled at once from a load's records answers as one that placed them one by one,
    // then goes on alike through further placings, removals and prunings: lists large enough to
    // be filled on several threads, ids of every form, natural keys empty, the id or another
    // text, an index emptied before, and repeated ids or records (placed one by one).
    void llenarComoAnotar_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("repetidos");
        QTest::addColumn<bool>("usado");
        QTest::newRow("empty") << 0 << false << false;
        QTest::newRow("small") << 300 << false << false;
        QTest::newRow("on threads") << 40000 << false << false;
        QTest::newRow("on threads, emptied before") << 40000 << false << true;
        QTest::newRow("repeated ids and records") << 2000 << true << false;
    }
    void llenarComoAnotar() {
        QFETCH(int, n);
        QFETCH(bool, repetidos);
        QFETCH(bool, usado);
        QRandomGenerator azar(quint32(n) * 7 + repetidos);
        QList<relleno::Decodificado<Ev>> d;
        std::vector<std::pair<const Ev*, std::weak_ptr<Ev>>> registros;
        QStringList ids;
        for (int i = 0; i < n; ++i) {
            ids.append(idDeForma(i));
            auto r = std::make_shared<Ev>();
            const int k = azar.bounded(4);
            r->id = k == 0 ? QString() : k == 1 ? QStringLiteral("otro%1").arg(azar.bounded(3)) : ids.last();
            d.append({ids.last(), azar.bounded(1000) + 1, r});
            registros.emplace_back(r.get(), r);
        }
        if (repetidos)
            for (int i = 0; i < 20; ++i) {
                const int j = azar.bounded(n);
                if (i % 2) d.append({d.at(j).id, 7, std::make_shared<Ev>()}); // the id again
                else d.append({QStringLiteral("again%1").arg(i), 9, d.at(j).registro}); // the record again
                registros.emplace_back(d.last().registro.get(), d.last().registro);
            }
        ids.append(QStringLiteral("not-there"));
        const auto natural = [](const Ev& e) { return e.id; };
        relleno::Indice<Ev> uno, todos;
        if (usado) { // marks and counts go on from an index used and emptied before
            for (auto* idx : {&uno, &todos}) {
                auto r = std::make_shared<Ev>();
                idx->anotar(r, QStringLiteral("before"), QString(), 1);
                idx->vaciar();
            }
        }
        for (const auto& x : d) uno.anotar(x.registro, x.id, natural(*x.registro), x.rev);
        todos.llenar(d, natural);
        QCOMPARE(todos.marca(), uno.marca());
        QCOMPARE(todos.cambios(), uno.cambios());
        mismasRespuestas(todos, uno, ids, registros, uno.marca() - n / 2, QStringLiteral("filled"));
        if (QTest::currentTestFailed()) return;
        // Going on alike: records let go of, placed again under other ids, taken out, pruned.
        for (int paso = 0; paso < 200 && n > 0; ++paso) {
            const int que = azar.bounded(4);
            const int j = azar.bounded(int(d.size()));
            if (que == 0) {
                d[j].registro.reset();
            } else if (que == 1 && d.at(j).registro) {
                const QString id = ids.at(azar.bounded(int(ids.size())));
                uno.anotar(d.at(j).registro, id, id, 5);
                todos.anotar(d.at(j).registro, id, id, 5);
            } else if (que == 2) {
                uno.quitar(registros.at(size_t(j)).first);
                todos.quitar(registros.at(size_t(j)).first);
            } else {
                uno.podar();
                todos.podar();
            }
        }
        mismasRespuestas(todos, uno, ids, registros, uno.marca() - 100, QStringLiteral("after changes"));
    }

    // Newest first, equal instants in their order as they came: lists long enough to be sorted
    // on several threads give what one stable sort gives, with many instants shared.
    void ordenPorClavesComoEstable_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("instantes");
        QTest::newRow("short") << 100 << 7;
        QTest::newRow("on threads, few instants") << 70001 << 40;
        QTest::newRow("on threads, many") << 140000 << 1000000;
    }
    void ordenPorClavesComoEstable() {
        QFETCH(int, n);
        QFETCH(int, instantes);
        QRandomGenerator azar(static_cast<quint32>(n));
        QList<std::pair<qint64, int>> l;
        std::vector<qint64> claves;
        for (int i = 0; i < n; ++i) {
            l.append({azar.bounded(instantes), i});
            claves.push_back(l.last().first);
        }
        QList<std::pair<qint64, int>> esperado = l;
        std::stable_sort(esperado.begin(), esperado.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        relleno::ordenarPorClaves(l, claves);
        QVERIFY(l == esperado);
    }

    // After each step the list must match the store.
    void cambiosSucesivos_data() {
        QTest::addColumn<Pasos>("pasos");
        QTest::newRow("insert newest, oldest, between") << Pasos{{{"n", 100}}, {{"o", 1}}, {{"m", 50}}};
        QTest::newRow("update moves a record both ways") << Pasos{{{"b", 5}}, {{"b", 95}}, {{"d", 40}}};
        QTest::newRow("delete, delete missing, re-add") << Pasos{{{"c", -1}}, {{"zz", -1}}, {{"c", 30}}};
        QTest::newRow("ties with existing instants") << Pasos{{{"t1", 30}}, {{"t2", 30}, {"a", 30}}};
        QTest::newRow("a batch mixing all") << Pasos{{{"a", -1}, {"b", 70}, {"x", 10}, {"y", 90}, {"e", -1}}};
    }
    void cambiosSucesivos() {
        QFETCH(Pasos, pasos);
        Lista lista;
        lista.almacen = {{"a", {10, "A"}}, {"b", {20, "B"}}, {"c", {30, "C"}}, {"d", {40, "D"}}, {"e", {60, "E"}}};
        lista.primera();
        lista.comprobar();
        for (const auto& paso : pasos) {
            std::map<QString, std::shared_ptr<Ev>> antes;
            for (const auto& [id, v] : lista.almacen) antes[id] = lista.de(id);
            QStringList ids;
            for (const auto& [id, t] : paso) {
                ids << id;
                if (t < 0) lista.almacen.erase(id);
                else lista.almacen[id] = {t, id + QString::number(t)};
            }
            lista.cambios(ids);
            lista.comprobar();
            if (QTest::currentTestFailed()) return;
            for (const auto& [id, r] : antes)
                if (lista.almacen.count(id)) QCOMPARE(lista.de(id).get(), r.get()); // same object kept
        }
    }

    // A record put in the list here (not stored yet) leaves at the next change; one whose fields
    // were changed here out of order does not stop the change from landing.
    void registrosHechosAqui() {
        Lista lista;
        lista.almacen = {{"a", {10, "A"}}, {"b", {20, "B"}}};
        lista.primera();
        auto local = std::make_shared<Ev>(Ev{99, QStringLiteral("local")});
        lista.l.insert(0, local);
        lista.almacen["nuevo"] = {99, "stored"};
        lista.cambios({QStringLiteral("nuevo")});
        lista.comprobar();
        QVERIFY(!lista.l.contains(local));

        lista.de(QStringLiteral("a"))->t = 500; // edited here, not written: the list is out of order
        lista.almacen["a"] = {15, "A2"};
        lista.cambios({QStringLiteral("a")});
        lista.comprobar();
        QCOMPARE(lista.de(QStringLiteral("a"))->texto, QStringLiteral("A2"));
    }

    // A listener's first snapshot right after a full load: only documents at another revision
    // are decoded again; ids gone leave, new ones come.
    void primeraInstantanea() {
        Lista lista;
        lista.almacen = {{"a", {10, "A"}}, {"b", {20, "B"}}, {"c", {30, "C"}}};
        lista.primera();
        lista.de(QStringLiteral("a"))->texto = QStringLiteral("held"); // would be lost if decoded again
        QVERIFY(relleno::distintos(lista.idx, docsDe(lista.almacen)).isEmpty());

        lista.almacen["b"] = {25, "B2"};
        lista.almacen.erase("c");
        lista.almacen["d"] = {5, "D"};
        QStringList ids = relleno::distintos(lista.idx, docsDe(lista.almacen));
        ids.sort();
        QCOMPARE(ids, (QStringList{"b", "c", "d"}));
        lista.cambios(ids);
        QCOMPARE(lista.de(QStringLiteral("a"))->texto, QStringLiteral("held"));
        lista.almacen["a"] = {10, "held"};
        lista.comprobar();
    }

    // A screen inserts its own record for a document that a snapshot has already brought in (a
    // shift record after its verified save): the list keeps one record for the id, the one
    // screens got from it, and the next refill that changes other ids drops the duplicate.
    void registroPropioDeUnIdYaTraido() {
        Lista lista;
        lista.reglas = &reglasConId();
        lista.almacen = {{"a", {10, "A"}}, {"b", {20, "B"}}};
        lista.primera();
        const auto a = lista.de(QStringLiteral("a"));
        lista.l.insert(0, std::make_shared<Ev>(Ev{10, QStringLiteral("A"), QStringLiteral("a")}));
        lista.almacen["c"] = {30, "C"};
        lista.cambios({QStringLiteral("c")});
        lista.comprobar();
        QVERIFY(lista.l.contains(a));
        // Once more, with the duplicate's own id among the changed ones.
        lista.l.append(std::make_shared<Ev>(Ev{10, QStringLiteral("A"), QStringLiteral("a")}));
        lista.almacen["a"] = {12, "A2"};
        lista.cambios({QStringLiteral("a")});
        lista.comprobar();
        QCOMPARE(lista.de(QStringLiteral("a")).get(), a.get());
        // The whole-list refill keeps one as well.
        lista.l.insert(1, std::make_shared<Ev>(Ev{20, QStringLiteral("B"), QStringLiteral("b")}));
        relleno::rellenarTodo(lista.l, lista.idx, docsDe(lista.almacen), nullptr, *lista.reglas, false);
        lista.comprobar();
    }

    // Long random sequences, with many-id changes that take the whole-list merge in between;
    // for records that know their id, screens also insert their own records for stored ids.
    void secuenciasAlAzar_data() {
        QTest::addColumn<bool>("conId");
        QTest::newRow("generated ids") << false;
        QTest::newRow("known ids") << true;
    }
    void secuenciasAlAzar() {
        QFETCH(bool, conId);
        QRandomGenerator azar(7);
        Lista lista;
        if (conId) lista.reglas = &reglasConId();
        for (int i = 0; i < 300; ++i) lista.almacen[QStringLiteral("id%1").arg(i)] = {azar.bounded(50), "x"};
        lista.primera();
        for (int paso = 0; paso < 200; ++paso) {
            if (conId && azar.bounded(2) == 0) {
                // A record of its own for a stored id, anywhere in the list.
                auto it = lista.almacen.begin();
                std::advance(it, azar.bounded(int(lista.almacen.size())));
                auto propio = std::make_shared<Ev>(Ev{it->second.first, it->second.second, it->first});
                lista.l.insert(azar.bounded(int(lista.l.size()) + 1), propio);
            }
            const int n = paso % 25 == 0 ? 100 : 1 + azar.bounded(4);
            QStringList ids;
            for (int k = 0; k < n; ++k) {
                const QString id = QStringLiteral("id%1").arg(azar.bounded(400));
                ids << id;
                if (azar.bounded(4) == 0) lista.almacen.erase(id);
                else lista.almacen[id] = {azar.bounded(50), QString::number(paso)};
            }
            lista.cambios(ids);
            lista.comprobar();
            if (QTest::currentTestFailed()) return;
        }
    }

    // A list in an order of its own fields, refilled from changes against a model: after every
    // step of random adds, changes, removals and records put in here (stored ids or not yet
    // stored), it holds the same objects in the same order as a whole refill of its own, and
    // the record a screen got for an id is the one kept.
    void cambiosContraRellenoEntero() {
        QRandomGenerator azar(11);
        Lista lista;
        lista.reglas = &reglasOrdenadas();
        for (int i = 0; i < 200; ++i) lista.almacen[QStringLiteral("id%1").arg(i)] = {azar.bounded(40), "x"};
        lista.primera();
        for (int paso = 0; paso < 400; ++paso) {
            const int local = azar.bounded(6);
            if (local == 0) { // a record of its own for a stored id
                auto it = lista.almacen.begin();
                std::advance(it, azar.bounded(int(lista.almacen.size())));
                lista.l.insert(azar.bounded(int(lista.l.size()) + 1),
                               std::make_shared<Ev>(Ev{it->second.first, it->second.second, it->first}));
            } else if (local == 1) { // made here, not stored yet
                lista.l.prepend(std::make_shared<Ev>(Ev{99, QStringLiteral("local"), QStringLiteral("nuevo%1").arg(paso)}));
            }
            std::map<QString, std::shared_ptr<Ev>> antes;
            for (const auto& [id, v] : lista.almacen) antes[id] = lista.de(id);
            const int n = paso % 50 == 0 ? 80 : 1 + azar.bounded(3);
            QStringList ids;
            for (int k = 0; k < n; ++k) {
                const QString id = QStringLiteral("id%1").arg(azar.bounded(260));
                ids << id;
                if (azar.bounded(4) == 0) lista.almacen.erase(id);
                else lista.almacen[id] = {azar.bounded(40), QString::number(paso)};
            }
            lista.cambios(ids);
            lista.comprobar();
            if (QTest::currentTestFailed()) return;

            Lista entera;
            entera.reglas = lista.reglas;
            entera.almacen = lista.almacen;
            entera.primera();
            QStringList esperado, obtenido;
            for (const auto& r : entera.l) esperado << r->id;
            for (const auto& r : lista.l) obtenido << r->id;
            QCOMPARE(obtenido, esperado);
            for (const auto& [id, r] : antes)
                if (r && lista.almacen.count(id)) QCOMPARE(lista.de(id).get(), r.get());
        }
    }

    // A list in the store's order refilled in place against the same list refilled whole, after
    // the same random steps: stored adds, changes and removals, a screen's photos on a record,
    // a record put in or taken out by a screen, a rename made here and then stored. Both give
    // the same records in the same order with the same photos; held records stay the same
    // objects; a single change asks for the keys of a few records, not of the whole list.
    void porIdContraRellenoEntero() {
        QRandomGenerator azar(5);
        Lista lista, entera;
        lista.reglas = entera.reglas = &reglasPorClave();
        for (int i = 0; i < 300; ++i) lista.almacen[QStringLiteral("id%1").arg(i, 3, 10, QChar(u'0'))] = {0, "x"};
        entera.almacen = lista.almacen;
        lista.primera();
        entera.primera();
        int enSuSitio = 0;
        for (int paso = 0; paso < 500; ++paso) {
            auto alAzar = [&] {
                auto it = lista.almacen.begin();
                std::advance(it, azar.bounded(int(lista.almacen.size())));
                return it->first;
            };
            QStringList ids;
            const int local = azar.bounded(12);
            if (local == 0) { // photos taken here, on the record both lists hold for an id
                const QString id = alAzar();
                for (Lista* l : {&lista, &entera}) l->de(id)->fotos = std::make_shared<QList<QByteArray>>(
                                                        QList<QByteArray>{QByteArray::number(paso)});
            } else if (local == 1) { // a screen puts in a record it has not stored yet
                const QString id = QStringLiteral("nuevo%1").arg(paso);
                for (Lista* l : {&lista, &entera})
                    l->l.append(std::make_shared<Ev>(Ev{0, QStringLiteral("local"), id}));
                if (azar.bounded(2)) {
                    lista.almacen[id] = {0, "stored"};
                    ids << id;
                }
            } else if (local == 2) { // a screen takes a record out
                const QString id = alAzar();
                for (Lista* l : {&lista, &entera}) l->l.removeOne(l->de(id));
            } else if (local == 3) { // renamed here, then both documents written
                const QString id = alAzar(), otro = id + QStringLiteral("r");
                for (Lista* l : {&lista, &entera}) l->de(id)->id = otro;
                lista.almacen[otro] = lista.almacen[id];
                lista.almacen.erase(id);
                ids << id << otro;
            }
            const int n = paso % 60 == 0 ? 90 : 1 + azar.bounded(3);
            for (int k = 0; k < n; ++k) {
                const QString id = QStringLiteral("id%1").arg(azar.bounded(360), 3, 10, QChar(u'0'));
                ids << id;
                if (azar.bounded(4) == 0) lista.almacen.erase(id);
                else lista.almacen[id] = {0, QString::number(paso)};
            }
            entera.almacen = lista.almacen;
            std::map<QString, std::shared_ptr<Ev>> antes;
            for (const auto& [id, v] : lista.almacen) antes[id] = lista.de(id);
            naturalesPedidos = 0;
            relleno::rellenarPorId(lista.l, lista.idx, docsDe(lista.almacen), ids, *lista.reglas, true);
            if (local > 3 && n == 1 && naturalesPedidos <= 4) ++enSuSitio;
            relleno::rellenarTodo(entera.l, entera.idx, docsDe(entera.almacen), &ids, *entera.reglas, true);

            QCOMPARE(lista.l.size(), entera.l.size());
            for (qsizetype i = 0; i < lista.l.size(); ++i) {
                const Ev &a = *lista.l.at(i), &b = *entera.l.at(i);
                QCOMPARE(a.id, b.id);
                QCOMPARE(a.texto, b.texto);
                QCOMPARE(*a.fotos, *b.fotos);
            }
            QCOMPARE(lista.l.size(), qsizetype(lista.almacen.size()));
            for (const auto& [id, r] : antes) // (a record renamed here belongs to its new id)
                if (r && r->id == id && lista.almacen.count(id)) QCOMPARE(lista.de(id).get(), r.get());
        }
        QVERIFY2(enSuSitio > 100, qPrintable(QString::number(enSuSitio))); // single changes were made in place
    }

    // A full load made aside, or put into a loaded list by slices, while a listener's snapshot
    // and a screen change the list: the load's older read does not undo what the snapshot
    // brought (a changed document, a new one), the record a screen got from the snapshot
    // stays, a record a screen put in without storing it leaves, a document deleted before the
    // read leaves. Either way the list is what a whole refill of the store gives, and each
    // record is the one the index places under its id.
    void cargaConCambiosEnMedio_data() {
        QTest::addColumn<bool>("porClave");
        QTest::addColumn<bool>("enMedio");
        QTest::addColumn<bool>("cargada"); // loaded before, and a document deleted before the read
        QTest::addColumn<bool>("tramos");  // put in by slices
        QTest::addColumn<bool>("nuevos");  // with cargada: documents stored since, which the list does not hold
        QTest::newRow("time-ordered, changes in between") << false << true << false << false << false;
        QTest::newRow("store order, over a loaded list") << true << true << true << false << false;
        QTest::newRow("time-ordered, over a loaded list") << false << true << true << false << false;
        QTest::newRow("time-ordered, nothing in between") << false << false << false << false << false;
        QTest::newRow("slices, store order, changes between") << true << true << true << true << false;
        QTest::newRow("slices, time-ordered, changes between") << false << true << true << true << false;
        QTest::newRow("slices, store order, nothing between") << true << false << true << true << false;
        QTest::newRow("slices, time-ordered, nothing between") << false << false << true << true << false;
        QTest::newRow("slices, store order, documents added") << true << false << true << true << true;
        QTest::newRow("slices, time-ordered, documents added") << false << false << true << true << true;
        QTest::newRow("time-ordered, documents added") << false << false << true << false << true;
    }
    void cargaConCambiosEnMedio() {
        QFETCH(bool, porClave);
        QFETCH(bool, enMedio);
        QFETCH(bool, cargada);
        QFETCH(bool, tramos);
        QFETCH(bool, nuevos);
        const relleno::Reglas<Ev>& reglas = porClave ? reglasPorClave() : reglasOrdenadas();
        ConRevisiones st;
        Almacen& almacen = st.almacen;
        auto poner = [&](const QString& id, qint64 t, const QString& texto) { st.poner(id, t, texto); };
        auto docs = [&] { return st.docs(); };
        for (int i = 0; i < 100; ++i) poner(QStringLiteral("id%1").arg(i, 3, 10, QChar(u'0')), i % 7, "x");
        QList<std::shared_ptr<Ev>> lista;
        relleno::Indice<Ev> idx;
        if (cargada) {
            relleno::rellenarTodo(lista, idx, docs(), nullptr, reglas, false);
            almacen.erase(QStringLiteral("id009"));
            if (nuevos)
                for (const char* id : {"a-first", "id0505", "zz-last"}) poner(QString::fromLatin1(id), 2, "added");
        }
        const qint64 desde = idx.marca(); // the read
        relleno::Colocada<Ev> aparte = relleno::colocarAparte(relleno::decodificarTodos(docs(), reglas), reglas);
        std::shared_ptr<Ev> traido;
        auto cambiar = [&] { // a listener's snapshot, then a screen's record not stored yet
            poner(QStringLiteral("id005"), 3, "changed");
            poner(QStringLiteral("nuevo"), 4, "new");
            const QStringList ids{QStringLiteral("id005"), QStringLiteral("nuevo")};
            if (porClave) relleno::rellenarPorId(lista, idx, docs(), ids, reglas, true);
            else relleno::rellenarCambios(lista, idx, docs(), ids, reglas);
            traido = idx.registroDe(QStringLiteral("id005"));
            lista.prepend(std::make_shared<Ev>(Ev{9, QStringLiteral("local"), QStringLiteral("sinGuardar")}));
        };
        if (!tramos) {
            if (enMedio) cambiar();
            relleno::ponerColocada(lista, idx, aparte, reglas, desde);
        } else {
            // Slices of a few records, the changes after the second; until the last step the
            // list keeps its members.
            const QList<std::shared_ptr<Ev>> vista = lista;
            relleno::Colocador<Ev> colocador(lista, idx, aparte, reglas, desde);
            int tramo = 0;
            while (!colocador.tramo(7)) {
                if (++tramo == 2 && enMedio) cambiar();
                if (tramo == 3) // a screen going through the list does not end the slices
                    for ([[maybe_unused]] auto& r : lista) {
                    }
                if (!traido) QVERIFY(std::as_const(lista) == vista);
            }
            QVERIFY(enMedio ? tramo == 2 : tramo > 5); // a change in between ends the slices
            colocador.terminar();
        }
        QVERIFY(!enMedio || traido);

        QList<std::shared_ptr<Ev>> entera;
        relleno::Indice<Ev> idxEntera;
        relleno::rellenarTodo(entera, idxEntera, docs(), nullptr, reglas, false);
        QStringList esperado, obtenido;
        for (const auto& r : entera) esperado << r->id + u'=' + r->texto;
        for (const auto& r : lista) obtenido << r->id + u'=' + r->texto;
        QCOMPARE(obtenido, esperado);
        if (traido) QCOMPARE(idx.registroDe(QStringLiteral("id005")).get(), traido.get());
        if (cargada) QVERIFY(!idx.registroDe(QStringLiteral("id009"))); // deleted: no longer placed, though still held
        for (const auto& r : lista) QCOMPARE(idx.registroDe(r->id).get(), r.get());
    }

    // A load over the loaded list: records placed from the read's revision of their document
    // stay as they are (a change made here since, on its way to the store, is kept); those of
    // documents changed since take the read's fields; both stay the same objects.
    void cargaSobreLoYaColocado_data() {
        QTest::addColumn<bool>("porClave");
        QTest::addColumn<bool>("tramos");
        QTest::newRow("store order, by slices") << true << true;
        QTest::newRow("time-ordered, by slices") << false << true;
        QTest::newRow("store order, at once") << true << false;
        QTest::newRow("time-ordered, at once") << false << false;
    }
    void cargaSobreLoYaColocado() {
        QFETCH(bool, porClave);
        QFETCH(bool, tramos);
        const relleno::Reglas<Ev>& reglas = porClave ? reglasPorClave() : reglasOrdenadas();
        ConRevisiones st;
        auto poner = [&](const QString& id, qint64 t, const QString& texto) { st.poner(id, t, texto); };
        auto docs = [&] { return st.docs(); };
        const std::map<QString, qint64>& revs = st.revs;
        const QString igual = QStringLiteral("id010"), cambiado = QStringLiteral("id020");
        for (int i = 0; i < 60; ++i) poner(QStringLiteral("id%1").arg(i, 3, 10, QChar(u'0')), i % 5, "x");
        QList<std::shared_ptr<Ev>> lista;
        relleno::Indice<Ev> idx;
        relleno::rellenarTodo(lista, idx, docs(), nullptr, reglas, false);
        const std::shared_ptr<Ev> a = idx.registroDe(igual), b = idx.registroDe(cambiado);
        a->texto = QStringLiteral("edited here");
        poner(cambiado, b->t, "stored elsewhere"); // not delivered to this list
        relleno::Colocada<Ev> aparte = relleno::colocarAparte(relleno::decodificarTodos(docs(), reglas), reglas);
        if (tramos) {
            relleno::Colocador<Ev> colocador(lista, idx, aparte, reglas, idx.marca());
            while (!colocador.tramo(7)) {
            }
            colocador.terminar();
        } else {
            relleno::ponerColocada(lista, idx, aparte, reglas, idx.marca());
        }
        QCOMPARE(lista.size(), 60);
        QCOMPARE(idx.registroDe(igual).get(), a.get());
        QCOMPARE(a->texto, QStringLiteral("edited here"));
        QCOMPARE(idx.registroDe(cambiado).get(), b.get());
        QCOMPARE(b->texto, QStringLiteral("stored elsewhere"));
        QCOMPARE(idx.revisionDe(cambiado), revs.at(cambiado));
        for (const auto& r : lista) QCOMPARE(idx.registroDe(r->id).get(), r.get());
    }

    // A load into a held list decodes only the documents that list does not hold at the read's
    // revision, and places exactly what a load decoding every document places, whatever the
    // listeners and screens change between taking what is held, the read and the placing (held
    // records gone or changed in the store, renamed here, taken out, new ones put in): the same
    // records in the same order, the same objects kept.
    void cargaSobreLoTenido_data() {
        QTest::addColumn<int>("reglasDe"); // 0 ids the store makes, 1 ids in the record, 2 store order by key
        QTest::addColumn<bool>("tramos");
        for (int r = 0; r < 3; ++r)
            for (bool t : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("rules %1%2").arg(r).arg(t ? ", by slices" : ", at once")))
                    << r << t;
    }
    void cargaSobreLoTenido() {
        QFETCH(int, reglasDe);
        QFETCH(bool, tramos);
        const relleno::Reglas<Ev>& reglas =
            reglasDe == 0 ? reglasGeneradas() : reglasDe == 1 ? reglasConId() : reglasPorClave();
        struct Mundo {
            QList<std::shared_ptr<Ev>> l;
            relleno::Indice<Ev> idx;
        };
        int sinCambiosEnMedio = 0;
        for (int ronda = 0; ronda < 120; ++ronda) {
            QRandomGenerator azar(quint32(ronda * 31 + reglasDe * 7 + tramos));
            ConRevisiones st;
            auto idAlAzar = [&] { return QStringLiteral("id%1").arg(azar.bounded(240), 3, 10, QChar(u'0')); };
            for (int i = 0; i < 200; ++i) st.poner(idAlAzar(), azar.bounded(40), QStringLiteral("x"));
            Mundo con, sin; // the load that leaves what is held undecoded, and the one that decodes all
            for (Mundo* m : {&con, &sin}) relleno::rellenarTodo(m->l, m->idx, st.docs(), nullptr, reglas, false);
            // Changes not delivered to the lists: the load's read brings them.
            const int callados = azar.bounded(12);
            for (int k = 0; k < callados; ++k) {
                if (azar.bounded(3) == 0) st.almacen.erase(idAlAzar());
                else st.poner(idAlAzar(), azar.bounded(40), QStringLiteral("elsewhere %1").arg(k));
            }
            QStringList cambiados; // ids stored elsewhere since the lists were loaded
            for (const auto& d : st.docs())
                if (con.idx.revisionDe(d.id) != d.rev) cambiados << d.id;
            // Delivered changes and a screen's own, the same in both worlds.
            const bool enMedio = azar.bounded(3) != 0;
            auto cambiar = [&](int cuantos) {
                QStringList ids;
                for (int k = 0; k < cuantos; ++k) {
                    const QString id = idAlAzar();
                    ids << id;
                    if (azar.bounded(3) == 0) st.almacen.erase(id);
                    else st.poner(id, azar.bounded(40), QStringLiteral("delivered %1").arg(k));
                }
                const int pantalla = azar.bounded(4);
                const qsizetype en = con.l.isEmpty() ? 0 : azar.bounded(int(con.l.size()));
                for (Mundo* m : {&con, &sin}) {
                    if (reglasDe == 2) relleno::rellenarPorId(m->l, m->idx, st.docs(), ids, reglas, true);
                    else relleno::rellenarCambios(m->l, m->idx, st.docs(), ids, reglas);
                    if (pantalla == 0 && en < m->l.size()) m->l.removeAt(en); // a screen takes a record out
                    if (pantalla == 1) m->l.prepend(std::make_shared<Ev>(Ev{99, QStringLiteral("local"), QStringLiteral("id999")}));
                    if (pantalla == 2 && en < m->l.size()) m->l.at(en)->id += u'r'; // renamed here, not stored yet
                }
            };
            std::vector<relleno::Tenido> tenidos;
            for (qsizetype k = 0; k < con.idx.entradas();) {
                k = con.idx.tenidos(tenidos, k, 64, reglas.instante);
                if (enMedio && azar.bounded(4) == 0) cambiar(1 + azar.bounded(3)); // between the slices
            }
            if (enMedio) cambiar(azar.bounded(4));
            const qint64 desdeCon = con.idx.marca(), desdeSin = sin.idx.marca();
            const auto leida = std::make_shared<const QList<DocumentSnapshot>>(st.docs());
            decodificados = 0;
            relleno::Colocada<Ev> aparteCon = relleno::colocarSobre(leida, std::move(tenidos), reglas);
            const int decodificadosCon = decodificados;
            relleno::Colocada<Ev> aparteSin = relleno::colocarAparte(relleno::decodificarTodos(*leida, reglas), reglas);
            if (!enMedio) {
                QCOMPARE(decodificadosCon, int(cambiados.size()));
                ++sinCambiosEnMedio;
            }
            const bool despues = enMedio && azar.bounded(2);
            const int cuantosDespues = despues ? 1 + azar.bounded(3) : 0;
            const quint32 semilla = azar.generate();
            std::map<QString, Ev*> antesCon, antesSin; // the held records, by id
            for (const auto& r : std::as_const(con.l)) antesCon[r->id] = r.get();
            for (const auto& r : std::as_const(sin.l)) antesSin[r->id] = r.get();
            auto poner = [&](Mundo& m, relleno::Colocada<Ev>& c, qint64 desde) {
                if (!tramos) {
                    relleno::ponerColocada(m.l, m.idx, c, reglas, desde);
                    return;
                }
                relleno::Colocador<Ev> colocador(m.l, m.idx, c, reglas, desde);
                while (!colocador.tramo(16)) {
                }
                colocador.terminar();
            };
            if (despues) { // delivered while the read was decoded: the same in both worlds
                QRandomGenerator otro(semilla);
                std::swap(azar, otro);
                cambiar(cuantosDespues);
                std::swap(azar, otro);
            }
            poner(con, aparteCon, desdeCon);
            poner(sin, aparteSin, desdeSin);
            QCOMPARE(con.l.size(), sin.l.size());
            for (qsizetype i = 0; i < con.l.size(); ++i) {
                const Ev &a = *con.l.at(i), &b = *sin.l.at(i);
                QCOMPARE(a.id, b.id);
                QCOMPARE(a.t, b.t);
                QCOMPARE(a.texto, b.texto);
                // A held record stays the same object in both worlds, or in neither.
                QCOMPARE(antesCon.count(a.id) && antesCon.at(a.id) == &a, antesSin.count(b.id) && antesSin.at(b.id) == &b);
                // Placed under its id in both worlds, or in neither (a screen's record not stored
                // yet may stay until the last step of a load by slices).
                QCOMPARE(con.idx.registroDe(a.id).get() == &a, sin.idx.registroDe(b.id).get() == &b);
            }
        }
        QVERIFY(sinCambiosEnMedio > 20);
    }

    // A load by slices overtaken by the sync starting over (lists and index emptied) puts
    // nothing in: its read belongs to what was there before.
    void cargaTrasEmpezarDeNuevo() {
        Lista lista;
        lista.reglas = &reglasOrdenadas();
        for (int i = 0; i < 50; ++i) lista.almacen[QStringLiteral("id%1").arg(i)] = {i, "x"};
        lista.primera();
        relleno::Colocada<Ev> aparte =
            relleno::colocarAparte(relleno::decodificarTodos(docsDe(lista.almacen), *lista.reglas), *lista.reglas);
        relleno::Colocador<Ev> colocador(lista.l, lista.idx, aparte, *lista.reglas, lista.idx.marca());
        QVERIFY(!colocador.tramo(5));
        lista.l.clear();
        lista.idx.vaciar();
        while (!colocador.tramo(5)) {
        }
        colocador.terminar();
        QVERIFY(lista.l.isEmpty());
        QVERIFY(lista.idx.vacio());
    }
};

QTEST_GUILESS_MAIN(TestRelleno)
#include "test_relleno.moc"
