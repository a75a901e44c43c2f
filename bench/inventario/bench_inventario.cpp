// The main screen with a small and a large synthetic plant in memory: the cost of a redraw
// after a change, of switching tabs, and of a search keystroke. Lists are filled directly,
// the store is not involved.

#include <top/app.h>
#include <cloud/sync.h>
#include <model/listas.h>
#include <services/registry.h>
#include <shell/idioma.h>
#include <top/inventario.h>
#include <shell/myapp.h>
#include <shell/navegador.h>

#include <comun/pantalla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>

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

void correr(const char* nombre, int nMat, int nMaq, int nMov) {
    app::reiniciarEstado();
    idiomaActual = QStringLiteral("en");
    llenar(nMat, nMaq, nMov);
    QMainWindow w;
    PantallaInventario* p = bench::abrirInventario(w, QStringLiteral("Viewer"));

    const double redibujo = bench::medir(w, 30, [&](int i) {
                                materiales.first()->cantidad = i; // a change arrives
                                if (alCambiar)
                                    alCambiar();
                                else
                                    p->refrescar();
                            }).first;
    const double cambio =
        bench::medir(w, 30, [&](int i) { p->pestanas()->setCurrentIndex(i % 2 ? 1 : 0); }).first;
    p->pestanas()->setCurrentIndex(0);
    const double tecla = bench::medir(w, 30, [&](int i) {
                             p->campoBusqueda()->setText(i % 2 ? QStringLiteral("resina 1") : QString());
                         }).first;
    std::printf("%-6s %6d materials %5d machines %7d movements: redraw %7.2f ms, tab switch %7.2f ms, search "
                "key %7.2f ms\n",
                nombre, nMat, nMaq, nMov, redibujo, cambio, tecla);
    navegador()->replaceAll(new QWidget);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    MyApp::aplicarTema();
    services::registry().setDeployment(services::DeploymentSettings{});
    correr("small", 30, 5, 100);
    correr("large", 20000, 400, 200000);
    correr("huge", 100000, 1000, 500000);
    return 0;
}
