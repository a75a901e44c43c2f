// The Materials tab of the main screen with 50 and with 5,000 materials in the same run, for a
// user who may move stock (the cards carry their buttons; one material in four has a photo):
// the cost of a search keystroke (filter and redraw), of a redraw after a change, and of
// scrolling the list by a page. Lists are filled directly, the store is not involved.

#include <comun/pantalla.h>

#include <cloud/sync.h>
#include <model/listas.h>
#include <services/registry.h>
#include <shell/idioma.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <top/app.h>
#include <top/inventario.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>

namespace {

using bench::abrirInventario;
using bench::mediana;
using bench::medir;

QByteArray foto(int i) {
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 37 % 360, 160, 200));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 80);
    return b;
}

void llenar(int n) {
    materiales.clear();
    listaMaquinas.clear();
    movimientos.clear();
    for (int i = 0; i < n; ++i) {
        auto m = std::make_shared<MaterialDravont>();
        m->codigo = QStringLiteral("MT%1").arg(i, 5, 10, QLatin1Char('0'));
        m->nombre = QStringLiteral("Resina Polipropileno %1").arg(i % 97);
        m->grado = QStringLiteral("Grado-%1").arg(i % 13);
        m->lote = QStringLiteral("Lote-%1").arg(i);
        m->ubicacion = QStringLiteral("Rack %1 nivel %2").arg(i % 40).arg(i % 5);
        m->cantidad = i % 500;
        m->stockMinimo = i % 7 == 0 ? 100 : 0;
        if (i % 4 == 0) m->fotos->append(foto(i));
        materiales.append(m);
    }
}

void correr(int n) {
    app::reiniciarEstado();
    idiomaActual = QStringLiteral("en");
    llenar(n);
    QMainWindow w;
    PantallaInventario* p = abrirInventario(w, QStringLiteral("Editor"));
    p->pestanas()->setCurrentIndex(0);
    QCoreApplication::processEvents();

    // Keystrokes of a search typed and erased: each one filters and redraws the list.
    const QString busqueda = QStringLiteral("rack 1");
    const auto filtro = medir(w, 2 * int(busqueda.size()) * 3, [&](int i) {
        const int paso = i % (2 * int(busqueda.size()));
        const int largo = paso < busqueda.size() ? paso + 1 : int(2 * busqueda.size()) - paso - 1;
        p->campoBusqueda()->setText(busqueda.left(largo));
    });
    // The filter alone, without drawing.
    p->campoBusqueda()->setText(busqueda);
    QList<double> soloFiltro;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer r;
        r.start();
        const qsizetype hallados = p->estado().filtrados().size();
        soloFiltro.append(double(r.nsecsElapsed()) / 1e6 + (hallados < 0 ? 1 : 0));
    }
    p->campoBusqueda()->clear();
    QCoreApplication::processEvents();
    const auto redibujo = medir(w, 30, [&](int i) {
        materiales.first()->cantidad = i; // a change arrives
        if (alCambiar)
            alCambiar();
        else
            p->refrescar();
    });
    QScrollBar* barra = p->listaMateriales()->verticalScrollBar();
    // Down a page at a time, back to the top after the last page: every step shows other cards.
    const auto desplazar = medir(w, 60, [&](int) {
        barra->setValue(barra->value() >= barra->maximum() ? 0 : barra->value() + barra->pageStep());
    });
    std::printf("%6d materials: filter alone %6.2f ms, search key %6.2f ms (worst %6.2f), redraw %6.2f ms "
                "(worst %6.2f), "
                "scroll a page %6.2f ms (worst %6.2f)\n",
                n, mediana(soloFiltro), filtro.first, filtro.second, redibujo.first, redibujo.second,
                desplazar.first, desplazar.second);
    navegador()->replaceAll(new QWidget);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    MyApp::aplicarTema();
    services::registry().setDeployment(services::DeploymentSettings{});
    correr(50);
    correr(5000);
    correr(50);
    correr(5000);
    return 0;
}
