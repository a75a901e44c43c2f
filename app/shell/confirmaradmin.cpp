/*
 * Asks for an administrator's name and password in a dialog and reports whether they were
 * confirmed. The confirm button and the Return key in the password field run the same check, which
 * searches the user list. A match answers the dialog with true; a mismatch shows an error and
 * leaves it open for another try.
 */
#include "confirmaradmin.h"

#include "dialogos.h"
#include "idioma.h"
#include "roles.h"

#include <model/contrasena.h>
#include <model/listas.h>
#include <model/texto.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::shared_ptr<Usuario> administradorQueConfirma(const QString& nombreEscrito, const QString& claveEscrita) {
    const QString nombre = minusculas(recortar(nombreEscrito));
    // Without this, a blank input would match an administrator whose stored name is blank.
    if (nombre.isEmpty()) return nullptr;
    for (const auto& u : std::as_const(listaUsuarios)) {
        if (!u || !esAdminRol(u->rol) || minusculas(recortar(u->nombre)) != nombre) continue;
        // A wrong password does not end the search: "Ana" and "ana " compare equal as names, so a
        // later account may still match.
        if (verificarContrasena(*u, claveEscrita).esCorrecta()) return u;
    }
    return nullptr;
}

QCoro::Task<bool> confirmarConAdministrador() {
    auto* d = new Dialogo(textoIdioma("Administrator required", "Se requiere administrador"));
    d->setObjectName(QStringLiteral("dialogoAdministrador"));
    auto* explica =
        new QLabel(QStringLiteral("Enter an administrator user and password to confirm the deletion."));
    explica->setWordWrap(true);
    d->cuerpo()->addWidget(explica);
    auto* usuario = new QLineEdit;
    usuario->setObjectName(QStringLiteral("campoUsuarioAdmin"));
    usuario->setPlaceholderText(textoIdioma("Admin user", "Usuario admin"));
    usuario->setAccessibleName(usuario->placeholderText());
    auto* clave = new QLineEdit;
    clave->setObjectName(QStringLiteral("campoClaveAdmin"));
    clave->setPlaceholderText(textoIdioma("Admin password", "Contraseña admin"));
    clave->setAccessibleName(clave->placeholderText());
    clave->setEchoMode(QLineEdit::Password);
    d->cuerpo()->addWidget(usuario);
    d->cuerpo()->addWidget(clave);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    const auto comprobar = [d, usuario, clave] {
        if (administradorQueConfirma(usuario->text(), clave->text())) {
            d->responder(true);
            return;
        }
        d->mostrarError(textoIdioma("Wrong administrator user or password",
                                    "Usuario o contraseña de administrador incorrectos"));
    };
    QPushButton* confirmar =
        d->agregarAccion(textoIdioma("Confirm delete", "Confirmar eliminación"), comprobar, true);
    confirmar->setObjectName(QStringLiteral("confirmarEliminacion"));
    // With d as context the connection ends with the dialog, whose inputs the check reads.
    QObject::connect(clave, &QLineEdit::returnPressed, d, comprobar);
    usuario->setFocus();
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // A dialog closed without an answer gives no value, so that is tested before the value is
    // read.
    co_return r && r->toBool();
}
