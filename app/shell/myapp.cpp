/*
 * Builds the window's layers, publishes them through global pointers and shows the first screen.
 * An event filter on the whole application reports presses to the session, and a resize spreads
 * the new size to the layers.
 */
#include "myapp.h"

#include "dialogos.h"
#include "inicio.h"
#include "navegador.h"
#include "sesion.h"
#include "snackbar.h"
#include "tema.h"

#include <cloud/sync.h>

#include <QApplication>
#include <QEvent>
#include <QLocale>

void MyApp::aplicarTema() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) tema::aplicar(*app);
    // The toolkit's own texts stay in English whatever the interface language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

MyApp::MyApp(QWidget* parent) : QWidget(parent) {
    aplicarTema();
    setWindowTitle(titulo());
    setAutoFillBackground(true);
    // Sibling widgets stack in the order they are created: dialogs lie above the screens, and the
    // notices above both.
    m_navegador = new Navegador(this);
    m_capa = new CapaDialogos(m_navegador, this);
    m_avisos = new BarraAvisos(this);
    navKey = m_navegador;
    capaDialogosKey = m_capa;
    barraAvisosKey = m_avisos;
    alFallarEscritura = mostrarFalloGuardado;
    // Installed on the application, the filter sees an event before its target does, so widgets
    // need no code of their own.
    QCoreApplication::instance()->installEventFilter(this);
    // Comes last, so that a screen's constructor already finds the global pointers set.
    m_navegador->replaceAll(crearPrimeraPantalla());
}

MyApp::~MyApp() = default;

bool MyApp::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        Sesion::tocar();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e); // never consumed
}

void MyApp::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_navegador->setGeometry(rect());
    m_capa->setGeometry(rect());
    m_avisos->colocar();
}
