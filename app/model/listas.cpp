#include "listas.h"

#include "cambios.h"
#include "contrasena.h"

#include <services/registry.h>

#include <QHash>
#include <QRandomGenerator>

QList<std::shared_ptr<MaterialDravont>> materiales;
QList<std::shared_ptr<Movimiento>> movimientos;
QList<std::shared_ptr<Maquina>> listaMaquinas;
QList<std::shared_ptr<Molde>> listaMoldes;
QList<std::shared_ptr<OrdenProduccion>> listaOrdenes;
QList<std::shared_ptr<RegistroProduccion>> produccion;
QList<std::shared_ptr<EdicionTurno>> edicionesTurnos;
QList<std::shared_ptr<EventoOperador>> listaEventosOperador;
QList<std::shared_ptr<Usuario>> listaUsuarios; // filled by reiniciarModelo() at start-up

QString empresaIdActual;

namespace {

// Hashing takes tens of milliseconds, so the hash of an initial password is made once per
// process and reused by every reset (the salt is still random per process). When it cannot be
// made (out of memory) the account takes a random text that no typed password matches, and the
// next reset tries again.
QString hashInicial(const QString& clave) {
    static QHash<QString, QString> hechos;
    auto it = hechos.constFind(clave);
    if (it != hechos.constEnd()) return *it;
    const std::optional<QString> hash = hashContrasena(clave);
    if (!hash) {
        QByteArray azar(32, Qt::Uninitialized);
        QRandomGenerator::system()->generate(azar.begin(), azar.end());
        return QStringLiteral("!") + QString::fromLatin1(azar.toBase64());
    }
    return *hechos.insert(clave, *hash);
}

std::shared_ptr<Usuario> cuenta(const QString& nombre, const QString& rol, const QString& clave) {
    auto u = std::make_shared<Usuario>();
    u->nombre = nombre;
    u->rol = rol;
    u->contrasena = hashInicial(clave);
    return u;
}

} // namespace

QList<std::shared_ptr<Usuario>> cuentasIniciales() {
    const services::DeploymentSettings& d = services::registry().deployment();
    return {cuenta(kUsuarioAdmin, QStringLiteral("Admin"), d.adminInitialPassword),
            cuenta(kUsuarioSuperAdmin, QStringLiteral("Super Admin"), d.superAdminInitialPassword)};
}

void reiniciarModelo() {
    materiales.clear();
    movimientos.clear();
    listaMaquinas.clear();
    listaMoldes.clear();
    listaOrdenes.clear();
    produccion.clear();
    edicionesTurnos.clear();
    listaEventosOperador.clear();
    listaUsuarios.clear();
    listaUsuarios.append(cuentasIniciales());
    empresaIdActual.clear();
    cambiosDesconocidos();
    releerZonaLocal();
}
