/*
 * Finds out whether the store already holds accounts when this start created the settings file,
 * and words the notice about that file. The check asks the server for one user document and, if it
 * gets one, has the deployment settings note it. The notice needs no query and reads only those
 * settings.
 */
#include "cuentasiniciales.h"

#include "idioma.h"

#include <cloud/nube.h>
#include <services/deployment.h>
#include <services/registry.h>
#include <services/storeservice.h>

QCoro::Task<void> revisarCuentasIniciales() {
    static QString revisado; // the settings file already looked at in this run
    const services::DeploymentSettings& d = services::registry().deployment();
    if (!d.createdOnThisStart || d.accountsHeldByStore || d.sourceFile.isEmpty() || revisado == d.sourceFile)
        co_return;
    services::DocumentStoreService* servicio = services::registry().documentStore();
    const std::shared_ptr<docstore::Store> store = servicio ? servicio->store() : nullptr;
    const std::optional<QString> usuarios = Nube::col(QStringLiteral("usuarios"));
    // Leaving before revisado is set keeps the check open for a later call.
    if (!store || !usuarios) co_return;
    // Marked before the wait, so a second call made while the query runs returns at once. A failed
    // query is therefore not repeated for this file in this run.
    revisado = d.sourceFile;
    const QString archivo = d.sourceFile;
    // One document is enough to prove that accounts exist.
    QCoro::Task<docstore::QueryResult> lectura =
        store->get(docstore::Store::collection(*usuarios).limit(1), docstore::Source::Server);
    const docstore::QueryResult r = co_await std::move(lectura);
    if (r.error || r.docs.isEmpty()) co_return;
    services::noteAccountsHeldByStore(archivo);
}

QString notaArchivoAjustesNuevo() {
    const services::DeploymentSettings& d = services::registry().deployment();
    if (!d.createdOnThisStart) return {};
    return textoIdioma("This start created the settings file %1 with new initial passwords for the built-in "
                       "accounts. They sign in only if this device is the first to start the company; otherwise "
                       "use those of the device that did. A plant copies one settings file to all its devices.",
                       "Este inicio creó el archivo de ajustes %1 con contraseñas iniciales nuevas para las cuentas "
                       "integradas. Solo sirven si este equipo es el primero en iniciar la empresa; si no, usa las "
                       "del equipo que lo hizo. Una planta copia un mismo archivo de ajustes a todos sus equipos.")
        .arg(d.sourceFile);
}
