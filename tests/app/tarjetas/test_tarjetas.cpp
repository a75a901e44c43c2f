/*
 * Checks the low-stock rule, the material search, the summary figures, the by-machine groups and
 * the material card, first as functions over lists built in memory and then through the widgets
 * that show them. QTest runs init before each test or data row, which restarts the shared
 * environment and sets the language to English, and cleanup after it, which destroys the window
 * before ending the environment. Two randomised tests run an incremental calculation beside the
 * one worked out whole and compare them after each step. The widget tests fill the global lists or
 * store documents, then click inside rectangles reported by the view or the delegate.
 */
#include <app/login/entorno.h>

#include <materials/busquedamateriales.h>
#include <materials/pestanaresumen.h>
#include <materials/pormaquina.h>
#include <materials/resumen.h>
#include <materials/tarjetamaterial.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/tema.h>
#include <top/inventario.h>
#include <top/muestra.h>
#include <top/pestanas.h>

#include <model/formato.h>
#include <model/reloj.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

using prueba::Entorno;

namespace {

// Decodes the literal as UTF-8, so accented test texts such as the location in the search rows
// arrive as the right characters whatever the platform's local encoding.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The code stays unset, so tests that search by code or store the material fill it in themselves.
// The object is shared: a field written through one pointer is seen through any list that holds
// the same pointer.
std::shared_ptr<MaterialDravont> mat(double cantidad, double minimo, const char* nombre = "PP") {
    auto m = std::make_shared<MaterialDravont>();
    m->nombre = S(nombre);
    m->cantidad = cantidad;
    m->stockMinimo = minimo;
    return m;
}

// "IN 5 @2024-03-05 00:00" style: kind, quantity and local stamp.
std::shared_ptr<Movimiento> mov(const char* tipo, double cantidad, FechaHora cuando,
                                const char* maquina = "") {
    // The material name is fixed, which is why the by-machine tab test expects RESINA as the text
    // of a stock-out row.
    auto m = std::make_shared<Movimiento>();
    m->tipo = S(tipo);
    m->cantidad = cantidad;
    m->fechaHora = cuando;
    m->maquina = S(maquina);
    m->material = S("RESINA");
    return m;
}

// Writes groups as text so that one comparison covers names, order, quantities and totals:
// quantities 3 and 4 under M1 give "[M1]3+4=7". The brackets make a trailing blank in a name
// visible. The figure after the equals sign is the group's own total, not a sum made here, so a
// wrong total shows up.
QString describir(const QList<GrupoMaquina>& grupos) {
    QStringList r;
    for (const GrupoMaquina& g : grupos) {
        QStringList cantidades;
        for (const auto& mv : g.movimientos)
            cantidades << fmtNum(mv->cantidad);
        r << QLatin1Char('[') + g.nombre + QLatin1Char(']') + cantidades.join(QLatin1Char('+')) +
                 QLatin1Char('=') + fmtNum(g.total);
    }
    return r.join(QLatin1Char(' '));
}

// Encodes a small plain image in memory, giving the cards and machines a real JPG to decode
// without a file on disk. The buffer writes straight into b, so b holds the encoded bytes when it
// is returned.
QByteArray fotoRoja() {
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return b;
}

// Keeps a picture of the widget for a person to look at. The results of mkpath and save are not
// checked, so a failed write does not fail the test. DRAVONT_ARTIFACTS must be a string literal
// set by the build, since it is joined to "/" at compile time.
void guardar(QWidget* w, const char* nombre) {
    QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
    w->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/") + S(nombre) + QStringLiteral(".png"));
}

} // namespace

using Materiales = QList<std::shared_ptr<MaterialDravont>>;
using Movimientos = QList<std::shared_ptr<Movimiento>>;
// QTest keeps the values of data rows by meta-type, so a type used in addColumn and QFETCH has to
// be known to that system.
Q_DECLARE_METATYPE(FechaHora)
Q_DECLARE_METATYPE(Movimiento)

class TestTarjetas : public QObject {
    Q_OBJECT

    Entorno m_e;
    // Owns the window and, through its central widget, what is shown in it. The raw pointers the
    // tests keep to tabs and screens are good only until this is reset or replaced.
    std::unique_ptr<QMainWindow> m_ventana;

