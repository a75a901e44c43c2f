#pragma once

// Finding and driving the application's dialogs in a test: the open ones, their buttons and
// fields, and the main window they open over.

#include <shell/dialogos.h>
#include <shell/myapp.h>
#include <shell/navegador.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace prueba {

// The open dialog of that object name, or null.
inline Dialogo* dialogoAbierto(const QString& nombre) {
    if (!capaDialogosKey) return nullptr;
    const auto abiertos = capaDialogosKey->abiertos();
    for (Dialogo* d : abiertos)
        if (d->objectName() == nombre) return d;
    return nullptr;
}

// The topmost open dialog, or null.
inline Dialogo* ultimoDialogo() {
    const auto abiertos = capaDialogosKey ? capaDialogosKey->abiertos() : QList<Dialogo*>();
    return abiertos.isEmpty() ? nullptr : abiertos.constLast();
}

// Waits for the dialog of that object name to open; null (and the case failed) when it does not.
inline Dialogo* esperarDialogo(const char* nombre) {
    Dialogo* d = nullptr;
    [&] { QTRY_VERIFY((d = dialogoAbierto(QString::fromUtf8(nombre))) != nullptr); }();
    return d;
}

// The push button with that text, or null.
inline QPushButton* boton(QWidget* en, const QString& texto) {
    if (!en) return nullptr;
    for (QPushButton* b : en->findChildren<QPushButton*>())
        if (b->text() == texto) return b;
    return nullptr;
}

// Clicks the button with that text; the case fails when there is none.
inline void clic(QWidget* en, const QString& texto) {
    QVERIFY(en);
    QPushButton* b = boton(en, texto);
    QVERIFY2(b, qPrintable(texto));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Puts the text in the line edit of that object name; the case fails when there is none.
inline void escribir(QWidget* en, const char* campo, const QString& texto) {
    QVERIFY(en);
    auto* e = en->findChild<QLineEdit*>(QString::fromUtf8(campo));
    QVERIFY2(e, campo);
    e->setText(texto);
}

// Clicks the option of a simple dialog that gives `valor`.
inline bool elegir(Dialogo* d, const QString& valor) {
    for (QPushButton* b : d->findChildren<QPushButton*>(QStringLiteral("opcion")))
        if (b->property("valor").toString() == valor) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    return false;
}

// A main window of that size holding the application's root, shown.
inline bool abrirVentanaApp(std::unique_ptr<QMainWindow>& ventana, int ancho, int alto) {
    ventana = std::make_unique<QMainWindow>();
    ventana->setCentralWidget(new MyApp);
    ventana->resize(ancho, alto);
    ventana->show();
    return QTest::qWaitForWindowExposed(ventana.get());
}

// Pushes the screen over `debajo` (a plain screen when none); true once it is the one shown.
inline bool empujarPantalla(QWidget* p, QWidget* debajo = nullptr) {
    navegador()->replaceAll(debajo ? debajo : new QWidget);
    navegador()->push(RutaAnimada(p));
    return QTest::qWaitFor([p] { return navegador()->actual() == p && estaMostrada(p); });
}

} // namespace prueba
