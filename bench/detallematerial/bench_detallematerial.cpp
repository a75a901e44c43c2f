// The material detail screen of a material with many movements against one with a handful: the
// cost of opening the screen (built, laid out and painted) and of a redraw after a change. Lists
// are filled directly, the store is not involved. Medians of wall time and of the process's CPU
// time (which leaves out waiting on a busy machine).

#include <comun/pantalla.h>

#include <materials/pantalladetalle.h>
#include <model/listas.h>
#include <services/registry.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <top/app.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <cstdio>
#include <ctime>

namespace {

// The material under test with `n` movements (a third each in, out to 10 machines over 100
// orders, transfers), as many of another material, 10 machines of which 3 run it now.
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
    for (int i = 0; i < 10; ++i) {
        auto m = std::make_shared<Maquina>();
        m->nombre = QStringLiteral("M-%1").arg(i);
        m->enUso = i < 3;
        m->usoOrden = QStringLiteral("O-%1").arg(i);
        m->usoRequerido = 500;
        m->usoMaterialCodigo = i < 3 ? mat->codigo : QString();
        listaMaquinas.append(m);
    }
    const FechaHora base = FechaHora::local(2024, 1, 1, 6, 0);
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

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void correr(const char* nombre, int n) {
    const std::shared_ptr<MaterialDravont> mat = llenar(n);
    QMainWindow w;
    w.setCentralWidget(new MyApp);
    w.resize(1000, 720);
    w.show();
    QCoreApplication::processEvents();
    Usuario u;
    u.nombre = QStringLiteral("bench");
    u.rol = QStringLiteral("Admin");
    const auto usuario = std::make_shared<Usuario>(u);
    QList<double> abrir, redibujar, abrirCpu, redibujarCpu;
    int usos = 0;
    for (int i = 0; i < 15; ++i) {
        navegador()->replaceAll(new QWidget);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        auto* p = new PantallaDetalle(mat, usuario);
        navegador()->replaceAll(p);
        w.repaint();
        QCoreApplication::processEvents();
        abrir.append(double(t.nsecsElapsed()) / 1e6);
        abrirCpu.append(cpuMs() - c);
        for (int j = 0; j < 2; ++j) {
            t.restart();
            const double c0 = cpuMs();
            mat->cantidad += 10; // a change the screen's own stock-in made
            p->refrescar();
            w.repaint();
            QCoreApplication::processEvents();
            redibujar.append(double(t.nsecsElapsed()) / 1e6);
            redibujarCpu.append(cpuMs() - c0);
        }
        usos = p->listaUso() ? p->listaUso()->model()->rowCount() : 0;
    }
    std::printf("%-6s %6d movements (%d usage cards): open %7.2f ms (cpu %6.2f), redraw after a change %7.2f ms "
                "(cpu %6.2f)\n",
                nombre, n, usos, bench::mediana(abrir), bench::mediana(abrirCpu), bench::mediana(redibujar),
                bench::mediana(redibujarCpu));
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
