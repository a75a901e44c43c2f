// The order detail screen of an order with many shift records against one with a few: the
// cost of opening the screen (built, laid out and painted) and of its redraw after one of its
// own actions. The plant around it holds 15,000 shift records of other orders, 6,000 movements,
// 50 machines and 200 orders. Lists are filled directly, the store is not involved. Medians of
// wall time and of the process's CPU time (which leaves out waiting on a busy machine).

#include <comun/pantalla.h>

#include <model/listas.h>
#include <orders/detalleorden.h>
#include <services/registry.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <top/app.h>

#include <QApplication>
#include <QMainWindow>
#include <cstdio>

namespace {

// Order O-1 on machine M-1 with `n` shift records, and the plant around it.
std::shared_ptr<OrdenProduccion> llenar(int n) {
    app::reiniciarEstado();
    idiomaActual = QStringLiteral("en");
    for (int i = 0; i < 50; ++i) {
        auto m = std::make_shared<Maquina>();
        m->nombre = QStringLiteral("M-%1").arg(i);
        m->enUso = i < 30;
        m->usoOrden = QStringLiteral("O-%1").arg(i);
        listaMaquinas.append(m);
    }
    std::shared_ptr<OrdenProduccion> orden;
    for (int i = 199; i >= 0; --i) {
        auto o = std::make_shared<OrdenProduccion>();
        o->id = QStringLiteral("ORD-%1").arg(i);
        o->numeroOrden = QStringLiteral("O-%1").arg(i);
        o->cliente = QStringLiteral("Client %1").arg(i % 17);
        o->parteNumero = QStringLiteral("P-%1").arg(i);
        o->maquina = QStringLiteral("M-%1").arg(i % 50);
        o->moldeCodigo = QStringLiteral("MO-%1").arg(i % 40);
        o->materialCodigo = QStringLiteral("R-%1").arg(i % 30);
        o->materialNombre = QStringLiteral("Resin %1").arg(i % 30);
        o->cantidadPiezas = 100000;
        o->disparoGramos = 45.5;
        o->requeridoLb = 5000;
        o->estado = i < 30 ? QStringLiteral("Running") : QStringLiteral("Pending");
        o->fechaCreacion = QStringLiteral("2024-01-01T08:00:00.000");
        listaOrdenes.append(o);
        if (i == 1) orden = o;
    }
    for (int i = 0; i < 30; ++i) {
        auto m = std::make_shared<MaterialDravont>();
        m->codigo = QStringLiteral("R-%1").arg(i);
        m->nombre = QStringLiteral("Resin %1").arg(i);
        materiales.append(m);
    }
    for (int i = 0; i < 40; ++i) {
        auto m = std::make_shared<Molde>();
        m->codigo = QStringLiteral("MO-%1").arg(i);
        m->nombre = QStringLiteral("Cover %1").arg(i);
        listaMoldes.append(m);
    }
    const FechaHora base = FechaHora::local(2024, 1, 1, 6, 0);
    const int total = n + 15000;
    for (int i = total - 1; i >= 0; --i) { // newest first, as the list is held
        auto r = std::make_shared<RegistroProduccion>();
        r->fechaHora = FechaHora::desdeMicros(base.micros + qint64(i) * 600LL * 1000000LL);
        const bool deLaOrden = i % (total / n) == 0 && i / (total / n) < n;
        r->maquina = deLaOrden ? QStringLiteral("M-1") : QStringLiteral("M-%1").arg(i % 50);
        r->orden = deLaOrden ? QStringLiteral("O-1") : QStringLiteral("O-%1").arg(2 + i % 198);
        r->turno = QStringLiteral("1st");
        r->shots = 100;
        r->cavidades = 2;
        r->piezas = i % 11 == 0 ? 190 : 195;
        r->scrap = 5;
        r->consumidoLb = 10;
        r->operador = QStringLiteral("luis");
        produccion.append(r);
    }
    for (int i = 5999; i >= 0; --i) {
        auto v = std::make_shared<Movimiento>();
        v->fechaHora = FechaHora::desdeMicros(base.micros + qint64(i) * 60LL * 1000000LL);
        v->tipo = i % 3 ? QStringLiteral("OUT") : QStringLiteral("IN");
        v->codigo = QStringLiteral("R-%1").arg(i % 30);
        v->cantidad = 25;
        v->orden = QStringLiteral("O-%1").arg(i % 200);
        v->maquina = QStringLiteral("M-%1").arg(i % 50);
        movimientos.append(v);
    }
    return orden;
}

void correr(const char* nombre, int n, bool mostrar = true) {
    const std::shared_ptr<OrdenProduccion> orden = llenar(n);
    int deLaOrden = 0;
    for (const auto& r : std::as_const(produccion))
        if (r->orden == orden->numeroOrden) ++deLaOrden;
    QMainWindow w;
    bench::mostrarVentana(w);
    const auto usuario = bench::usuarioDeRol(QStringLiteral("Editor"));
    PantallaDetalleOrden* p = nullptr;
    const bench::Tiempos abrir = bench::medirTras(
        w, 25,
        [](int) {
            navegador()->replaceAll(new QWidget);
            QCoreApplication::processEvents();
        },
        [&](int) {
            p = new PantallaDetalleOrden(orden, usuario);
            navegador()->replaceAll(p);
        });
    const bench::Tiempos redibujar = bench::medirTras(
        w, 25, [](int) {},
        [&](int) {
            orden->cargadaPor = QStringLiteral("bench"); // as one of its own actions leaves it
            p->refrescar();
        });
    if (mostrar)
        std::printf(
            "%-6s %5d shift records of the order (%lld in the plant): open %7.2f ms (cpu %6.2f, worst "
            "%7.2f), redraw %7.2f ms (cpu %6.2f, worst %7.2f)\n",
            nombre, deLaOrden, static_cast<long long>(produccion.size()), abrir.mediana, abrir.cpu,
            abrir.peor, redibujar.mediana, redibujar.cpu, redibujar.peor);
    navegador()->replaceAll(new QWidget);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    MyApp::aplicarTema();
    services::registry().setDeployment(services::DeploymentSettings{});
    fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    // The first screen of a process pays for fonts and styles once: a round that is not shown.
    correr("warm", 50, false);
    correr("small", 50);
    correr("large", 5000);
    correr("small", 50);
    correr("large", 5000);
    return 0;
}
