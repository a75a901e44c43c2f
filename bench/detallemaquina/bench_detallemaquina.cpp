// The machine detail screen of a machine whose run has many shift records and operator events,
// against one with a handful: the cost of opening the screen (built, laid out and painted) and
// of a redraw after a change. Lists are filled directly, the store is not involved. Medians of
// wall time and of the process's CPU time (which leaves out waiting on a busy machine).

#include <machines/detallemaquina.h>
#include <model/listas.h>
#include <services/registry.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <top/app.h>

#include <comun/pantalla.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

QByteArray foto(int i) {
    QImage img(1280, 960, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 90 % 360, 160, 200));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 78);
    return b;
}

// The machine under test and 40 others; `n` shift records of its run (plus as many of other
// machines), `eventos` operator events of it, a delivery, a few corrections and its photos.
std::shared_ptr<Maquina> llenar(int n, int eventos) {
    app::reiniciarEstado();
    idiomaActual = QStringLiteral("en");
    for (int i = 0; i < 40; ++i) {
        auto o = std::make_shared<Maquina>();
        o->nombre = QStringLiteral("OTRA-%1").arg(i);
        listaMaquinas.append(o);
    }
    auto m = std::make_shared<Maquina>();
    m->nombre = QStringLiteral("M-7");
    m->marca = QStringLiteral("Engel");
    m->enUso = true;
    m->usoOrden = QStringLiteral("500");
    m->usoPiezas = 100000;
    m->usoRequerido = 5000;
    m->usoMaterial = QStringLiteral("PP 1100N");
    m->operadorActual = QStringLiteral("ana");
    for (int i = 0; i < 3; ++i)
        m->fotos->append(foto(i));
    listaMaquinas.append(m);
    const FechaHora base = FechaHora::local(2024, 1, 1, 6, 0);
    for (int i = 2 * n - 1; i >= 0; --i) { // newest first, as the list is held
        auto r = std::make_shared<RegistroProduccion>();
        r->fechaHora = FechaHora::desdeMicros(base.micros + qint64(i) * 3600LL * 1000000LL);
        r->maquina = i % 2 ? m->nombre : QStringLiteral("OTRA-%1").arg(i % 40);
        r->orden = QStringLiteral("500");
        r->shots = 100;
        r->cavidades = 2;
        r->piezas = i % 7 ? 195 : 190;
        r->scrap = 5;
        r->consumidoLb = 3.5;
        r->turno = QStringLiteral("1st");
        r->operador = QStringLiteral("ana");
        produccion.append(r);
    }
    for (int i = eventos - 1; i >= 0; --i) {
        auto e = std::make_shared<EventoOperador>();
        e->maquina = m->nombre;
        e->operador = QStringLiteral("ana");
        e->evento = i % 2 ? QStringLiteral("registro") : QStringLiteral("fin");
        e->fechaHora = FechaHora::desdeMicros(base.micros + qint64(i) * 60LL * 1000000LL);
        listaEventosOperador.append(e);
    }
    for (int i = 0; i < 20; ++i) {
        auto e = std::make_shared<EdicionTurno>();
        e->maquina = m->nombre;
        e->editadoPor = QStringLiteral("jefe");
        e->antes.shots = 100;
        e->despues.shots = 101 + i;
        edicionesTurnos.append(e);
    }
    auto mov = std::make_shared<Movimiento>();
    mov->tipo = QStringLiteral("OUT");
    mov->cantidad = 4000;
    mov->orden = QStringLiteral("500");
    mov->maquinaId = m->nombre;
    movimientos.append(mov);
    return m;
}

void correr(const char* nombre, int n, int eventos) {
    const std::shared_ptr<Maquina> m = llenar(n, eventos);
    QMainWindow w;
    bench::mostrarVentana(w, QSize(900, 1000));
    const auto usuario = bench::usuarioDeRol(QStringLiteral("Admin"));

    bench::Muestras abrir;
    bench::Muestras redibujar;
    for (int i = 0; i < 15; ++i) {
        navegador()->replaceAll(new QWidget);
        QCoreApplication::processEvents();
        PantallaDetalleMaquina* p = nullptr;
        bench::cronometrar(w, abrir, [&] {
            p = new PantallaDetalleMaquina(m, usuario);
            navegador()->replaceAll(p);
        });
        for (int j = 0; j < 2; ++j)
            bench::cronometrar(w, redibujar, [&] {
                m->pausaCorta = !m->pausaCorta; // a change the screen's own action made
                p->refrescar();
            });
    }
    std::printf(
        "%-6s %6d shift records %6d operator events: open %7.2f ms (cpu %6.2f), redraw after a change "
        "%7.2f ms (cpu %6.2f)\n",
        nombre, n, eventos, bench::mediana(abrir.pared), bench::mediana(abrir.cpu),
        bench::mediana(redibujar.pared), bench::mediana(redibujar.cpu));
    navegador()->replaceAll(new QWidget);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    MyApp::aplicarTema();
    services::registry().setDeployment(services::DeploymentSettings{});
    fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    correr("small", 10, 10);
    correr("large", 10000, 5000);
    return 0;
}
