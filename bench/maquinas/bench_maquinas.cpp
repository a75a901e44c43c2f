// The Machines tab with a small and a large plant in memory: the cost of a redraw after a
// change (the list, the five counts and the production to review of every machine), of a
// search keystroke and of a filter chip. Lists are filled directly, the store is not involved.

#include <cloud/sync.h>
#include <machines/pestanamaquinas.h>
#include <model/listas.h>
#include <services/registry.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <top/app.h>
#include <top/inventario.h>

#include <comun/pantalla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>

namespace {

// Both global lists are emptied first, because the three runs share them and would otherwise pile
// up. Every record picks its machine with i % nMaquinas, so nMaquinas must be above zero whenever
// records are asked for.
void llenar(int nMaquinas, int nRegistros) {
    listaMaquinas.clear();
    produccion.clear();
    for (int i = 0; i < nMaquinas; ++i) {
        auto m = std::make_shared<Maquina>();
        m->nombre = QStringLiteral("M-%1").arg(i, 3, 10, QLatin1Char('0'));
        m->marca = i % 2 ? QStringLiteral("Engel") : QStringLiteral("Haitian");
        m->modelo = QStringLiteral("X%1").arg(i % 17);
        m->capacidadToneladas = 100 + i % 400;
        m->enUso = i % 3 != 0;
        m->usoOrden = QStringLiteral("%1").arg(1000 + i);
        m->usoMoldeCodigo = QStringLiteral("MO%1").arg(i);
        m->pausada = i % 11 == 0;
        m->esperaMotivo = i % 13 == 0 ? QStringLiteral("Mechanic") : QString();
        m->operadorActual = m->enUso ? QStringLiteral("op%1").arg(i % 30) : QString();
        m->modoTrabajo = i % 9 == 0 ? QStringLiteral("automatica") : QStringLiteral("operador");
        listaMaquinas.append(m);
    }
    for (int i = 0; i < nRegistros; ++i) {
        auto r = std::make_shared<RegistroProduccion>();
        const int maq = i % nMaquinas;
        r->maquina = listaMaquinas.at(maq)->nombre;
        // Machine 7 runs order 1007. The machine counts main passes are multiples of 5, so i % 5
        // equals maq % 5 and the earlier orders fall on machines 0, 5, 10 and so on: the records
        // of machine 5 say 1004 while it runs 1005.
        r->orden = QStringLiteral("%1").arg(1000 + maq - (i % 5 == 0 ? 1 : 0)); // some of earlier orders
        r->shots = 100;
        r->cavidades = 2;
        r->scrap = 5;
        // 100 shots of 2 cavities make 200 pieces; less 5 scrap, 195 squares and 190 leaves 5
        // unaccounted for.
        r->piezas = i % 7 == 0 ? 190 : 195; // one in seven does not square
        produccion.append(r);
    }
}

// The state is reset before the lists are filled, and the screen is opened only afterwards, so it
// is built with the plant already in memory.
void correr(const char* nombre, int nMaq, int nReg) {
    app::reiniciarEstado();
    idiomaActual = QStringLiteral("en");
    llenar(nMaq, nReg);
    QMainWindow w;
    PantallaInventario* p = bench::abrirInventario(w, QStringLiteral("Admin"));
    // The Machines tab is taken to be the last one. The lambdas below use t unchecked, so this tab
    // has to hold a PestanaMaquinasRegistro.
    p->pestanas()->setCurrentIndex(p->pestanas()->count() - 1);
    QCoreApplication::processEvents();
    auto* t = p->findChild<PestanaMaquinasRegistro*>();

    // The redraw goes through alCambiar when a callback is set, and straight to the screen
    // otherwise.
    const double redibujo = bench::medir(w, 30, [&](int i) {
                                listaMaquinas.at(i % nMaq)->pausaCorta = i % 2; // a change arrives
                                if (alCambiar)
                                    alCambiar();
                                else
                                    p->refrescar();
                            }).first;
    // Odd rounds narrow the list and even rounds bring it back whole, so neighbouring rounds never
    // set the same text.
    const double tecla = bench::medir(w, 30, [&](int i) {
                             t->campoBusqueda()->setText(i % 2 ? QStringLiteral("engel x1") : QString());
                         }).first;
    // The rounds walk through chips 0 to 4 in turn, so the tab must offer at least five.
    const double chip = bench::medir(w, 30, [&](int i) { t->chips().at(i % 5)->click(); }).first;
    std::printf("%-6s %4d machines %7d production records: redraw %7.2f ms, search key %7.2f ms, filter chip "
                "%7.2f ms\n",
                nombre, nMaq, nReg, redibujo, tecla, chip);
    // An empty widget takes the screen's place while the local window still exists, and before the
    // next run clears the lists.
    navegador()->replaceAll(new QWidget);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    MyApp::aplicarTema();
    services::registry().setDeployment(services::DeploymentSettings{});
    fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    // Records per machine do not grow with the size: 20, 750 and 500. Keep this in mind when
    // comparing the large and huge figures.
    correr("small", 10, 200);
    correr("large", 200, 150000);
    correr("huge", 1000, 500000);
    return 0;
}
