/*
 * Lets the user pick a running machine in a dialog and registers them on it.
 * elegirYRegistrarMaquina drives the sequence: elegirMaquinaTomable shows the picker again until
 * the choice still passes lista78, and the registration follows. Between these steps the machine
 * travels as a name and is looked up again in listaMaquinas after the dialog, because the list can
 * change while it is open. An empty result means that nothing was chosen or that the flow must not
 * go on.
 */
#include "selectormaquina.h"

#include "operadores.h"

#include <cloud/nube.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

// Decides both what the picker offers and whether a choice still holds when it closes. A machine
// with an operator qualifies only if operadorEsDeOtroTurno72 places that operator in another shift
// at `momento`; blank texts count as empty.
bool lista78(const Maquina& m, const FechaHora& momento) {
    if (!m.enUso) return false;
    if (recortar(m.usoMoldeCodigo).isEmpty()) return false;
    // Either the code or the name of the material is enough; the machine is left out only when
    // both are blank.
    if (recortar(m.usoMaterialCodigo).isEmpty() && recortar(m.usoMaterial).isEmpty()) return false;
    return recortar(m.operadorActual).isEmpty() || operadorEsDeOtroTurno72(m, momento);
}

MaquinasDelSelector maquinasDelSelector(const FechaHora& momento) {
    MaquinasDelSelector r;
    for (const auto& m : listaMaquinas) {
        if (!lista78(*m, momento)) continue;
        (m->esAutomatica78() ? r.automaticas : r.operador).append(m);
    }
    // Plain text order, not numeric: "Machine 10" comes before "Machine 2".
    const auto porNombre = [](const auto& a, const auto& b) { return a->nombre < b->nombre; };
    std::stable_sort(r.operador.begin(), r.operador.end(), porNombre);
    std::stable_sort(r.automaticas.begin(), r.automaticas.end(), porNombre);
    return r;
}

namespace {

// One machine of the picker: its name, an arrow and, when it has an operator, the shift change.
QPushButton* filaMaquina(const Maquina& m, Dialogo* d) {
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("filaMaquina"));
    b->setProperty("maquina", m.nombre);
    b->setCursor(Qt::PointingHandCursor);
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(12, 8, 12, 8);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto* nombre = new QLabel(m.nombre);
    QFont f = nombre->font();
    f.setBold(true);
    f.setPointSize(12);
    nombre->setFont(f);
    textos->addWidget(nombre);
    // The rows come from lista78, so an operator still named here belongs to another shift and is
    // shown as the previous one.
    if (!recortar(m.operadorActual).isEmpty()) {
        auto* antes = new QLabel(textoIdioma("Previous operator", "Operador anterior") +
                                 QStringLiteral(": ") + m.operadorActual + QStringLiteral(" · ") +
                                 textoIdioma("Shift change", "Cambio de turno"));
        antes->setObjectName(QStringLiteral("operadorAnterior"));
        antes->setStyleSheet(QStringLiteral("color: %1;").arg(tema::ambar.name()));
        textos->addWidget(antes);
    }
    l->addLayout(textos, 1);
    l->addWidget(tema::etiquetaIcono(QStringLiteral("chevron_right"), 22, tema::blanco(0.7)));
    // A QPushButton takes its size hint from its own text and icon, not from a layout placed
    // inside it. Without this minimum the row could be squeezed and its labels cut off.
    b->setMinimumHeight(l->sizeHint().height());
    // The name is copied because the click comes after this function has returned, when the
    // reference `m` may no longer be valid.
    const QString elegido = m.nombre;
    QObject::connect(b, &QPushButton::clicked, d, [d, elegido] { d->responder(elegido); });
    return b;
}

} // namespace

