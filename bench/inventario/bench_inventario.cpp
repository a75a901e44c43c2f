// The main screen with a small, a large and a huge synthetic plant in memory: the time from the
// screen's construction to its first paint, the cost of a redraw after one material changed (the
// Materials tab shown, with and without a search, the Summary or By Machine), of switching tabs and of a
// search keystroke (typing a word, deleting it, pasting and clearing). A redraw after a change
// follows the change as a live refill tells it (cambios.h); in alternate rounds the same change
// is followed by the whole redraw, the fallback when changes are not known. Each figure is
// printed at every size side by side with its ratio huge / small. Lists are filled directly, the
// store is not involved.
//
//   bench_inventario                 the table
//   bench_inventario --solo PASO     only that step at 100,000 materials, many rounds (for perf):
//                                    inicio, redibujo, pestana, tecla

#include <cloud/sync.h>
#include <model/cambios.h>
#include <model/fechahora.h>
#include <model/listas.h>
#include <services/registry.h>
#include <shell/idioma.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <top/app.h>
#include <top/inventario.h>

#include <comun/pantalla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void llenar(int nMateriales, int nMaquinas, int nMovimientos) {
    materiales.clear();
    listaMaquinas.clear();
    movimientos.clear();
    for (int i = 0; i < nMateriales; ++i) {
        auto m = std::make_shared<MaterialDravont>();
        m->codigo = QStringLiteral("MT%1").arg(i, 5, 10, QLatin1Char('0'));
        m->nombre = QStringLiteral("RESINA %1").arg(i % 97);
        m->grado = QStringLiteral("G-%1").arg(i % 13);
        m->lote = QStringLiteral("L%1").arg(i);
        m->ubicacion = QStringLiteral("R%1").arg(i % 40);
        m->cantidad = i % 500;
        materiales.append(m);
    }
    for (int i = 0; i < nMaquinas; ++i) {
        auto m = std::make_shared<Maquina>();
        m->nombre = QStringLiteral("M-%1").arg(i);
        listaMaquinas.append(m);
    }
    for (int i = 0; i < nMovimientos; ++i) {
        auto m = std::make_shared<Movimiento>();
        m->codigo = materiales.isEmpty() ? QString() : materiales.at(i % materiales.size())->codigo;
        m->tipo = QStringLiteral("IN");
        movimientos.append(m);
    }
}

// The search texts of the keystroke figure, one per keystroke: a word typed letter by letter
// and deleted again, a pasted text, a letter added, the field cleared.
QStringList textosDeTecleo() {
    QStringList r;
    const QString palabra = QStringLiteral("resina 1");
    for (int i = 1; i <= palabra.size(); ++i) r.append(palabra.left(i));
    for (int i = palabra.size() - 1; i >= 0; --i) r.append(palabra.left(i));
    r << QStringLiteral("g-1") << QStringLiteral("g-12") << QString();
    r << QStringLiteral("mt0") << QStringLiteral("mt00") << QStringLiteral("mt001") << QString();
    return r;
}

struct Cifras {
    QList<double> inicio, redibujo, redibujoBusqueda, redibujoResumen, salidaResumen, pestana, tecla;
    // The same changes followed by the whole redraw, in alternate rounds.
    QList<double> enteroBusqueda, enteroResumen, enteroSalida;
    QList<double> salidaPorMaquina, enteroPorMaquina;
    double piezaPreparando = 0; // the longest event-loop pass while the search keys are made ahead
};

// One material changes in place, as a live refill tells it (cambios.h), and the change callback
// runs (or, without one or with `entero`, the whole redraw: the fallback when the changes are not
// known).
void unCambio(PantallaInventario* p, int i, bool entero = false) {
    const std::shared_ptr<MaterialDravont>& m = materiales.at(i % materiales.size());
    m->cantidad = i;
    cambiosMateriales.anotar(materiales.size(), materiales.size(), {m}, {});
    if (alCambiar && !entero)
        alCambiar();
    else
        p->refrescar();
}

