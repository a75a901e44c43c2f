/*
 * Builds the form for a machine's fixed data, waits for the answer as a coroutine and passes the
 * checked values to the save functions. The typed texts go through revisarMaquina inside the Save
 * callback, and a result without an error is parked in a shared RevisionMaquina that the coroutine
 * reads after the wait. A null machine means a new record; any other one is changed in place. No
 * record is touched while the form is open.
 */
#include "dialogomaquina.h"

#include "fichamaquina.h"

#include <cloud/nube.h>
#include <model/formato.h>
#include <model/listas.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/roles.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A labelled field: the label over the input.
QLineEdit* campo(QVBoxLayout* destino, const char* nombre, const QString& etiqueta, const QString& valor) {
    return camposdialogo::campo(destino, QString::fromLatin1(nombre), etiqueta, valor);
}

QLabel* nota(const char* nombre, const QString& texto, const QColor& color) {
    QLabel* l = partes::etiqueta(texto, 9, false, color);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

} // namespace

QCoro::Task<void> dialogoMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario) {
    // The role decides which fields appear and the name is recorded as creator, so no dialog opens
    // without a user.
    if (!usuario) co_return;
    const bool admin = esAdminRol(usuario->rol);
    // Null for a new machine. The Save callback copies this raw pointer; the object behind it
    // stays alive through the shared_ptr parameter held by the coroutine.
    const Maquina* editada = maquina.get();
    auto* d = new Dialogo(maquina ? QStringLiteral("Edit Machine") : QStringLiteral("New Machine"));
    d->setObjectName(QStringLiteral("dialogoMaquina"));
    QVBoxLayout* cuerpo = d->cuerpo();

    QLineEdit* nombre = campo(cuerpo, "campoNombre",
                              textoIdioma("Number / Name * (ej. M-01)", "Número / Nombre * (ej. M-01)"),
                              maquina ? maquina->nombre : QString());
    // The lock here is only what the user sees. revisarMaquina reads enUso again at Save, so the
    // rule does not depend on the state the field was built with.
    if (nombreBloqueado(editada)) {
        nombre->setReadOnly(true);
        nombre->setEnabled(false);
        cuerpo->addWidget(nota("notaNombreBloqueado", textoNombreBloqueado(), tema::ambar));
    }
    QLineEdit* marca = campo(cuerpo, "campoMarca", textoIdioma("Brand", "Marca"), maquina ? maquina->marca : QString());
    QLineEdit* modelo =
        campo(cuerpo, "campoModelo", textoIdioma("Model", "Modelo"), maquina ? maquina->modelo : QString());
    // Capacity 0 means not given and shows as an empty field rather than "0"; the year below is
    // treated the same way for values under 1.
    QLineEdit* capacidad =
        campo(cuerpo, "campoCapacidad", textoIdioma("Capacity (tons)", "Capacidad (toneladas)"),
              maquina && maquina->capacidadToneladas > 0 ? fmtNum(maquina->capacidadToneladas) : QString());
    auto* fila = new QHBoxLayout;
    fila->setSpacing(10);
    auto* izquierda = new QVBoxLayout;
    auto* derecha = new QVBoxLayout;
    QLineEdit* anio = campo(izquierda, "campoAnio", textoIdioma("Year", "Año"),
                            maquina && maquina->anio >= 1 ? QString::number(maquina->anio) : QString());
    QLineEdit* serie = campo(derecha, "campoSerie", textoIdioma("Serial number", "Número de serie"),
                             maquina ? maquina->numeroSerie : QString());
    // With stretch factors 1 and 2 the serial number gets about two thirds of the row.
    fila->addLayout(izquierda, 1);
    fila->addLayout(derecha, 2);
    cuerpo->addLayout(fila);
    QLineEdit* notas = campo(cuerpo, "campoNotas", textoIdioma("Notes", "Notas"), maquina ? maquina->notas : QString());

    // Stays null unless the user is an administrator. The Save callback tests it to find out where
    // the work mode comes from.
    QComboBox* modo = nullptr;
    if (admin) {
        cuerpo->addWidget(partes::etiqueta(textoIdioma("Work mode", "Modo de trabajo"), 9, false, tema::blanco(0.7)));
        modo = new QComboBox;
        modo->setObjectName(QStringLiteral("selectorModo"));
        modo->addItem(textoIdioma("With operator", "Con operador"), QStringLiteral("operador"));
        modo->addItem(textoIdioma("Automatic", "Automática"), QStringLiteral("automatica"));
        // The index follows the order of the two addItem calls: 0 is with operator, 1 is
        // automatic.
        modo->setCurrentIndex(maquina && maquina->esAutomatica78() ? 1 : 0);
        cuerpo->addWidget(modo);
        // A disabled selector still returns its current data, so Save reads a mode here too;
        // guardarMaquinaEditada does not apply it while the machine is in use.
        if (maquina && maquina->enUso) {
            modo->setEnabled(false);
            cuerpo->addWidget(nota("notaModoBloqueado",
                                   textoIdioma("Locked: finish the job or release the machine before changing the "
                                               "work mode",
                                               "Bloqueado: termina el trabajo o libera la máquina antes de cambiar "
                                               "el modo de trabajo"),
                                   tema::ambar));
        }
    }
    // For a new machine this shows the current user, the same name guardarMaquinaNueva stores as
    // creadoPor.
    QLabel* agregado = nota("agregadoPor",
                            QStringLiteral("Added by: ") + (maquina ? maquina->creadoPor : usuario->nombre) +
                                QStringLiteral(" (automatic, cannot be changed)"),
                            tema::blanco(0.5));
    cuerpo->addWidget(agregado);

    // Shared between the callback, which fills it, and the coroutine, which reads it after the
    // dialog has been answered.
    auto valores = std::make_shared<RevisionMaquina>();
    camposdialogo::accionesGuardar(d, [=] {
        DatosMaquina datos;
        datos.nombre = nombre->text();
        datos.marca = marca->text();
        datos.modelo = modelo->text();
        datos.capacidad = capacidad->text();
        datos.anio = anio->text();
        datos.numeroSerie = serie->text();
        datos.notas = notas->text();
        // Without a selector an edited machine passes on its own mode, and a new one keeps the
        // "operador" default of DatosMaquina.
        if (modo)
            datos.modoTrabajo = modo->currentData().toString();
        else if (editada)
            datos.modoTrabajo = editada->modoTrabajo;
        RevisionMaquina r = revisarMaquina(datos, editada);
        // Copied before the move below, which may empty the strings of r.
        const QString error = r.error;
        if (error.isEmpty()) *valores = std::move(r);
        return error;
    });

    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // No answer means nothing is to be saved, and valores may never have been filled.
    if (!r) co_return;
    if (!maquina) {
        guardarMaquinaNueva(*valores, *usuario);
        co_return;
    }
    // The list may have changed during the wait. contains compares the pointers, so the test is
    // whether this very object is still listed, not one of the same name.
    if (camposdialogo::borradoEnOtroDispositivo(
            maquina.get(), listaMaquinas.contains(maquina),
            textoIdioma("This machine was deleted on another device; nothing was saved.",
                        "Esta máquina se eliminó en otro dispositivo; no se guardó nada.")))
        co_return;
    guardarMaquinaEditada(*maquina, *valores, *usuario);
}
