#pragma once

// What the screen benchmarks share: a window with the application's root, the main screen of a
// user of a role in it, and timing of a step followed by painting the window (wall time, and the
// process's CPU time, which leaves out waiting on a busy machine).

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

// Median and worst milliseconds of `veces` runs of f, each followed by painting the window.
template <typename F> std::pair<double, double> medir(QMainWindow& w, int veces, F f) {
    QList<double> t;
    for (int i = 0; i < veces; ++i) {
        QElapsedTimer r;
        r.start();
        f(i);
        w.repaint();
        QCoreApplication::processEvents();
        t.append(double(r.nsecsElapsed()) / 1e6);
    }
    return {mediana(t), *std::max_element(t.begin(), t.end())};
}

// CPU milliseconds of this process (the machine may be busy: wall time then includes waiting).
inline double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and CPU milliseconds of the runs of a step.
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

// The window shown at that size with the application's root.
inline void abrirVentana(QMainWindow& w, int ancho = 1000, int alto = 720) {
    w.setCentralWidget(new MyApp);
    w.resize(ancho, alto);
    w.show();
    QCoreApplication::processEvents();
}

// The signed-in user of the benchmarks, of that role.
inline std::shared_ptr<Usuario> usuario(const QString& rol) {
    auto u = std::make_shared<Usuario>();
    u->nombre = QStringLiteral("bench");
    u->rol = rol;
    return u;
}

// The window shown at 1000 x 720 with the main screen of a user of that role.
inline PantallaInventario* abrirInventario(QMainWindow& w, const QString& rol) {
    abrirVentana(w);
    auto* p = new PantallaInventario(usuario(rol));
    navegador()->replaceAll(p);
    QCoreApplication::processEvents();
    return p;
}

} // namespace bench