// A stock-out as a live refill brings it: a movement of today at the head of the list and its
// material's stock, then the change callback.
void unaSalida(PantallaInventario* p, int i, bool entero = false) {
    auto mv = std::make_shared<Movimiento>();
    const std::shared_ptr<MaterialDravont>& m = materiales.at(i % materiales.size());
    mv->codigo = m->codigo;
    mv->tipo = QStringLiteral("OUT");
    mv->cantidad = 1.5;
    mv->maquina = listaMaquinas.isEmpty() ? QString() : listaMaquinas.at(i % listaMaquinas.size())->nombre;
    mv->fechaHora = FechaHora::ahora();
    movimientos.prepend(mv);
    cambiosMovimientos.anotar(movimientos.size() - 1, movimientos.size(), {mv}, {});
    m->cantidad -= 1.5;
    cambiosMateriales.anotar(materiales.size(), materiales.size(), {m}, {});
    if (alCambiar && !entero)
        alCambiar();
    else
        p->refrescar();
}

// Wall milliseconds from building a main screen to the end of its first paint.
double inicioHastaPintar(QMainWindow& w) {
    QElapsedTimer r;
    r.start();
    auto* p = new PantallaInventario(bench::usuarioDeRol(QStringLiteral("Viewer")));
    navegador()->replaceAll(p);
    w.repaint();
    QCoreApplication::processEvents();
    return double(r.nsecsElapsed()) / 1e6;
}

template <typename F> void anotar(QMainWindow& w, QList<double>& v, F f) {
    bench::Muestras m;
    bench::cronometrar(w, m, f);
    v.append(m.pared.first());
}

Cifras medirTamano(int nMat, int nMaq, int nMov, int rondas) {
    app::reiniciarEstado();
    idiomaActual = QStringLiteral("en");
    llenar(nMat, nMaq, nMov);
    Cifras c;
    QMainWindow w;
    bench::mostrarVentana(w);
    for (int i = 0; i < 5; ++i) c.inicio.append(inicioHastaPintar(w));
    PantallaInventario* p = bench::abrirInventario(w, QStringLiteral("Viewer"));
    // A moment before the first keystroke: the screen makes its search keys in slices meanwhile.
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        c.piezaPreparando = std::max(c.piezaPreparando, double(t.nsecsElapsed()) / 1e6);
    }
    const QStringList textos = textosDeTecleo();
    for (int r = 0; r < rondas; ++r) {
        anotar(w, c.redibujo, [&] { unCambio(p, r); });
        anotar(w, c.pestana, [&] { p->pestanas()->setCurrentIndex(1); });
        anotar(w, c.pestana, [&] { p->pestanas()->setCurrentIndex(0); });
        for (const QString& t : textos) anotar(w, c.tecla, [&] { p->campoBusqueda()->setText(t); });
    }
    p->campoBusqueda()->setText(QStringLiteral("resina 1"));
    for (int r = 0; r < 2 * rondas; ++r)
        anotar(w, r % 2 ? c.enteroBusqueda : c.redibujoBusqueda, [&] {
            // a searched field changes in place
            QString& ubicacion = materiales.at(r % materiales.size())->ubicacion;
            ubicacion = r % 4 < 2 ? QStringLiteral("R-A") : QStringLiteral("R-B");
            unCambio(p, r, r % 2);
        });
    p->campoBusqueda()->clear();
    p->pestanas()->setCurrentIndex(1);
    for (int r = 0; r < 2 * rondas; ++r)
        anotar(w, r % 2 ? c.enteroResumen : c.redibujoResumen, [&] { unCambio(p, r, r % 2); });
    for (int r = 0; r < 2 * rondas; ++r)
        anotar(w, r % 2 ? c.enteroSalida : c.salidaResumen, [&] { unaSalida(p, r, r % 2); });
    p->pestanas()->setCurrentIndex(2);
    for (int r = 0; r < 2 * rondas; ++r)
        anotar(w, r % 2 ? c.enteroPorMaquina : c.salidaPorMaquina, [&] { unaSalida(p, r, r % 2); });
    navegador()->replaceAll(new QWidget);
    QCoreApplication::processEvents();
    return c;
}

