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

// The window shown at 1000 x 720 with the main screen of a user of that role.
inline PantallaInventario* abrirInventario(QMainWindow& w, const QString& rol) {
    w.setCentralWidget(new MyApp);
    w.resize(1000, 720);
    w.show();
    QCoreApplication::processEvents();
    Usuario u;
    u.nombre = QStringLiteral("bench");
    u.rol = rol;
    auto* p = new PantallaInventario(std::make_shared<Usuario>(u));
    navegador()->replaceAll(p);
    QCoreApplication::processEvents();
    return p;
}

} // namespace bench
