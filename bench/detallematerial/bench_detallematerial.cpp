// The material detail screen of a material with many movements against one with a handful: the
// cost of opening the screen (built, laid out and painted), of its redraw after a change, and of
// a whole change as the store delivers it with the screen open above the main screen (the main
// screen's change callback: the main screen and the screen on top redrawn). Lists are filled
// directly, the store is not involved. Medians of wall time and of the process's CPU time (which
// leaves out waiting on a busy machine).

#include <comun/pantalla.h>

#include <cloud/sync.h>
#include <materials/pantalladetalle.h>
#include <model/listas.h>
#include <services/registry.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <top/app.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QMainWindow>
#include <cstdio>

namespace {

// The material under test with `n` movements (a third each in, out to 10 machines over 100
// orders, transfers), as many of another material, 300 other materials, 10 machines of which 3
// run it now, 50 moulds and 3,000 shift records.
std::shared_ptr<MaterialDravont> llenar(int n) {
    app::reiniciarEstado();
    idiomaActual = QStringLiteral("en");
    auto mat = std::make_shared<MaterialDravont>();
    mat->codigo = QStringLiteral("PP-1");
    mat->nombre = QStringLiteral("Polypropylene");
    mat->grado = QStringLiteral("H110");
    mat->cantidad = 5000;
    mat->stockMinimo = 100;
    materiales.append(mat);
    for (int i = 0; i < 300; ++i) {
        auto o = std::make_shared<MaterialDravont>();
        o->codigo = QStringLiteral("R-%1").arg(i);
        o->nombre = QStringLiteral("Resin %1").arg(i);
        o->cantidad = 100 + i;
        materiales.append(o);
    }
    for (int i = 0; i < 10; ++i) {
        auto m = std::make_shared<Maquina>();
        m->nombre = QStringLiteral("M-%1").arg(i);
        m->enUso = i < 3;
        m->usoOrden = QStringLiteral("O-%1").arg(i);
        m->usoRequerido = 500;
        m->usoMaterialCodigo = i < 3 ? mat->codigo : QString();
        listaMaquinas.append(m);
    }
    for (int i = 0; i < 50; ++i) {
        auto m = std::make_shared<Molde>();
        m->codigo = QStringLiteral("MO-%1").arg(i);
        m->nombre = QStringLiteral("Cover %1").arg(i);
        m->numeroMolde = QString::number(100 + i);
        listaMoldes.append(m);
    }
    const FechaHora base = FechaHora::local(2024, 1, 1, 6, 0);
    for (int i = 2999; i >= 0; --i) {
        auto r = std::make_shared<RegistroProduccion>();
        r->fechaHora = FechaHora::desdeMicros(base.micros + qint64(i) * 3600LL * 1000000LL);
        r->maquina = QStringLiteral("M-%1").arg(i % 10);
        r->orden = QStringLiteral("O-%1").arg(i % 30);
        r->materialCodigo = i % 10 < 3 ? mat->codigo : QString();
        r->consumidoLb = 2;
        r->piezas = 100;
        produccion.append(r);
    }
    for (int i = 2 * n - 1; i >= 0; --i) { // newest first, as the list is held
        auto v = std::make_shared<Movimiento>();
        v->codigo = i % 2 ? QStringLiteral("OTHER") : mat->codigo;
        const int k = i / 2;
        v->tipo = k % 3 == 0 ? QStringLiteral("IN") : k % 3 == 1 ? QStringLiteral("OUT") : QStringLiteral("TRANSFER");
        v->cantidad = 25;
        v->fechaHora = FechaHora::desdeMicros(base.micros + qint64(i) * 60LL * 1000000LL);
        v->usuario = QStringLiteral("ana");
        if (v->tipo == QLatin1String("OUT")) {
            v->maquina = QStringLiteral("M-%1").arg(k % 10);
            v->orden = QStringLiteral("O-%1").arg(k % 100 < 10 ? k % 10 : k % 100);
            v->moldeCodigo = QStringLiteral("MO-%1").arg(k % 7);
        } else if (v->tipo == QLatin1String("TRANSFER")) {
            v->destino = QStringLiteral("Plant 2");
        }
        movimientos.append(v);
    }
    return mat;
}

void esperar(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void correr(const char* nombre, int n) {
    const std::shared_ptr<MaterialDravont> mat = llenar(n);
    QMainWindow w;
    bench::mostrarVentana(w);
    const auto usuario = bench::usuarioDeRol(QStringLiteral("Admin"));
    PantallaDetalle* p = nullptr;
    const bench::Tiempos abrir = bench::medirTras(
        w, 15,
        [](int) {
            navegador()->replaceAll(new QWidget);
            QCoreApplication::processEvents();
        },
        [&](int) {
            p = new PantallaDetalle(mat, usuario);
            navegador()->replaceAll(p);
        });
    const bench::Tiempos redibujar = bench::medirTras(
        w, 30, [](int) {},
        [&](int) {
            mat->cantidad += 10; // a change the screen's own stock-in made
            p->refrescar();
        });
    const int usos = p->listaUso() ? p->listaUso()->model()->rowCount() : 0;

    // Opened from the main screen; a change arrives from the store.
    navegador()->replaceAll(new PantallaInventario(usuario));
    navegador()->push(RutaAnimada(new PantallaDetalle(mat, usuario)));
    esperar(RutaAnimada::duracionIdaMs + 150);
    const bench::Tiempos cambio = bench::medirTras(
        w, 30, [](int) {},
        [&](int) {
            mat->cantidad += 10;
            alCambiar();
        });
    std::printf(
        "%-6s %6d movements (%d usage cards): open %7.2f ms (cpu %6.2f, worst %7.2f), redraw after a "
        "change %7.2f ms (cpu %6.2f, worst %7.2f), change with the main screen below %7.2f ms (cpu %6.2f)\n",
        nombre, n, usos, abrir.mediana, abrir.cpu, abrir.peor, redibujar.mediana, redibujar.cpu,
        redibujar.peor, cambio.mediana, cambio.cpu);
    navegador()->replaceAll(new QWidget);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    MyApp::aplicarTema();
    services::registry().setDeployment(services::DeploymentSettings{});
    fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    correr("small", 20);
    correr("large", 20000);
    return 0;
}
