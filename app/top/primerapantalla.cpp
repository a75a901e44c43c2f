/*
 * Chooses the screen the program starts with and builds the one that asks for the company
 * identifier. At load it registers two makers with the shell; at start the first gives the
 * identifier screen while `empresaIdActual` is empty, else the sign-in screen. The identifier
 * screen checks and keeps what was typed, starts the check of the initial accounts and then
 * replaces itself with the sign-in screen. Both ways to sign-in start that check first, and only
 * once an identifier is set.
 */
#include "primerapantalla.h"

#include "login.h"

#include <shell/cuentasiniciales.h>
#include <shell/empresa.h>
#include <shell/empresaid.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/navegador.h>
#include <shell/tema.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Made known to the shell when the library loads.
const bool pantallasDeInicioFijadas = [] {
    // The lambdas run when the shell asks for a screen, not at load, so the identifier is read at
    // that moment. The second maker gives the sign-in screen without the accounts check, which
    // continuar does itself.
    fijarPantallasDeInicio(
        [] () -> QWidget* {
            if (empresaIdActual.isEmpty()) return new PantallaEmpresaInicial;
            revisarCuentasIniciales(); // its read goes before the sign-in screen's load
            return new PantallaLogin;
        },
        [] () -> QWidget* { return new PantallaLogin; });
    return true;
}();

} // namespace

namespace {

// A centred column at most `ancho` wide.
QVBoxLayout* columnaCentrada(QWidget* pantalla, int ancho) {
    // `pantalla` must not have a layout yet, as this one becomes its own. The returned column
    // belongs to the inner box, and the stretches around the box keep it in the middle in both
    // directions.
    auto* fuera = new QVBoxLayout(pantalla);
    auto* caja = new QWidget;
    caja->setFixedWidth(ancho);
    // In a row with stretches rather than aligned, so that wrapped texts get their height.
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    fila->addWidget(caja);
    fila->addStretch(1);
    fuera->addStretch(1);
    fuera->addLayout(fila);
    fuera->addStretch(1);
    auto* col = new QVBoxLayout(caja);
    col->setSpacing(12);
    return col;
}

QLabel* encabezado(const QString& texto) {
    auto* l = new QLabel(texto);
    QFont f = l->font();
    f.setPointSize(18);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

PantallaEmpresaInicial::PantallaEmpresaInicial(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pantallaEmpresaInicial"));
    auto* col = columnaCentrada(this, 460);
    col->addWidget(tema::etiquetaIcono(QStringLiteral("factory"), 56, tema::primario), 0, Qt::AlignHCenter);
    col->addWidget(encabezado(textoIdioma("Welcome to Dravont Materials", "Bienvenido a Dravont Materials")));
    auto* nota = new QLabel(textoIdioma("Type your company identifier. Every device of the company uses the same one.",
                                        "Escribe el identificador de tu empresa. Todos los equipos de la empresa usan "
                                        "el mismo."));
    nota->setWordWrap(true);
    nota->setAlignment(Qt::AlignCenter);
    col->addWidget(nota);
    m_campo = new QLineEdit;
    m_campo->setPlaceholderText(textoIdioma("Company identifier", "Identificador de la empresa"));
    col->addWidget(m_campo);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("errorDialogo"));
    // Hidden until an identifier is refused; error() relies on this to tell whether there is an
    // error.
    m_error->hide();
    col->addWidget(m_error);
    // An empty note means there is nothing to tell, and then no label is made.
    if (const QString nuevo = notaArchivoAjustesNuevo(); !nuevo.isEmpty()) {
        auto* ajustes = new QLabel(nuevo);
        ajustes->setObjectName(QStringLiteral("notaAjustesNuevos"));
        ajustes->setWordWrap(true);
        ajustes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ajustes->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::blanco(0.6))));
        col->addWidget(ajustes);
    }
    auto* boton = new QPushButton(textoIdioma("Continue", "Continuar"));
    boton->setObjectName(QStringLiteral("botonPrincipal"));
    col->addWidget(boton);
    connect(boton, &QPushButton::clicked, this, &PantallaEmpresaInicial::continuar);
    // Enter in the field does the same as the button.
    connect(m_campo, &QLineEdit::returnPressed, this, &PantallaEmpresaInicial::continuar);
}

// isHidden looks at the label's own state, whereas isVisible would also be false while the screen
// itself is not shown yet.
QString PantallaEmpresaInicial::error() const { return m_error->isHidden() ? QString() : m_error->text(); }

void PantallaEmpresaInicial::continuar() {
    const QString motivo = motivoEmpresaIdInvalido(m_campo->text());
    // An empty reason means the text is valid. The order matters: `||` stops at a reason, so
    // fijarEmpresaId is not called with a refused identifier.
    if (!motivo.isEmpty() || !fijarEmpresaId(m_campo->text())) {
        m_error->setText(motivo);
        m_error->setWordWrap(true);
        m_error->show();
        return;
    }
    revisarCuentasIniciales(); // its read goes before the sign-in screen's load
    // Replaces instead of pushing, so going back does not lead to this screen. It is the last
    // step, and no member is touched after it.
    if (Navegador* nav = navegador()) nav->replace(RutaAnimada(crearPantallaEntrada()));
}