QString cifra(const QList<double>& v) {
    QList<double> s = v;
    std::sort(s.begin(), s.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(bench::mediana(s), 0, 'f', 2)
        .arg(s.first(), 0, 'f', 2)
        .arg(s.last(), 0, 'f', 2);
}

void fila(const char* nombre, const QList<QList<double>>& porTamano) {
    std::printf("%-26s", nombre);
    for (const QList<double>& v : porTamano) std::printf(" %22s", qPrintable(cifra(v)));
    const double base = bench::mediana(porTamano.first()), grande = bench::mediana(porTamano.at(1));
    const double enorme = bench::mediana(porTamano.last());
    std::printf(" %8.2fx %8.2fx\n", base > 0 ? enorme / base : 0.0, grande > 0 ? enorme / grande : 0.0);
}

// One step at 100,000 materials, over and over, for a profiler.
void solo(const char* paso) {
    app::reiniciarEstado();
    idiomaActual = QStringLiteral("en");
    llenar(100000, 1000, 500000);
    QMainWindow w;
    bench::mostrarVentana(w);
    if (!std::strcmp(paso, "inicio")) {
        for (int i = 0; i < 40; ++i) inicioHastaPintar(w);
        return;
    }
    PantallaInventario* p = bench::abrirInventario(w, QStringLiteral("Viewer"));
    const QStringList textos = textosDeTecleo();
    QList<double> v;
    for (int r = 0; r < 400; ++r) {
        if (!std::strcmp(paso, "redibujo"))
            anotar(w, v, [&] { unCambio(p, r); });
        else if (!std::strcmp(paso, "pestana"))
            anotar(w, v, [&] { p->pestanas()->setCurrentIndex(r % 2); });
        else
            anotar(w, v, [&] { p->campoBusqueda()->setText(textos.at(r % textos.size())); });
    }
    std::printf("%s: %s ms\n", paso, qPrintable(cifra(v)));
}

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    MyApp::aplicarTema();
    services::registry().setDeployment(services::DeploymentSettings{});
    if (argc == 3 && !std::strcmp(argv[1], "--solo")) {
        solo(argv[2]);
        return 0;
    }
    const Cifras pequena = medirTamano(30, 5, 100, 10);
    const Cifras grande = medirTamano(20000, 400, 200000, 10);
    const Cifras enorme = medirTamano(100000, 1000, 500000, 10);
    std::printf("median (range) ms %9s %22s %22s %22s %9s %9s\n", "", "30 materials", "20,000 materials",
                "100,000 materials", "100k/30", "100k/20k");
    fila("first paint of the screen", {pequena.inicio, grande.inicio, enorme.inicio});
    fila("redraw, Materials shown", {pequena.redibujo, grande.redibujo, enorme.redibujo});
    fila("redraw, a search shown",
         {pequena.redibujoBusqueda, grande.redibujoBusqueda, enorme.redibujoBusqueda});
    fila("  whole redraw", {pequena.enteroBusqueda, grande.enteroBusqueda, enorme.enteroBusqueda});
    fila("redraw, Summary shown", {pequena.redibujoResumen, grande.redibujoResumen, enorme.redibujoResumen});
    fila("  whole redraw", {pequena.enteroResumen, grande.enteroResumen, enorme.enteroResumen});
    fila("stock-out, Summary shown", {pequena.salidaResumen, grande.salidaResumen, enorme.salidaResumen});
    fila("  whole redraw", {pequena.enteroSalida, grande.enteroSalida, enorme.enteroSalida});
    fila("stock-out, By Machine shown",
         {pequena.salidaPorMaquina, grande.salidaPorMaquina, enorme.salidaPorMaquina});
    fila("  whole redraw", {pequena.enteroPorMaquina, grande.enteroPorMaquina, enorme.enteroPorMaquina});
    fila("tab switch", {pequena.pestana, grande.pestana, enorme.pestana});
    fila("search keystroke", {pequena.tecla, grande.tecla, enorme.tecla});
    std::printf("longest event-loop pass while the search keys are made ahead: %.2f / %.2f / %.2f ms\n",
                pequena.piezaPreparando, grande.piezaPreparando, enorme.piezaPreparando);
    return 0;
}