// The machines are gathered once, before the dialog opens, and the rows are not refreshed while it
// waits. That is why elegirMaquinaTomable tests the answer again.
QCoro::Task<std::optional<QString>> elegirMaquinaOperador() {
    const MaquinasDelSelector maquinas = maquinasDelSelector(FechaHora::ahora());
    auto* d =
        new Dialogo(textoIdioma("Which machine are you on today?", "¿En qué máquina estás hoy?"), false);
    d->setObjectName(QStringLiteral("selectorMaquina"));
    if (maquinas.operador.isEmpty() && maquinas.automaticas.isEmpty()) {
        auto* vacio = new QLabel(
            textoIdioma("No operating machines available", "No hay máquinas en operación disponibles"));
        vacio->setWordWrap(true);
        d->cuerpo()->addWidget(vacio);
        d->agregarAccion(textoIdioma("Back", "Volver"), [d] { d->cerrarSinRespuesta(); });
    } else {
        QList<QWidget*> filas;
        for (const auto& m : maquinas.operador)
            filas.append(filaMaquina(*m, d));
        if (!maquinas.automaticas.isEmpty()) {
            auto* titulo = new QLabel(textoIdioma("Automatic machines to watch", "Automáticas para vigilar"));
            titulo->setObjectName(QStringLiteral("tituloAutomaticas"));
            QFont f = titulo->font();
            f.setBold(true);
            titulo->setFont(f);
            titulo->setContentsMargins(0, 8, 0, 0);
            filas.append(titulo);
            for (const auto& m : maquinas.automaticas)
                filas.append(filaMaquina(*m, d));
        }
        camposdialogo::ponerFilas(d, filas);
    }
    co_return co_await mostrarDialogoDe<QString>(d);
}

// Users with another role are not registered and get false. The last argument is true for machines
// with an operator and false for automatic ones.
bool registrarOperadorDesdePicker76(Maquina& maquina, Usuario& usuario) {
    if (usuario.rol != QLatin1String("Operator")) return false;
    return registrarOperadorAhora(maquina, usuario, usuario.nombre, !maquina.esAutomatica78());
}

namespace {

// Hands back shared ownership, so the machine stays alive for the caller even if the list drops it
// meanwhile. Null when no name matches exactly.
std::shared_ptr<Maquina> maquinaDeNombre(const QString& nombre) {
    for (const auto& m : listaMaquinas)
        if (m->nombre == nombre) return m;
    return nullptr;
}

} // namespace

// `sigue` is taken by value so that it lives in the coroutine across each wait; a reference could
// outlast the caller's object.
QCoro::Task<std::optional<QString>> elegirMaquinaTomable(std::function<bool()> sigue) {
    for (;;) {
        QCoro::Task<std::optional<QString>> picker = elegirMaquinaOperador();
        const std::optional<QString> nombre = co_await std::move(picker);
        // `sigue` is asked straight after the wait, before the lists are read or a message is
        // shown, since the flow may have ended while the dialog was open.
        if (!sigue() || !nombre) co_return std::nullopt;
        // A name that is no longer in the list does not reopen the picker: it is returned, and
        // elegirYRegistrarMaquina ends without a result when its own lookup finds nothing.
        const std::shared_ptr<Maquina> maquina = maquinaDeNombre(*nombre);
        // The list may have changed while the picker was open (another operator registered).
        if (maquina && !lista78(*maquina, FechaHora::ahora())) {
            mostrarSnackBar(textoIdioma("That machine was just taken. Choose your machine again.",
                                        "Esa máquina acaba de ser tomada. Elige tu máquina otra vez."));
            continue;
        }
        co_return nombre;
    }
}

// Holding the user by shared pointer keeps it alive while the dialog is open, as it is needed only
// afterwards.
QCoro::Task<std::optional<MaquinaRegistrada>> elegirYRegistrarMaquina(std::shared_ptr<Usuario> usuario,
                                                                      std::function<bool()> sigue) {
    QCoro::Task<std::optional<QString>> eleccion = elegirMaquinaTomable(std::move(sigue));
    const std::optional<QString> nombre = co_await std::move(eleccion);
    if (!nombre) co_return std::nullopt;
    const std::shared_ptr<Maquina> maquina = maquinaDeNombre(*nombre);
    if (!maquina) co_return std::nullopt;
    MaquinaRegistrada r;
    r.maquina = maquina;
    // The result carries the machine whatever this returns, so a false here does not mean that the
    // choice failed.
    r.reactivada = registrarOperadorDesdePicker76(*maquina, *usuario);
    co_return r;
}
