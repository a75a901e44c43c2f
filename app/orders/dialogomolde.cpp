/*
 * Asks for a mould's data in one dialog that serves both a new mould and an existing one, and
 * saves the result. A null `molde` means a new one. The fields are filled from the record, the
 * save button passes their text through revisarMolde(), and accepted values wait in a separate
 * Molde until the dialog has closed. Only then are they written, so a cancelled or refused edit
 * leaves the record as it was.
 */
#include "dialogomolde.h"

#include "reglasmoldes.h"

#include <cloud/nube.h>
#include <model/listas.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* campo(QVBoxLayout* destino, const char* nombre, const QString& etiqueta, const QString& valor) {
    return camposdialogo::campo(destino, QString::fromLatin1(nombre), etiqueta, valor);
}

// Translates for display only; the selector keeps the stored word as item data. A word outside the
// three known states is shown unchanged.
QString etiquetaEstado(const QString& estado) {
    if (estado == kMoldeEnRack) return textoIdioma("In rack", "En rack");
    if (estado == kMoldeEnMaquina) return textoIdioma("On machine", "En máquina");
    if (estado == kMoldeMantenimiento) return textoIdioma("Maintenance", "Mantenimiento");
    return estado;
}

} // namespace

QCoro::Task<void> dialogoMolde(QWidget*, std::shared_ptr<Molde> molde, std::shared_ptr<Usuario> usuario) {
    // The user is needed further down, for the name in "Added by" and for saving a new mould.
    if (!usuario) co_return;
    // Null for a new mould. The raw pointer stays valid during the wait because the coroutine
    // keeps its `molde` parameter.
    const Molde* editado = molde.get();
    // Reads any text field through a pointer to member, giving an empty string for a new mould, so
    // the fields below need no case of their own.
    const auto valor = [&](QString Molde::*campoMolde) { return molde ? (*molde).*campoMolde : QString(); };
    auto* d = new Dialogo(molde ? QStringLiteral("Edit Mold") : QStringLiteral("New Mold"));
    d->setObjectName(QStringLiteral("dialogoMolde"));
    QVBoxLayout* cuerpo = d->cuerpo();

    QLineEdit* codigo = campo(cuerpo, "campoCodigo", textoIdioma("Code (empty = automatic)", "Código (vacío = automático)"),
                              valor(&Molde::codigo));
    QLineEdit* nombre = campo(cuerpo, "campoNombre", textoIdioma("Part / Mold name *", "Nombre de parte / molde *"),
                              valor(&Molde::nombre));
    QLineEdit* numero = campo(cuerpo, "campoNumero",
                              textoIdioma("Mold number (engraved on the mold)", "Número de molde (grabado en el molde)"),
                              valor(&Molde::numeroMolde));
    QLineEdit* cliente =
        campo(cuerpo, "campoCliente", textoIdioma("Client / Company", "Cliente / Compañía"), valor(&Molde::cliente));
    QLineEdit* maquina = campo(cuerpo, "campoMaquina", textoIdioma("Machine", "Máquina"), valor(&Molde::maquina));
    // A count of 4 is shown as "4"; 0 or less leaves the field empty, so an unset count does not
    // look like a real one.
    QLineEdit* cavidades = campo(cuerpo, "campoCavidades", textoIdioma("Cavities", "Cavidades"),
                                 molde && molde->cavidades >= 1 ? QString::number(molde->cavidades) : QString());
    // Only a hint for on-screen keyboards: letters can still be typed elsewhere, and the text
    // reaches revisarMolde() as it stands.
    cavidades->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* fila = new QHBoxLayout;
    fila->setSpacing(10);
    auto* izquierda = new QVBoxLayout;
    auto* derecha = new QVBoxLayout;
    QLineEdit* rack = campo(izquierda, "campoRack", QStringLiteral("Rack"), valor(&Molde::rack));
    QLineEdit* posicion = campo(derecha, "campoPosicion", textoIdioma("Position", "Posición"), valor(&Molde::posicion));
    fila->addLayout(izquierda, 1);
    fila->addLayout(derecha, 1);
    cuerpo->addLayout(fila);

    cuerpo->addWidget(partes::etiqueta(textoIdioma("Status", "Estado"), 9, false, tema::blanco(0.7)));
    auto* estado = new QComboBox;
    estado->setObjectName(QStringLiteral("selectorEstado"));
    for (const QString& e : estadosMolde()) estado->addItem(etiquetaEstado(e), e);
    const QString actual = molde ? molde->estado : kMoldeEnRack;
    // A word written by another device or an older version is offered as it is, so that
    // saving other fields does not rewrite it.
    if (estado->findData(actual) < 0) estado->addItem(actual, actual);
    // The line above has added any missing word, so this search finds an entry.
    estado->setCurrentIndex(estado->findData(actual));
    cuerpo->addWidget(estado);

    QLineEdit* notas = campo(cuerpo, "campoNotas", textoIdioma("Notes", "Notas"), valor(&Molde::notas));
    // An existing mould keeps the name of its creator here, whoever edits it; a new one shows the
    // current user. The label is not among the values collected on saving.
    QLabel* agregado = partes::etiqueta(QStringLiteral("Added by: ") + (molde ? molde->creadoPor : usuario->nombre) +
                                            QStringLiteral(" (automatic, cannot be changed)"),
                                        9, false, tema::blanco(0.5));
    agregado->setObjectName(QStringLiteral("agregadoPor"));
    cuerpo->addWidget(agregado);

    // Shared with the save handler, which holds copies of its captures and could not otherwise
    // hand its result back.
    auto valores = std::make_shared<Molde>();
    camposdialogo::accionesGuardar(d, [=] {
        DatosMolde datos;
        datos.codigo = codigo->text();
        datos.nombre = nombre->text();
        datos.numeroMolde = numero->text();
        datos.cliente = cliente->text();
        datos.maquina = maquina->text();
        datos.cavidades = cavidades->text();
        datos.rack = rack->text();
        datos.posicion = posicion->text();
        // Takes the stored word and not the visible label, so the saved state does not depend on
        // the language in use.
        datos.estado = estado->currentData().toString();
        datos.notas = notas->text();
        RevisionMolde r = revisarMolde(datos, editado);
        // Filled only by a check without error; the returned text tells the dialog the outcome,
        // empty meaning accepted.
        if (r.error.isEmpty()) *valores = std::move(r.valores);
        return r.error;
    });

    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    if (!r) co_return;
    if (!molde) {
        guardarMoldeNuevo(*valores, *usuario);
        co_return;
    }
    // Checked after the wait, because the mould may have been deleted while the dialog was open,
    // and `molde` would still keep its record alive. contains() compares the shared pointers, so
    // it looks for this very record and not for one with equal data.
    if (camposdialogo::borradoEnOtroDispositivo(
            molde.get(), listaMoldes.contains(molde),
            textoIdioma("This mold was deleted on another device; nothing was saved.",
                        "Este molde se eliminó en otro dispositivo; no se guardó nada.")))
        co_return;
    guardarMoldeEditado(*molde, *valores);
}
