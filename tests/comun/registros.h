#pragma once

// Records for the tests: machines, orders and moulds put in the process-wide lists, and
// user accounts.

#include <model/contrasena.h>
#include <model/listas.h>
#include <model/registros.h>

#include <QString>
#include <QtGlobal>

#include <memory>

namespace prueba {

// A machine in the machine list; in use on the order and mould given.
inline std::shared_ptr<Maquina> maquina(const QString& nombre, bool enUso = false, const QString& orden = {},
                                        const QString& moldeCodigo = {}) {
    auto m = std::make_shared<Maquina>();
    m->nombre = nombre;
    m->enUso = enUso;
    m->usoOrden = orden;
    m->usoMoldeCodigo = moldeCodigo;
    listaMaquinas.append(m);
    return m;
}

// A production order with the id "ORD-<number>", in the order list.
inline std::shared_ptr<OrdenProduccion> orden(const QString& numero, const QString& estado) {
    auto o = std::make_shared<OrdenProduccion>();
    o->id = QStringLiteral("ORD-") + numero;
    o->numeroOrden = numero;
    o->estado = estado;
    listaOrdenes.append(o);
    return o;
}

// A mould named "Tapa <code>", in the mould list.
inline std::shared_ptr<Molde> molde(const QString& codigo, const QString& estado = QStringLiteral("In rack"),
                                    const QString& enMaquina = {}, const QString& rack = {},
                                    const QString& posicion = {}) {
    auto m = std::make_shared<Molde>();
    m->codigo = codigo;
    m->nombre = QStringLiteral("Tapa ") + codigo;
    m->estado = estado;
    m->maquina = enMaquina;
    m->rack = rack;
    m->posicion = posicion;
    listaMoldes.append(m);
    return m;
}

inline Usuario usuario(const QString& nombre, const QString& clave, const QString& rol,
                       const QString& ultima = QString()) {
    Usuario u;
    u.nombre = nombre;
    u.contrasena = clave;
    u.rol = rol;
    u.ultimaMaquina = ultima;
    return u;
}

// A signed-in account of that role (password "x").
inline std::shared_ptr<Usuario> cuenta(const QString& nombre, const QString& rol) {
    return std::make_shared<Usuario>(usuario(nombre, QStringLiteral("x"), rol));
}

// An account whose password is stored as a salted hash, as the store keeps it.
inline std::shared_ptr<Usuario> cuentaConClave(const QString& nombre, const QString& clave,
                                               const QString& rol) {
    auto u = std::make_shared<Usuario>(usuario(nombre, QString(), rol));
    if (!fijarContrasena(*u, clave)) qFatal("no password hash");
    return u;
}

// A machine with a loaded run (mould and material), in operator or automatic mode.
inline Maquina maquinaEnUso(const QString& nombre, bool automatica = false,
                            const QString& operador = QString(), const QString& desde = QString()) {
    Maquina m;
    m.nombre = nombre;
    m.enUso = true;
    m.usoOrden = QStringLiteral("100");
    m.usoMoldeCodigo = QStringLiteral("MO0001");
    m.usoMaterialCodigo = QStringLiteral("PP-1");
    m.modoTrabajo = automatica ? QStringLiteral("automatica") : QStringLiteral("operador");
    m.operadorActual = operador;
    m.operadorDesde = desde;
    return m;
}

} // namespace prueba
