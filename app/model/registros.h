#pragma once

#include "fechahora.h"
#include "textocompartido.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The records of the plant. Plain structs, fields in their documented order, the values of a
// new record as member initialisers. Records are compared by identity (the shared pointer),
// never by content.

// A photo list: the encoded picture files as the picker gave them. Shared, so the very
// same list can pass to a refilled record.
using ListaFotos = std::shared_ptr<QList<QByteArray>>;
inline ListaFotos nuevaListaFotos() { return std::make_shared<QList<QByteArray>>(); }

struct Maquina {
    QString nombre;
    QString marca;
    QString modelo;
    double capacidadToneladas = 0;
    qint64 anio = 0;
    QString numeroSerie;
    QString notas;
    QString creadoPor;
    ListaFotos fotos = nuevaListaFotos();
    bool enUso = false;
    QString usoOrden;
    QString usoMoldeCodigo;
    QString usoMaterial;
    QString usoMaterialCodigo;
    QString usoNota;
    QString usoDesde; // display form of fmtFechaHora
    bool usoManual = false;
    QString usoParteNumero;
    QString usoParteNombre;
    QString usoCliente;
    QString usoPO;
    QString usoLote;
    qint64 usoPiezas = 0;
    QString usoCiclo;
    qint64 usoCavidades = 0;
    QString usoDisparo;
    double usoRequerido = 0;
    QString usoWorkCenter;
    bool usoOrdenCompartida = false;
    QString usoOrdenAutorizadaPor;
    QString usoOrdenAutorizadaEn; // ISO text
    bool pausada = false;
    bool pausaCorta = false;
    QString pausaCortaMotivo;
    QString pausaCortaDesde; // display form
    QString pausaMotivo;
    QString pausaDetalle;
    QString pausaDesde; // display form
    QString esperaMotivo;
    QString esperaNota;
    QString esperaDesde; // display form
    QString operadorActual;
    QString operadorDesde; // ISO text
    QString operadorAutorizado;
    QString operadorAutorizadoPor;
    QString modoTrabajo = QStringLiteral("operador");

    // The machine runs in automatic mode (exactly "automatica").
    bool esAutomatica78() const;
    // "PAUSED" or "In use", then order, mould and material when given, joined by " · ".
    QString textoUso() const;
    // Brand, model and "<capacity> t", those that apply, joined by blanks.
    QString descripcion() const;
};

struct Molde {
    QString codigo;
    QString nombre;
    QString numeroMolde;
    QString cliente;
    QString maquina;
    qint64 cavidades = 0;
    QString rack;
    QString posicion;
    QString estado; // "In rack", "On machine" or "Maintenance"
    QString notas;
    QString creadoPor;
    ListaFotos fotos = nuevaListaFotos();
};

struct MaterialDravont {
    QString codigo;
    QString nombre;
    QString grado;
    QString lote;
    QString categoria;
    QString proveedor;
    QString presentacion;
    QString color;
    QString ubicacion;
    double cantidad = 0;    // pounds in stock
    double stockMinimo = 0; // pounds
    std::optional<double> tempSecado; // °F; none until entered or researched
    QString nota;
    QString fecha; // entry date, yyyy-MM-dd
    QString creadoPor;
    ListaFotos fotos = nuevaListaFotos();

    // The name, a blank and the grade; the name alone when the grade is empty.
    QString nombreCompleto() const;
};

struct OrdenProduccion {
    QString id; // "ORD-" and the milliseconds since the epoch at creation
    TextoCompartido numeroOrden;
    TextoCompartido cliente;
    TextoCompartido parteNumero;
    TextoCompartido parteNombre;
    TextoCompartido po;
    TextoCompartido lote;
    qint64 cantidadPiezas = 0;
    TextoCompartido maquina;
    TextoCompartido moldeCodigo;
    TextoCompartido materialCodigo;
    TextoCompartido materialNombre;
    TextoCompartido ciclo;
    qint64 cavidades = 0;
    double disparoGramos = 0;
    double requeridoLb = 0;
    TextoCompartido estado = QStringLiteral("Pending");
    TextoCompartido creadaPor;
    TextoCompartido fechaCreacion; // ISO text
    TextoCompartido cargadaEn;
    TextoCompartido cargadaPor;
    TextoCompartido completadaEn;
    TextoCompartido completadaPor;
    TextoCompartido completadaMotivo;
    TextoCompartido liberadaMotivo;
    TextoCompartido liberadaPor;
    TextoCompartido liberadaEn;
};

struct RegistroProduccion {
    FechaHora fechaHora;
    TextoCompartido maquina;
    TextoCompartido orden;
    TextoCompartido moldeCodigo;
    TextoCompartido materialCodigo;
    qint64 shots = 0;
    double disparoGramos = 0;
    qint64 cavidades = 0;
    double piezas = 0;
    double scrap = 0;
    double consumidoLb = 0;
    TextoCompartido usuario;
    TextoCompartido turno; // "1st", "2nd" or "3rd"
    std::optional<FechaHora> registradoEn;
    TextoCompartido operador;
    TextoCompartido razonScrap;
    TextoCompartido horaInicio;
    TextoCompartido horaFin;
    QString docId; // empty until its first save
};

struct Movimiento {
    FechaHora fechaHora;
    TextoCompartido codigo;
    TextoCompartido material;
    TextoCompartido tipo; // "IN", "OUT" or "TRANSFER"
    double cantidad = 0;
    TextoCompartido usuario;
    TextoCompartido maquina;
    TextoCompartido destino;
    TextoCompartido orden;
    std::optional<double> ordenRequiere;
    TextoCompartido maquinaId;
    TextoCompartido maquinaModelo;
    double maquinaCapacidad = 0;
    TextoCompartido moldeCodigo;
    TextoCompartido nota;
};

struct EventoOperador {
    TextoCompartido maquina;
    TextoCompartido operador;
    TextoCompartido evento; // "registro", "continuacion", "cambio", "retiro", "autorizacion", "fin"
    FechaHora fechaHora;
    TextoCompartido hechoPor;
};

struct EdicionTurno {
    QString docId;
    QString maquina;
    QString orden;
    QString editadoPor;
    FechaHora editadoEn;
    RegistroProduccion antes;
    RegistroProduccion despues;
};

struct Usuario {
    QString nombre;
    QString contrasena; // as fijarContrasena stores it (or a legacy plain text)
    QString rol;
    QString idioma = QStringLiteral("en");
    QString ultimaMaquina;
};

// One production run, derived from the production records; never stored.
struct CorridaHistorial {
    QString maquina;
    QString orden;
    QString moldeCodigo;
    QString materialCodigo;
    FechaHora inicio;
    FechaHora fin;
    qint64 registros = 0;
    double piezas = 0;
    double scrap = 0;
};

// A restock warning; never stored.
struct PendienteReposicion {
    std::shared_ptr<MaterialDravont> material;
    std::shared_ptr<Maquina> maquina;
    double disponible = 0;
    double requerido = 0;
};
