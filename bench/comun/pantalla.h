#pragma once

// What the screen benchmarks share: a main screen in a window of the usual size, and timing
// of a step followed by painting the window.

#include <model/registros.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <top/inventario.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <algorithm>
#include <ctime>
#include <memory>
#include <utility>

namespace bench {

inline double mediana(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// CPU milliseconds of this process (on a busy machine wall time also holds the waiting).
inline double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Median and worst wall milliseconds of the runs, and their median CPU milliseconds.
struct Tiempos {
    double mediana = 0;
    double peor = 0;
    double cpu = 0;
};

// `veces` runs of f, each followed by painting the window; `antes(i)` runs untimed before each.
template <typename F, typename A> Tiempos medirTras(QMainWindow& w, int veces, A antes, F f) {
    QList<double> t, c;
    for (int i = 0; i < veces; ++i) {
        antes(i);
        QElapsedTimer r;
        r.start();
        const double c0 = cpuMs();
        f(i);
        w.repaint();
        QCoreApplication::processEvents();
        t.append(double(r.nsecsElapsed()) / 1e6);
        c.append(cpuMs() - c0);
    }
    return {mediana(t), *std::max_element(t.begin(), t.end()), mediana(c)};
}

// Median and worst milliseconds of `veces` runs of f, each followed by painting the window.
template <typename F> std::pair<double, double> medir(QMainWindow& w, int veces, F f) {
    const Tiempos t = medirTras(
        w, veces, [](int) {}, std::move(f));
    return {t.mediana, t.peor};
}

// Wall and CPU milliseconds of the runs of a step, gathered one run at a time (for benchmarks
// that alternate two cases round by round).
struct Muestras {
    QList<double> pared;
    QList<double> cpu;
};

// Runs f once, then paints the window; adds its wall and CPU time to m.
template <typename F> void cronometrar(QMainWindow& w, Muestras& m, F f) {
    QElapsedTimer r;
    r.start();
    const double c = cpuMs();
    f();
    w.repaint();
    QCoreApplication::processEvents();
    m.pared.append(double(r.nsecsElapsed()) / 1e6);
    m.cpu.append(cpuMs() - c);
}

// The window shown at the size given (the application's parts in it), events handled.
inline void mostrarVentana(QMainWindow& w, QSize tamano = QSize(1000, 720)) {
    w.setCentralWidget(new MyApp);
    w.resize(tamano);
    w.show();
    QCoreApplication::processEvents();
}

// The signed-in user of the benchmarks, of that role.
inline std::shared_ptr<Usuario> usuarioDeRol(const QString& rol) {
    Usuario u;
    u.nombre = QStringLiteral("bench");
    u.rol = rol;
    return std::make_shared<Usuario>(u);
}

// The window shown at 1000 x 720 with the main screen of a user of that role.
inline PantallaInventario* abrirInventario(QMainWindow& w, const QString& rol) {
    mostrarVentana(w);
    auto* p = new PantallaInventario(usuarioDeRol(rol));
    navegador()->replaceAll(p);
    QCoreApplication::processEvents();
    return p;
}

} // namespace bench
