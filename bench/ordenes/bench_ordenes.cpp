// The Orders tab of a small (200 orders) and a large plant (20,000 orders), round by round in
// turn: a redraw after a live change as a refill tells it (the list, the five counts and the
// painting), a search
// keystroke and a state chip. Lists are filled directly, the store is not involved.

#include <cloud/sync.h>
#include <model/cambios.h>
#include <model/listas.h>
#include <orders/pestanaordenes.h>
#include <services/registry.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <top/app.h>
#include <top/inventario.h>

#include <comun/pantalla.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>

namespace {

const QStringList kEstados{QStringLiteral("Pending"), QStringLiteral("Running"), QStringLiteral("Completed"),
                           QStringLiteral("Canceled")};

// Orders newest first, as the list holds them.
QList<std::shared_ptr<OrdenProduccion>> planta(int n) {
    QList<std::shared_ptr<OrdenProduccion>> r;
    for (int i = n - 1; i >= 0; --i) {
        auto o = std::make_shared<OrdenProduccion>();
        o->id = QStringLiteral("ORD-%1").arg(1700000000000LL + i);
        o->numeroOrden = QString::number(10000 + i);
        o->cliente = QStringLiteral("Cliente %1").arg(i % 50);
        o->parteNumero = QStringLiteral("P-%1").arg(i % 700);
        o->parteNombre = QStringLiteral("Tapa %1").arg(i % 90);
        o->po = QStringLiteral("PO-%1").arg(i);
        o->maquina = i % 4 ? QStringLiteral("Engel %1").arg(i % 40) : QString();
        o->cantidadPiezas = 1000 + i % 5000;
        o->estado = kEstados.at(i % 10 == 0 ? 3 : i % 3);
        o->fechaCreacion = QStringLiteral("2024-03-05T10:%1:00.000").arg(i % 60, 2, 10, QLatin1Char('0'));
        r.append(o);
    }
    return r;
}

struct Caso {
    const char* nombre;
    QList<std::shared_ptr<OrdenProduccion>> ordenes;
    bench::Muestras redibujo, tecla, chip;
};

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    bench::prepararPantallas();
    app::reiniciarEstado();
    idiomaActual = QStringLiteral("en");

    QMainWindow w;
    PantallaInventario* p = bench::abrirInventario(w, QStringLiteral("Admin"));
    auto* t = p->findChild<PestanaOrdenes*>();
    if (!t) return 1;
    p->pestanas()->setCurrentIndex(p->pestanas()->indexOf(t));
    QCoreApplication::processEvents();

    Caso casos[] = {{"small", planta(200), {}, {}, {}}, {"large", planta(20000), {}, {}, {}}};
    const auto redibujar = [p] {
        if (alCambiar) alCambiar();
        else p->refrescar();
    };
    for (int ronda = 0; ronda < 12; ++ronda) {
        for (Caso& c : casos) {
            // This plant's orders, shown from the top, and its search keys made (untimed).
            listaOrdenes = c.ordenes;
            t->chips().at(0)->click();
            t->campoBusqueda()->setText(QStringLiteral("x"));
            t->campoBusqueda()->clear();
            redibujar();
            w.repaint();
            QCoreApplication::processEvents();
            for (int i = 0; i < 3; ++i)
                bench::cronometrar(w, c.redibujo, [&] {
                    // A change arrives, as a live refill tells it (cambios.h).
                    const auto& o = listaOrdenes.at((ronda * 7 + i * 13) % listaOrdenes.size());
                    o->estado = kEstados.at((ronda + i) % 4);
                    cambiosOrdenes.anotar(listaOrdenes.size(), listaOrdenes.size(), {o}, {});
                    redibujar();
                });
            for (int i = 0; i < 2; ++i)
                bench::cronometrar(w, c.tecla, [&] {
                    t->campoBusqueda()->setText(i % 2 ? QString() : QStringLiteral("cliente 1"));
                });
            for (int i = 0; i < 2; ++i)
                bench::cronometrar(w, c.chip, [&] { t->chips().at((ronda + i) % 5)->click(); });
        }
    }
    for (const Caso& c : casos)
        std::printf("%-6s %6lld orders: redraw after a change %7.2f ms (cpu %6.2f, worst %7.2f), search key %7.2f ms "
                    "(cpu %6.2f), state chip %7.2f ms (cpu %6.2f)\n",
                    c.nombre, static_cast<long long>(c.ordenes.size()), bench::mediana(c.redibujo.pared),
                    bench::mediana(c.redibujo.cpu), *std::max_element(c.redibujo.pared.begin(), c.redibujo.pared.end()),
                    bench::mediana(c.tecla.pared), bench::mediana(c.tecla.cpu), bench::mediana(c.chip.pared),
                    bench::mediana(c.chip.cpu));
    listaOrdenes.clear();
    navegador()->replaceAll(new QWidget);
    QCoreApplication::processEvents();
    return 0;
}