    // Shows the main screen for a user with the given role. MyApp is built and shown before
    // navegador() is asked to replace its screens. The result is null when the window never gets
    // exposed, so the caller has to check it before use.
    PantallaInventario* abrir(const QString& rol) {
        m_ventana = std::make_unique<QMainWindow>();
        m_ventana->setCentralWidget(new MyApp);
        m_ventana->resize(900, 700);
        m_ventana->show();
        if (!QTest::qWaitForWindowExposed(m_ventana.get())) return nullptr;
        auto u = prueba::cuenta(S("ana"), rol);
        auto* p = new PantallaInventario(u);
        navegador()->replaceAll(p);
        return p;
    }
    // A window holding only the widget, for the tabs.
    void mostrar(QWidget* w) {
        // Replacing the pointer destroys the window before it, with the widgets that window owned.
        // The new window takes ownership of w.
        m_ventana = std::make_unique<QMainWindow>();
        m_ventana->setCentralWidget(w);
        m_ventana->resize(700, 640);
        m_ventana->show();
        // A failed QVERIFY returns from this helper only: the test is marked as failed, but the
        // caller carries on with its next line.
        QVERIFY(QTest::qWaitForWindowExposed(m_ventana.get()));
    }
    // Stores the material as a document under an id made from its code, so two materials need
    // different codes to be two documents. The main screen then has to pick them up by itself.
    void poner(const MaterialDravont& m) {
        QVERIFY(m_e.poner("materiales", Nube::_idSeguro(m.codigo), Nube::_matMap(m)));
    }
    // Closes the stock dialogs left open without an answer, as a tap outside them does.
    static void cancelarDialogos() {
        // Does nothing when there is no dialog layer, so it can be called over and over while
        // waiting.
        if (!capaDialogosKey) return;
        // Goes over a copy, because closing a dialog may change the layer's own list during the
        // loop. A dialog that cannot be dismissed is left open.
        const auto abiertos = capaDialogosKey->abiertos();
        for (Dialogo* d : abiertos)
            if (d->descartable()) d->cerrarSinRespuesta();
    }

private Q_SLOTS:
    // If one of these checks fails, QTest runs none of the test functions, so they can count on an
    // open environment.
    void initTestCase() {
        QVERIFY(m_e.dir.isValid());
        QVERIFY(m_e.abrir());
        MyApp::aplicarTema();
    }
    void init() {
        // Restarting comes first, so that it cannot undo the language and the preference set after
        // it. Setting the language here also keeps the Spanish test from leaking into the next
        // one.
        m_e.reiniciar();
        idiomaActual = S("en");
        // The key is built from the current company, so this has to follow the restart and be
        // written again for each test.
        services::registry().preferences()->setTruth(claveMuestraOfrecida(empresaIdActual), true);
    }
    void cleanup() {
        // The window goes first, so that no widget is still alive and using the environment while
        // it is ended.
        m_ventana.reset();
        m_e.terminar();
    }

    // Low stock: a minimum above 0 and a stock at or below it.
    void stockBajo_data() {
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<double>("minimo");
        QTest::addColumn<bool>("bajo");
        QTest::newRow("minimum 0, stock 0") << 0.0 << 0.0 << false;
        QTest::newRow("minimum 0, stock below 0") << -4.0 << 0.0 << false;
        // A comparison with NaN is false, so a minimum that is not a number never passes the
        // "above 0" test and the material is not low.
        QTest::newRow("minimum not a number") << 0.0 << qQNaN() << false;
        QTest::newRow("stock equals minimum") << 10.0 << 10.0 << true;
        QTest::newRow("stock above minimum") << 10.5 << 10.0 << false;
        QTest::newRow("stock below zero, minimum set") << -3.0 << 5.0 << true;
        // The stock of -9 is below the minimum of -1, but a minimum that is not above 0 sets no
        // limit, so this is not low.
        QTest::newRow("negative minimum") << -9.0 << -1.0 << false;
    }
    void stockBajo() {
        QFETCH(double, cantidad);
        QFETCH(double, minimo);
        QFETCH(bool, bajo);
        QCOMPARE(esStockBajo(*mat(cantidad, minimo)), bajo);
    }

