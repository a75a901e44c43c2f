/*
 * Shows the recorded sign-ins as cards that follow the store while the screen exists. The
 * constructor builds a stack of three pages (busy bar, centred message, card list), then either
 * shows a refusal to a user who is not an administrator or opens a live query. A snapshot that
 * arrives while the screen is shown replaces the cards or, when it is empty, brings up a message;
 * an error brings up a message too. The destructor cancels the query.
 */
#include "accesos.h"

#include "usuarios.h"

#include <shell/barra.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/roles.h>
#include <shell/sesion.h>
#include <shell/tema.h>

#include <cloud/lectura.h>
#include <cloud/nube.h>
#include <model/formato.h>
#include <model/listas.h>

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The signed-in user (by the exact stored name) is an administrator.
bool adminConectado() {
    // With nobody signed in the answer is no, before a stored user with an empty name could match.
    if (usuarioActual.isEmpty()) return false;
    for (const auto& u : listaUsuarios)
        if (u->nombre == usuarioActual) return esAdminRol(u->rol);
    // A signed-in name that is missing from the list counts as no administrator.
    return false;
}

} // namespace

PantallaAccesos::PantallaAccesos(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pantallaAccesos"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    BarraSuperior* barraSuperior = barraConVolver(this, textoIdioma("Access log", "Registro de accesos"));
    barraSuperior->agregarDerecha(chipUsuarioActual(usuarioActual));
    col->addWidget(barraSuperior);

    // The first page added to a QStackedWidget becomes the current one, so the busy bar shows
    // until another page is set.
    m_pila = new QStackedWidget;
    auto* cargando = new QWidget;
    cargando->setObjectName(QStringLiteral("cargando"));
    auto* lc = new QVBoxLayout(cargando);
    auto* barra = new QProgressBar;
    barra->setObjectName(QStringLiteral("cargandoAccesos"));
    barra->setRange(0, 0); // busy
    barra->setTextVisible(false);
    barra->setFixedWidth(160);
    lc->addWidget(barra, 0, Qt::AlignCenter);
    m_pila->addWidget(cargando);

    m_texto = new QLabel;
    m_texto->setObjectName(QStringLiteral("textoAccesos"));
    m_texto->setAlignment(Qt::AlignCenter);
    m_texto->setWordWrap(true);
    m_texto->setStyleSheet(QStringLiteral("color: %1;").arg(tema::blanco(0.5).name(QColor::HexArgb)));
    m_pila->addWidget(m_texto);

    m_modelo = new ModeloTarjetas;
    m_lista = listaDeTarjetas(m_modelo);
    m_lista->setObjectName(QStringLiteral("listaAccesos"));
    m_pila->addWidget(m_lista);
    col->addWidget(m_pila, 1);

    // Decided once, at construction: the early return means that a refused user's screen never
    // starts the query.
    if (!adminConectado()) {
        mostrarTexto(textoIdioma("Only administrators can see the access log",
                                 "Solo los administradores pueden ver el registro de accesos"));
        return;
    }
    // The callbacks hold a QPointer, which turns null when the widget is destroyed, and ask
    // estaMostrada before they touch a page.
    QPointer<PantallaAccesos> self(this);
    m_consulta = Nube::accesosStream(
        [self](const docstore::QuerySnapshot& s) {
            if (estaMostrada(self)) self->mostrarEntradas(s);
        },
        [self](const docstore::Error&) {
            if (estaMostrada(self))
                self->mostrarTexto(textoIdioma("Could not load the access log", "No se pudo cargar el registro de accesos"));
        });
    // No store or no company: the query cannot run at all.
    if (!m_consulta.isActive())
        mostrarTexto(textoIdioma("Could not load the access log", "No se pudo cargar el registro de accesos"));
}

PantallaAccesos::~PantallaAccesos() { m_consulta.cancel(); }

// The separator appears only when there is a role: role "Admin" gives "Admin · " and the time, an
// empty role gives the time alone.
Tarjeta PantallaAccesos::tarjetaDe(const docstore::Map& entrada) {
    const lectura::Doc d(entrada);
    const QString origen = d.texto(QStringLiteral("origen"));
    const QString rol = d.texto(QStringLiteral("rol"));
    const QString cuando = fmtFechaIso(d.texto(QStringLiteral("fechaHora")));
    Tarjeta t;
    // Any other origin, an empty one included, gets the login icon; the origin itself is still
    // printed at the end of the card.
    t.icono = origen == QLatin1String("team-page") ? QStringLiteral("public") : QStringLiteral("login");
    t.titulo = d.texto(QStringLiteral("usuario"));
    t.subtitulo = rol.isEmpty() ? cuando : rol + QStringLiteral(" · ") + cuando;
    t.textoFinal = origen;
    return t;
}

// Cards are rebuilt from the whole snapshot, in its order, not patched with changes. A later
// snapshot with entries brings the list back after a message.
void PantallaAccesos::mostrarEntradas(const docstore::QuerySnapshot& s) {
    if (s.docs.isEmpty()) {
        mostrarTexto(textoIdioma("No accesses recorded yet", "Aún no hay accesos registrados"));
        return;
    }
    QList<Tarjeta> tarjetas;
    tarjetas.reserve(s.docs.size());
    for (const auto& doc : s.docs) tarjetas.append(tarjetaDe(doc.data));
    m_modelo->fijar(std::move(tarjetas));
    m_pila->setCurrentWidget(m_lista);
}

// Only the page changes: cards set earlier stay in the model behind the message.
void PantallaAccesos::mostrarTexto(const QString& texto) {
    m_texto->setText(texto);
    m_pila->setCurrentWidget(m_texto);
}
