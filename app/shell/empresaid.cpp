/*
 * Loads, checks and stores the device's company identifier, keeping the preference and the global
 * empresaIdActual in step, and finds one given on the command line, which is returned unchecked
 * for the caller to pass on.
 */
#include "empresaid.h"

#include "idioma.h"

#include <cloud/nube.h>
#include <model/texto.h>
#include <services/preferences.h>
#include <services/registry.h>

void leerEmpresaId() {
    services::Preferences* p = services::registry().preferences();
    empresaIdActual = p ? p->text(clavePreferenciaEmpresa()) : QString();
}

QString motivoEmpresaIdInvalido(const QString& id) {
    const QString limpio = recortar(id);
    if (limpio.isEmpty()) return textoIdioma("Type the company identifier", "Escribe el identificador de la empresa");
    // Comparing with the store's own cleaned form refuses whatever that cleaning would alter, not
    // just the slash named in the message.
    if (limpio == QLatin1String(".") || limpio == QLatin1String("..") || Nube::_idSeguro(limpio) != limpio)
        return textoIdioma("A company identifier cannot contain \"/\" and cannot be \".\" or \"..\". Type it "
                           "without them.",
                           "El identificador de la empresa no puede llevar \"/\" ni ser \".\" o \"..\". Escríbelo "
                           "sin ellos.");
    return {};
}

bool fijarEmpresaId(const QString& id) {
    // Checked before anything is written, so a refusal leaves both copies alone.
    if (!motivoEmpresaIdInvalido(id).isEmpty()) return false;
    const QString limpio = recortar(id);
    if (services::Preferences* p = services::registry().preferences()) p->setText(clavePreferenciaEmpresa(), limpio);
    empresaIdActual = limpio;
    return true;
}

QString empresaDeArgumentos(const QStringList& args) {
    const QString opcion = QStringLiteral("--empresa");
    // Starts at 1 to skip the program name; the first match wins. "--empresa=ab" is cut after its
    // 10 leading characters and gives "ab"; a final "--empresa" with no value gives an empty text.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == opcion && i + 1 < args.size()) return args.at(i + 1);
        if (args.at(i).startsWith(opcion + QLatin1Char('='))) return args.at(i).mid(opcion.size() + 1);
    }
    return {};
}