    // The search with the lower-cased fields kept between keystrokes: the same answers as
    // lower-casing every field each time, also after a field is written in place.
    void busqueda_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado"); // codes found, in list order
        QTest::newRow("empty keeps all") << QString() << S("A1 B2 C3");
        QTest::newRow("grade in lower case") << S("pa66-gf30") << S("A1");
        QTest::newRow("lot") << S("lx-9") << S("B2");
        // The search text is in capitals and the stored location in lower case, so the folding of
        // case must reach accented letters and not just A to Z.
        QTest::newRow("location, accented") << S("ESTANTERÍA") << S("C3");
        // The text is not trimmed. "abs " asks for a blank after the word, and the name "EJEMPLO
        // ABS" ends right there, so nothing is found.
        QTest::newRow("trailing blank finds no last word") << S("abs ") << QString();
        // Name "EJEMPLO ABS" and grade "PA" would give a false match if the fields were glued
        // together with nothing between them. Joined keys need a separator that keeps fields
        // apart.
        QTest::newRow("not across two fields") << S("ejemplo abspa") << QString();
        QTest::newRow("colour is not searched") << S("negro") << QString();
        QTest::newRow("code") << S("b2") << S("B2");
    }
    void busqueda() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        // Each material carries the data for particular rows: a for the grade, b for the lot, the
        // code, the glued fields and the unsearched colour, c for the accented location.
        auto a = mat(1, 0, "NYLON");
        a->codigo = S("A1");
        a->grado = S("PA66-GF30");
        auto b = mat(1, 0, "EJEMPLO ABS");
        b->codigo = S("B2");
        b->lote = S("LX-9");
        b->grado = S("PA");
        b->color = S("NEGRO");
        auto c = mat(1, 0, "PP");
        c->codigo = S("C3");
        c->ubicacion = S("estantería 4");
        const QList<std::shared_ptr<MaterialDravont>> lista{a, b, c};
        auto codigos = [&] {
            QStringList r;
            for (const auto& m : filtrarMateriales(lista, texto))
                r << m->codigo;
            return r.join(QLatin1Char(' '));
        };
        QCOMPARE(codigos(), esperado);
        QCOMPARE(codigos(), esperado); // from the kept keys
        // Written in place (as a refill does): the new text is searched, the old one no more.
        a->nombre = texto.isEmpty() ? a->nombre : texto.toUpper() + S(" NUEVO");
        // "lx-9" finds b through its lot alone and "b2" through its code alone, so rewriting both
        // fields removes the one match in either row. A key kept from the earlier calls would
        // still find it.
        b->lote = S("otro");
        b->codigo = S("B9");
        // An empty text finds everything whatever the fields hold, so it can tell nothing about
        // stale keys.
        if (texto.isEmpty()) return;
        QVERIFY(filtrarMateriales(lista, texto).contains(a));
        if (texto == S("lx-9") || texto == S("b2")) QVERIFY(!filtrarMateriales(lista, texto).contains(b));
    }

    // The summary figures under a fixed clock: a movement at 23:59 yesterday counts in none of
    // the today boxes, one at 00:00 today does; a TRANSFER is a stock-out of today.
    void cifras_data() {
        QTest::addColumn<FechaHora>("reloj");
        QTest::addColumn<Materiales>("mats");
        QTest::addColumn<Movimientos>("movs");
        QTest::addColumn<QString>("esperado"); // materials total low | movements in out

        const FechaHora hoy10 = FechaHora::local(2024, 3, 5, 10, 0);
        const FechaHora hoy0 = FechaHora::local(2024, 3, 5, 0, 0);
        // The last microsecond of the day before, the closest a movement can come to today without
        // counting.
        const FechaHora ayer2359 = FechaHora::local(2024, 3, 4, 23, 59, 59, 999999);
        const FechaHora manana0 = FechaHora::local(2024, 3, 6, 0, 0);
        QTest::newRow("nothing") << hoy10 << Materiales{} << Movimientos{} << S("0 0 0 | 0 0 0");
        // Total: 0 - 5 + 10 + 11 - 2 = 14, so negative stock is subtracted and not taken as zero.
        // Low: 10 against 10 and -2 against 3, which makes 2; the first two materials have no
        // minimum.
        QTest::newRow("stock and low")
            << hoy10 << Materiales{mat(0, 0), mat(-5, 0), mat(10, 10), mat(11, 10), mat(-2, 3)}
            << Movimientos{} << S("5 14 2 | 0 0 0");
        QTest::newRow("23:59 yesterday and 00:00 today")
            << hoy10 << Materiales{}
            << Movimientos{mov("IN", 5, ayer2359), mov("IN", 7, hoy0), mov("OUT", 2, ayer2359)}
            << S("0 0 0 | 1 7 0");
        // With the clock at exactly 00:00 the day has already begun, so the movement at that
        // instant counts. The one at the next midnight belongs to tomorrow: today has an upper end
        // as well as a lower one.
        QTest::newRow("clock at midnight")
            << hoy0 << Materiales{}
            << Movimientos{mov("OUT", 5, ayer2359), mov("OUT", 7, hoy0), mov("IN", 1, manana0)}
            << S("0 0 0 | 1 0 7");
        // Added as plain doubles, 0.1 + 0.2 + 0.3 gives 0.6000000000000001, yet the figure has to
        // be shown as 0.6.
        QTest::newRow("tenths add up as written")
            << hoy10 << Materiales{mat(0.1, 0), mat(0.2, 0), mat(0.3, 0)}
            << Movimientos{mov("IN", 0.1, hoy10), mov("IN", 0.2, hoy10), mov("IN", 0.3, hoy10)}
            << S("3 0.6 0 | 3 0.6 0");
        // The kind is compared exactly, so "in" in lower case is not a stock-in. Out is 4 + 3 +
        // 1.5 = 8.5, and only the 2 of the "IN" movement goes in.
        QTest::newRow("every kind but IN is out")
            << hoy10 << Materiales{}
            << Movimientos{mov("TRANSFER", 4, hoy10), mov("OUT", 3, hoy0), mov("IN", 2, hoy10),
                           mov("in", 1.5, hoy10)}
            << S("0 0 0 | 4 2 8.5");
    }
    void cifras() {
        QFETCH(FechaHora, reloj);
        QFETCH(Materiales, mats);
        QFETCH(Movimientos, movs);
        QFETCH(QString, esperado);
        // The clock is fixed before the figures are worked out, since today is taken from it and
        // not from an argument.
        reloj::fijarAhoraPrueba(reloj.micros);
        const CifrasResumen c = cifrasResumen(mats, movs);
        const QString visto = QStringLiteral("%1 %2 %3 | %4 %5 %6")
                                  .arg(c.materiales)
                                  .arg(fmtNum(c.stockTotal))
                                  .arg(c.bajos.size())
                                  .arg(c.movimientosHoy)
                                  .arg(fmtNum(c.entradasHoy), fmtNum(c.salidasHoy));
        QCOMPARE(visto, esperado);
        // Counts again with esHoy, movement by movement, so that the summary and this function
        // cannot come to differ on where a day begins and ends.
        int hoy = 0;
        for (const auto& m : movs)
            hoy += esHoy(m->fechaHora) ? 1 : 0;
        QCOMPARE(hoy, c.movimientosHoy);
    }

    // The figures kept and brought up to the lists' told changes against the figures worked out
    // whole, over random steps: a material's stock or minimum written in place, materials put in
    // or taken out, movements put in anywhere, taken out or rewritten (kind, quantity, time
    // around midnight), some of them not told (a movement put in by a screen), the clock moving
    // on over midnight now and then.
    void resumenVivoComoEntero() {
        // A fixed seed repeats the same steps on each run, so a failure at a given step can be
        // reproduced.
        QRandomGenerator azar(53);
        FechaHora ahora = FechaHora::local(2024, 3, 5, 23, 0);
        reloj::fijarAhoraPrueba(ahora.micros);
        // About one draw in 300 is NaN and one in 300 infinity, the rest run from -20 to 179.9 in
        // tenths. NaN and infinity cannot be subtracted out of a running sum again, so they test
        // whether the kept totals recover once such a value is gone.
        const auto cantidad = [&] {
            const int que = azar.bounded(300);
            if (que == 0) return std::numeric_limits<double>::quiet_NaN();
            if (que == 1) return std::numeric_limits<double>::infinity();
            return azar.bounded(2000) / 10.0 - 20;
        };
        // From 90 minutes before the clock to just under 30 minutes after it. With the clock near
        // midnight, the movements therefore fall on both sides of the day's edge.
        const auto cuando = [&] { return FechaHora{ahora.micros + (azar.bounded(7200) - 5400) * 1000000LL}; };
        const QStringList tipos{S("IN"), S("OUT"), S("TRANSFER")};
        const auto nuevoMov = [&] {
            return mov(qPrintable(tipos.at(azar.bounded(3))), cantidad(), cuando());
        };
        Materiales mats;
        Movimientos movs;
        for (int i = 0; i < 30; ++i)
            mats.append(mat(cantidad(), azar.bounded(3) * 5.0));
        for (int i = 0; i < 40; ++i)
            movs.append(nuevoMov());
        CambiosLista<MaterialDravont> cambiosMats;
        CambiosLista<Movimiento> cambiosMovs;
        ResumenVivo vivo;
        // NaN is not equal to itself, so two NaN totals have to be matched by hand. Other values
        // must be exactly equal, with no tolerance for rounding that builds up in the kept sums.
        const auto igual = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        for (int paso = 0; paso < 3000; ++paso) {
            const int que = azar.bounded(100);
            // The lengths before the step are taken here, because a note gives the list's length
            // before and after the change.
            const qsizetype nMats = mats.size(), nMovs = movs.size();
            if (que < 30) {
                const auto& m = mats.at(azar.bounded(int(mats.size())));
                (que % 2 ? m->cantidad : m->stockMinimo) = que % 2 ? cantidad() : azar.bounded(3) * 5.0;
                // Equal lengths with the material in the first list tell of a rewrite in place. An
                // insertion raises the second length by one, and a removal lowers it and names the
                // material in the second list.
                cambiosMats.anotar(nMats, nMats, {m}, {});
            } else if (que < 34) {
                const auto m = mat(cantidad(), 5);
                mats.insert(azar.bounded(int(mats.size()) + 1), m);
                cambiosMats.anotar(nMats, nMats + 1, {m}, {});
            } else if (que < 37 && mats.size() > 1) {
                const auto m = mats.takeAt(azar.bounded(int(mats.size())));
                cambiosMats.anotar(nMats, nMats - 1, {}, {m});
            } else if (que < 55) {
                const auto mv = nuevoMov();
                movs.insert(azar.bounded(int(movs.size()) + 1), mv);
                // When que divides by 6, as 42 and 48 do, the list grows with no note. The kept
                // figures must still come out right, so they cannot rest on the notes alone.
                if (que % 6) cambiosMovs.anotar(nMovs, nMovs + 1, {mv}, {}); // else put in untold
            } else if (que < 65 && movs.size() > 1) {
                const auto mv = movs.takeAt(azar.bounded(int(movs.size())));
                cambiosMovs.anotar(nMovs, nMovs - 1, {}, {mv});
            } else if (que < 90) {
                // The kind, quantity or time changes without a word of the old value. The note
                // carries only the movement as it is now, so whoever keeps sums must remember what
                // it counted before.
                const auto& mv = movs.at(azar.bounded(int(movs.size())));
                if (que % 3 == 0)
                    mv->tipo = tipos.at(azar.bounded(3));
                else if (que % 3 == 1)
                    mv->cantidad = cantidad();
                else
                    mv->fechaHora = cuando();
                cambiosMovs.anotar(nMovs, nMovs, {mv}, {});
            } else if (que < 92) {
                // Moves on by less than an hour, and no note tells of it. When this crosses
                // midnight, the movements of the day that ended must drop out though neither list
                // changed.
                ahora = FechaHora{ahora.micros + azar.bounded(3600) * 1000000LL};
                reloj::fijarAhoraPrueba(ahora.micros);
            }
            // Runs after each step, also when que is 92 or more and nothing changed, so following
            // twice without news must give the same figures.
            const CifrasResumen v = vivo.seguir(mats, movs, cambiosMats, cambiosMovs);
            const CifrasResumen e = cifrasResumen(mats, movs);
            if (v.materiales != e.materiales || !igual(v.stockTotal, e.stockTotal) || v.bajos != e.bajos ||
                v.movimientosHoy != e.movimientosHoy || !igual(v.entradasHoy, e.entradasHoy) ||
                !igual(v.salidasHoy, e.salidasHoy))
                QFAIL(qPrintable(S("step %1 (%2): %3 %4 %5 %6 against %7 %8 %9 %10")
                                     .arg(paso)
                                     .arg(que)
                                     .arg(v.stockTotal)
                                     .arg(v.bajos.size())
                                     .arg(v.movimientosHoy)
                                     .arg(v.salidasHoy)
                                     .arg(e.stockTotal)
                                     .arg(e.bajos.size())
                                     .arg(e.movimientosHoy)
                                     .arg(e.salidasHoy)));
        }
    }

    // The by-machine groups kept and brought up to the told changes against the groups worked
    // out whole, over random steps on a list kept newest first: movements put in where their
    // time sorts (some at the very time of another, some not told), taken out, or rewritten
    // (kind, machine, quantity, time: then moved to where it sorts).
    void porMaquinaVivoComoEntero() {
        QRandomGenerator azar(59);
        const FechaHora base = FechaHora::local(2024, 3, 5, 10, 0);
        // OUT is there twice, so about half the draws are of the only kind that gets grouped. The
        // others make a change of kind add a movement to a group or take it out.
        const QStringList tipos{S("OUT"), S("OUT"), S("IN"), S("TRANSFER")};
        // The names include two that differ only in case, an empty one that makes no group, and
        // M10, which sorts as text between M1 and M2.
        const QStringList maquinas{S("M1"), S("M2"), S("m1"), S(""), S("M10")};
        // Only 400 different seconds are possible, so movements often share a time and the order
        // among equals is put to the test.
        const auto cuando = [&] { return FechaHora{base.micros + azar.bounded(400) * 1000000LL}; };
        const auto nuevoMov = [&] {
            return mov(qPrintable(tipos.at(azar.bounded(4))), azar.bounded(100) / 10.0, cuando(),
                       qPrintable(maquinas.at(azar.bounded(5))));
        };
        Movimientos movs;
        // Where a movement goes in the list: after those newer, and after or before those as new.
        const auto colocar = [&](const std::shared_ptr<Movimiento>& mv) {
            // Stops at the first movement that is not newer. Half the time it then passes those
            // with the same time as well, so a tie lands either before all its equals or after
            // them.
            qsizetype i = 0;
            while (i < movs.size() && movs.at(i)->fechaHora.micros > mv->fechaHora.micros)
                ++i;
            if (azar.bounded(2))
                while (i < movs.size() && movs.at(i)->fechaHora.micros == mv->fechaHora.micros)
                    ++i;
            movs.insert(i, mv);
        };
        for (int i = 0; i < 30; ++i)
            colocar(nuevoMov());
        CambiosLista<Movimiento> cambios;
        PorMaquinaVivo vivo;
        for (int paso = 0; paso < 3000; ++paso) {
            const int que = azar.bounded(100);
            const qsizetype n = movs.size();
            if (que < 40) {
                const auto mv = nuevoMov();
                colocar(mv);
                // Not told when que divides by 8, so some insertions can only be noticed from the
                // list itself.
                if (que % 8) cambios.anotar(n, n + 1, {mv}, {}); // else put in untold
            } else if (que < 60 && movs.size() > 1) {
                const auto mv = movs.takeAt(azar.bounded(int(movs.size())));
                cambios.anotar(n, n - 1, {}, {mv});
            } else if (que < 95) {
                // Taken out before the rewrite, so that it can go back where its new time sorts.
                // The list stays newest first, which the groups rely on for their inner order.
                const auto mv = movs.takeAt(azar.bounded(int(movs.size())));
                if (que % 4 == 0)
                    mv->tipo = tipos.at(azar.bounded(4));
                else if (que % 4 == 1)
                    mv->maquina = maquinas.at(azar.bounded(5));
                else if (que % 4 == 2)
                    mv->cantidad = azar.bounded(100) / 10.0;
                else
                    mv->fechaHora = cuando();
                colocar(mv);
                // The note tells only that the length is the same and which movement was
                // rewritten, not that it may have changed place.
                cambios.anotar(n, n, {mv}, {});
            }
            const QList<GrupoMaquina> v = vivo.seguir(movs, cambios);
            const QList<GrupoMaquina> e = gruposPorMaquina(movs);
            // The loop runs only when the sizes agree, which keeps the index inside both lists.
            // Movements must match in order too, so a right total with a wrong order still fails.
            bool mismos = v.size() == e.size();
            for (qsizetype i = 0; mismos && i < v.size(); ++i)
                mismos = v.at(i).nombre == e.at(i).nombre && v.at(i).movimientos == e.at(i).movimientos &&
                         v.at(i).total == e.at(i).total;
            if (!mismos)
                QFAIL(qPrintable(
                    S("step %1 (%2): %3 against %4").arg(paso).arg(que).arg(describir(v), describir(e))));
        }
    }

    // Stock-outs grouped by the machine name as stored, sorted as text, newest first inside.
    void grupos_data() {
        QTest::addColumn<Movimientos>("movs");
        QTest::addColumn<QString>("esperado");
        const FechaHora t = FechaHora::local(2024, 3, 5, 10, 0);
        QTest::newRow("none") << Movimientos{} << QString();
        // Only the last movement is left: the others are of another kind, have no machine, or have
        // the kind in lower case, which does not count as OUT.
        QTest::newRow("only OUT with a machine")
            << Movimientos{mov("IN", 1, t, "M1"), mov("TRANSFER", 2, t, "M1"), mov("OUT", 3, t, ""),
                           mov("out", 4, t, "M1"), mov("OUT", 5, t, "M1")}
            << S("[M1]5=5");
        // Names are neither trimmed nor folded, so three groups come out. Capitals sort before
        // lower case, which puts "m1" after both "M1" and "M1 ".
        QTest::newRow("case and a trailing blank make groups")
            << Movimientos{mov("OUT", 1, t, "m1"), mov("OUT", 2, t, "M1 "), mov("OUT", 3, t, "M1"),
                           mov("OUT", 4, t, "M1")}
            << S("[M1]3+4=7 [M1 ]2=2 [m1]1=1");
        QTest::newRow("sorted by name, list order inside")
            << Movimientos{mov("OUT", 1, t, "b"), mov("OUT", 2, t, "A"), mov("OUT", 3, t, "b"),
                           mov("OUT", 0.25, t, "Z")}
            << S("[A]2=2 [Z]0.25=0.25 [b]1+3=4");
    }
    void grupos() {
        QFETCH(Movimientos, movs);
        QFETCH(QString, esperado);
        QCOMPARE(describir(gruposPorMaquina(movs)), esperado);
    }

    void lineasDeSalida_data() {
        QTest::addColumn<Movimiento>("m");
        QTest::addColumn<QString>("esperado");
        // Only the quantity, user and time are set. The bare row shows that the other fields leave
        // no line when unset, not even an empty one.
        Movimiento base;
        base.cantidad = 12.5;
        base.usuario = S("ana");
        base.fechaHora = FechaHora::local(2024, 3, 5, 14, 7);
        QTest::newRow("bare") << base << S("Out: 12.5 lb\nBy: ana\n2024-03-05 02:07 PM");
        Movimiento todo = base;
        // A requirement of 0 still prints "Requires: 0 lb", so zero is a value here and not the
        // same as unset.
        todo.ordenRequiere = 0;
        todo.orden = S("4501");
        todo.moldeCodigo = S("MO-7");
        todo.maquinaModelo = S("EX 110");
        todo.maquinaCapacidad = 110;
        // The blanks around the note are kept as written, as the expected text shows.
        todo.nota = S("  urgente ");
        QTest::newRow("everything") << todo
                                    << S("Out: 12.5 lb\nRequires: 0 lb\nOrder: 4501\nMold: MO-7\nMachine: EX "
                                         "110 - 110 t\n  urgente \n"
                                         "By: ana\n2024-03-05 02:07 PM");
        Movimiento sinCapacidad = base;
        sinCapacidad.maquinaModelo = S("EX");
        QTest::newRow("model without capacity")
            << sinCapacidad << S("Out: 12.5 lb\nMachine: EX\nBy: ana\n2024-03-05 02:07 PM");
    }
    void lineasDeSalida() {
        QFETCH(Movimiento, m);
        QFETCH(QString, esperado);
        QCOMPARE(lineasSalida(m), esperado);
    }

    // The boxes on empty lists, then with a low material and today's movements.
    void pestanaResumen() {
        auto* t = new PestanaResumen;
        mostrar(t);
        auto valores = [t] {
            QStringList r;
            for (QLabel* l : t->valores())
                r << l->text();
            return r;
        };
        QCOMPARE(valores(), (QStringList{S("0"), S("0 lb"), S("0"), S("0"), S("0 lb"), S("0 lb")}));
        // The third box, the low-stock count, is navy at zero and turns red once a material is
        // low. The sixth, stock-out, is red even at "0 lb".
        QVERIFY(t->valores().at(2)->styleSheet().contains(tema::css(tema::navy)));
        QVERIFY(t->valores().at(5)->styleSheet().contains(tema::css(tema::rojo)));
        QVERIFY(!t->listaBajos()->isVisibleTo(t));
        QVERIFY(!t->tituloBajos()->isVisibleTo(t));

        auto bajo = mat(8, 10, "NYLON");
        bajo->grado = S("PA66");
        bajo->ubicacion = S("R-2");
        // The total is 100 + 8 + 5 = 113. Two are low, 8 against 10 and 5 against 5, and they are
        // listed in list order, so NYLON comes first.
        materiales = {mat(100, 0), bajo, mat(5, 5, "ABS")};
        movimientos = {mov("IN", 20, FechaHora::ahora()), mov("TRANSFER", 4, FechaHora::ahora())};
        t->refrescar();
        QCOMPARE(valores(), (QStringList{S("3"), S("113 lb"), S("2"), S("2"), S("20 lb"), S("4 lb")}));
        QVERIFY(t->valores().at(2)->styleSheet().contains(tema::css(tema::rojo)));
        QVERIFY(t->listaBajos()->isVisibleTo(t));
        QCOMPARE(t->listaBajos()->model()->rowCount(), 2);
        QCOMPARE(t->listaBajos()->model()->index(0, 0).data().toString(), S("NYLON PA66"));
        QCOMPARE(lineaStockBajo(*bajo), S("8 lb (minimum 10 lb) - R-2"));
        guardar(t, "resumen");
    }

    // The Spanish screens: the figure titles that are English in both languages stay so.
    void enEspanol() {
        // Set before the tabs are built, so that texts chosen while they are being built are
        // already Spanish.
        idiomaActual = S("es");
        auto* col = new QWidget;
        auto* l = new QVBoxLayout(col);
        auto* r = new PestanaResumen;
        auto* m = new PestanaMaquinas;
        l->addWidget(r);
        l->addWidget(m);
        mostrar(col);
        QStringList titulos;
        const auto etiquetas = r->findChildren<QLabel*>(S("tituloCaja"));
        for (QLabel* t : etiquetas)
            titulos << t->text();
        QCOMPARE(titulos, (QStringList{S("Materiales"), S("Stock total"), S("Low stock"),
                                       S("Movements today"), S("Stock in today"), S("Salidas de hoy")}));
        QCOMPARE(r->tituloBajos()->text(), S("Materiales con stock bajo"));
        QCOMPARE(m->sinSalidas()->text(), S("Aún no hay salidas a máquinas"));
    }

    // The by-machine tab: the empty text, then collapsed groups that open on a tap and stay
    // open across a redraw.
    void pestanaPorMaquina() {
        auto* t = new PestanaMaquinas;
        mostrar(t);
        QVERIFY(t->sinSalidas()->isVisibleTo(t));
        QCOMPARE(t->sinSalidas()->text(), S("No stock outs to machines yet"));

        auto m1 = std::make_shared<Maquina>();
        m1->nombre = S("Inyectora 1");
        m1->fotos->append(fotoRoja());
        listaMaquinas = {m1};
        const FechaHora t0 = FechaHora::local(2024, 3, 5, 9, 30);
        // Differs from the first machine name by its capital and a trailing blank, so it makes a
        // group of its own at the end of the sorted list.
        auto con = mov("OUT", 25, t0, "inyectora 1 ");
        con->orden = S("4501");
        con->ordenRequiere = 300;
        con->usuario = S("ana");
        movimientos = {mov("OUT", 10, t0, "Inyectora 1"), con, mov("OUT", 3, t0, "Vieja"),
                       mov("TRANSFER", 9, t0, "Inyectora 1")};
        t->refrescar();
        QVERIFY(t->arbol()->isVisibleTo(t));
        ModeloSalidasMaquina* m = t->modelo();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->index(0, 0).data().toString(), S("Inyectora 1"));
        QCOMPARE(m->index(1, 0).data().toString(), S("Vieja"));
        QCOMPARE(m->index(2, 0).data().toString(), S("inyectora 1 "));
        // The transfer of 9 for the same machine is not in the total, and the noun stays plural
        // for a single stock-out.
        QCOMPARE(subtituloGrupo(*m->grupo(m->index(0, 0))), S("10 lb - 1 stock outs"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!t->arbol()->isExpanded(m->index(i, 0)));

        const QModelIndex tercero = m->index(2, 0);
        QTest::mouseClick(t->arbol()->viewport(), Qt::LeftButton, {},
                          t->arbol()->visualRect(tercero).center());
        // Asks the model for the index again instead of reusing the earlier one, since a redraw
        // may rebuild the rows and leave an old index invalid.
        QVERIFY(t->arbol()->isExpanded(m->index(2, 0)));
        QCOMPARE(m->rowCount(m->index(2, 0)), 1);
        QCOMPARE(m->index(0, 0, m->index(2, 0)).data().toString(), S("RESINA"));
        t->refrescar();
        QVERIFY(t->arbol()->isExpanded(m->index(2, 0)));
        QVERIFY(!t->arbol()->isExpanded(m->index(0, 0)));
        guardar(t, "por-maquina");
        // A tap on a stock-out does nothing.
        const QModelIndex hijo = m->index(0, 0, m->index(2, 0));
        QTest::mouseClick(t->arbol()->viewport(), Qt::LeftButton, {}, t->arbol()->visualRect(hijo).center());
        QVERIFY(t->arbol()->isExpanded(m->index(2, 0)));
    }

    // The delegate alone: a button press is the card's own (the view sees no click) and the
    // redraw follows the dialog, cancelled or not; a press elsewhere is the view's click.
    void botonesDeLaTarjeta() {
        auto* vista = new QListView;
        auto* modelo = new ModeloMateriales(vista);
        vista->setModel(modelo);
        int redibujos = 0;
        auto materialDe = [modelo](const QModelIndex& i) { return modelo->material(i.row()); };
        auto* t =
            new TarjetaMaterial(vista, materialDe, true, std::make_shared<Usuario>(), [&] { ++redibujos; });
        // A view does not take ownership of its delegate in Qt.
        vista->setItemDelegate(t);
        auto a = mat(3, 10, "NYLON");
        a->codigo = S("N-1");
        a->fotos->append(fotoRoja());
        modelo->fijar({a, mat(1, 0, "PP")});
        // A screen of the window, so that the stock dialogs have their layer.
        m_ventana = std::make_unique<QMainWindow>();
        m_ventana->setCentralWidget(new MyApp);
        m_ventana->resize(800, 600);
        m_ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_ventana.get()));
        navegador()->replaceAll(vista);
        // Waits until the card has a height: before the layout there is no button rectangle to
        // click.
        QTRY_VERIFY(vista->isVisible() && vista->visualRect(modelo->index(0, 0)).height() > 0);
        QSignalSpy clics(vista, &QListView::clicked);
        const QModelIndex i = modelo->index(0, 0);
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {},
                          t->rectBoton(i, TarjetaMaterial::Boton::Salida).center());
        // The comma expression tries to close dialogs on each poll, because the dialog may open
        // only after the click returns, and the redraw comes once it closes. The extra parentheses
        // keep the macro from reading the comma as a second argument.
        QTRY_VERIFY((cancelarDialogos(), redibujos == 1));
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {},
                          t->rectBoton(i, TarjetaMaterial::Boton::Entrada).center());
        QTRY_VERIFY((cancelarDialogos(), redibujos == 2));
        QCOMPARE(clics.size(), 0);
        // Pressed on one button and released on the other: nothing.
        QTest::mousePress(vista->viewport(), Qt::LeftButton, {},
                          t->rectBoton(i, TarjetaMaterial::Boton::Salida).center());
        QTest::mouseRelease(vista->viewport(), Qt::LeftButton, {},
                            t->rectBoton(i, TarjetaMaterial::Boton::Entrada).center());
        // A point near the card's top left corner, clear of both buttons, so the view gets its one
        // click and no redraw follows.
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {},
                          vista->visualRect(i).topLeft() + QPoint(30, 30));
        QCOMPARE(clics.size(), 1);
        QCOMPARE(redibujos, 2);
        // No dialog may be left open here, as its closing would call back into redibujos, a local
        // of this test.
        QVERIFY(!capaDialogosKey || capaDialogosKey->abiertos().isEmpty());
        guardar(m_ventana.get(), "tarjeta-foto");
    }

    // The card's buttons open the stock dialogs and the main screen redraws when they close,
    // cancelled or not; a tap elsewhere on the card opens the material. A user who may not
    // move stock has no buttons.
    void tarjeta_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("botones");
        QTest::newRow("Editor") << S("Editor") << true;
        QTest::newRow("Material Handler") << S("Material Handler") << true;
        QTest::newRow("Viewer") << S("Viewer") << false;
        QTest::newRow("QC") << S("QC") << false;
    }
    void tarjeta() {
        QFETCH(QString, rol);
        QFETCH(bool, botones);
        // Both materials are stored before the screen opens. The first is low, 4 against 50; the
        // second is a copy without lot, location or minimum, under its own code.
        MaterialDravont a;
        a.codigo = S("PP-1");
        a.nombre = S("POLIPROPILENO");
        a.grado = S("H110");
        a.lote = S("L-77");
        a.ubicacion = S("R-1");
        a.cantidad = 4;
        a.stockMinimo = 50;
        poner(a);
        MaterialDravont b = a;
        b.codigo = S("PP-2");
        b.lote.clear();
        b.ubicacion.clear();
        b.cantidad = 1234.5;
        b.stockMinimo = 0;
        poner(b);
        PantallaInventario* p = abrir(rol);
        QVERIFY(p);
        // The stored materials reach the global list through the event loop, so the test has to
        // wait for them, and then again for the view's model.
        QTRY_COMPARE(materiales.size(), 2);
        p->pestanas()->setCurrentIndex(0);
        QListView* lista = p->listaMateriales();
        QTRY_COMPARE(lista->model()->rowCount(), 2);
        auto* t = qobject_cast<TarjetaMaterial*>(lista->itemDelegate());
        QVERIFY(t);
        QCOMPARE(t->puedeMover, botones);
        const QModelIndex primera = lista->model()->index(0, 0);
        // The room below the last card for the floating button.
        QCOMPARE(lista->visualRect(lista->model()->index(1, 0)).height(), t->alto() + 88);
        QCOMPARE(lista->visualRect(primera).height(), t->alto());
        if (rol == S("Editor")) guardar(m_ventana.get(), "materiales");

        for (auto boton : {TarjetaMaterial::Boton::Entrada, TarjetaMaterial::Boton::Salida}) {
            const QRect r = t->rectBoton(primera, boton);
            // Without the right to move stock the delegate reports empty rectangles, so there is
            // nothing to click and the loop goes on.
            QCOMPARE(r.isEmpty(), !botones);
            if (!botones) continue;
            QVERIFY(lista->visualRect(primera).contains(r));
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, r.center());
            // The dialog (when it shows one) is closed without an answer.
            QTRY_VERIFY((cancelarDialogos(), capaDialogosKey->abiertos().isEmpty()));
            QCOMPARE(navegador()->actual(), p); // no detail screen
        }
        // Elsewhere on the card: the material's detail screen.
        const QRect c = lista->visualRect(primera);
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, QPoint(c.left() + 40, c.center().y()));
        // This comes last, since it leaves the main screen that the earlier steps need. It runs
        // for all four roles: a user without buttons can still open the material.
        QTRY_VERIFY(navegador()->actual() != p);
    }
};

// Builds a main function with an application object, which widgets need. The moc include after it
// is required because a class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestTarjetas)
#include "test_tarjetas.moc"
