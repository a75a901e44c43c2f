// Store documents to records and back. Keys, their order and their value types are shared with
// every other device of the company.
#include "lectura.h"
#include "nube.h"

#include <model/fechahora.h>

using docstore::Map;
using docstore::Value;
using lectura::Doc;

namespace {

Value real(double d) { return Value(d); }
Value realONulo(const std::optional<double>& d) { return d ? Value(*d) : Value(); }
Value iso(const FechaHora& f) { return Value(escribirIso(f)); }

// The produccion keys, shared by production documents and the two nested maps of an edit.
RegistroProduccion prodDesde(const Doc& d, const QString& docId) {
    RegistroProduccion r;
    r.fechaHora = d.fecha(QStringLiteral("fechaHora"));
    r.maquina = d.texto(QStringLiteral("maquina"));
    r.orden = d.texto(QStringLiteral("orden"));
    r.moldeCodigo = d.texto(QStringLiteral("moldeCodigo"));
    r.materialCodigo = d.texto(QStringLiteral("materialCodigo"));
    r.shots = d.entero(QStringLiteral("shots"));
    r.disparoGramos = d.real(QStringLiteral("disparoGramos"));
    r.cavidades = d.entero(QStringLiteral("cavidades"));
    r.piezas = d.real(QStringLiteral("piezas"));
    r.scrap = d.real(QStringLiteral("scrap"));
    r.consumidoLb = d.real(QStringLiteral("consumidoLb"));
    r.usuario = d.texto(QStringLiteral("usuario"));
    r.turno = d.texto(QStringLiteral("turno"));
    r.registradoEn = d.fechaONada(QStringLiteral("registradoEn"));
    r.operador = d.texto(QStringLiteral("operador"));
    r.razonScrap = d.texto(QStringLiteral("razonScrap"));
    r.horaInicio = d.texto(QStringLiteral("horaInicio"));
    r.horaFin = d.texto(QStringLiteral("horaFin"));
    r.docId = docId;
    return r;
}

} // namespace

MaterialDravont Nube::_matDe(const Map& m) {
    const Doc d(m);
    MaterialDravont r;
    r.codigo = d.texto(QStringLiteral("codigo"));
    r.nombre = d.texto(QStringLiteral("nombre"));
    r.grado = d.texto(QStringLiteral("grado"));
    r.lote = d.texto(QStringLiteral("lote"));
    r.categoria = d.texto(QStringLiteral("categoria"));
    r.proveedor = d.texto(QStringLiteral("proveedor"));
    r.presentacion = d.texto(QStringLiteral("presentacion"));
    r.color = d.texto(QStringLiteral("color"));
    r.ubicacion = d.texto(QStringLiteral("ubicacion"));
    r.cantidad = d.real(QStringLiteral("cantidad"));
    r.stockMinimo = d.real(QStringLiteral("stockMinimo"));
    r.tempSecado = d.realONada(QStringLiteral("tempSecado"));
    r.nota = d.texto(QStringLiteral("nota"));
    r.fecha = d.texto(QStringLiteral("fecha"));
    r.creadoPor = d.texto(QStringLiteral("creadoPor"));
    return r;
}

Map Nube::_matMap(const MaterialDravont& r) {
    return Map{
        {QStringLiteral("codigo"), r.codigo},
        {QStringLiteral("nombre"), r.nombre},
        {QStringLiteral("grado"), r.grado},
        {QStringLiteral("lote"), r.lote},
        {QStringLiteral("categoria"), r.categoria},
        {QStringLiteral("proveedor"), r.proveedor},
        {QStringLiteral("presentacion"), r.presentacion},
        {QStringLiteral("color"), r.color},
        {QStringLiteral("ubicacion"), r.ubicacion},
        {QStringLiteral("cantidad"), real(r.cantidad)},
        {QStringLiteral("stockMinimo"), real(r.stockMinimo)},
        {QStringLiteral("tempSecado"), realONulo(r.tempSecado)},
        {QStringLiteral("nota"), r.nota},
        {QStringLiteral("fecha"), r.fecha},
        {QStringLiteral("creadoPor"), r.creadoPor},
    };
}

Movimiento Nube::_movDe(const Map& m) {
    const Doc d(m);
    Movimiento r;
    r.fechaHora = d.fecha(QStringLiteral("fechaHora"));
    r.codigo = d.texto(QStringLiteral("codigo"));
    r.material = d.texto(QStringLiteral("material"));
    r.tipo = d.texto(QStringLiteral("tipo"));
    r.cantidad = d.real(QStringLiteral("cantidad"));
    r.usuario = d.texto(QStringLiteral("usuario"));
    r.maquina = d.texto(QStringLiteral("maquina"));
    r.destino = d.texto(QStringLiteral("destino"));
    r.orden = d.texto(QStringLiteral("orden"));
    r.ordenRequiere = d.realONada(QStringLiteral("ordenRequiere"));
    r.maquinaId = d.texto(QStringLiteral("maquinaId"));
    r.maquinaModelo = d.texto(QStringLiteral("maquinaModelo"));
    r.maquinaCapacidad = d.real(QStringLiteral("maquinaCapacidad"));
    r.moldeCodigo = d.texto(QStringLiteral("moldeCodigo"));
    r.nota = d.texto(QStringLiteral("nota"));
    return r;
}

Map Nube::_movMap(const Movimiento& r) {
    return Map{
        {QStringLiteral("fechaHora"), iso(r.fechaHora)},
        {QStringLiteral("codigo"), r.codigo},
        {QStringLiteral("material"), r.material},
        {QStringLiteral("tipo"), r.tipo},
        {QStringLiteral("cantidad"), real(r.cantidad)},
        {QStringLiteral("usuario"), r.usuario},
        {QStringLiteral("maquina"), r.maquina},
        {QStringLiteral("destino"), r.destino},
        {QStringLiteral("orden"), r.orden},
        {QStringLiteral("ordenRequiere"), realONulo(r.ordenRequiere)},
        {QStringLiteral("maquinaId"), r.maquinaId},
        {QStringLiteral("maquinaModelo"), r.maquinaModelo},
        {QStringLiteral("maquinaCapacidad"), real(r.maquinaCapacidad)},
        {QStringLiteral("moldeCodigo"), r.moldeCodigo},
        {QStringLiteral("nota"), r.nota},
    };
}

Maquina Nube::_maqDe(const Map& m) {
    const Doc d(m);
    Maquina r;
    r.nombre = d.texto(QStringLiteral("nombre"));
    r.marca = d.texto(QStringLiteral("marca"));
    r.modelo = d.texto(QStringLiteral("modelo"));
    r.capacidadToneladas = d.real(QStringLiteral("capacidadToneladas"));
    r.anio = d.entero(QStringLiteral("anio"));
    r.numeroSerie = d.texto(QStringLiteral("numeroSerie"));
    r.notas = d.texto(QStringLiteral("notas"));
    r.creadoPor = d.texto(QStringLiteral("creadoPor"));
    r.enUso = d.verdad(QStringLiteral("enUso"));
    r.usoOrden = d.texto(QStringLiteral("usoOrden"));
    r.usoMoldeCodigo = d.texto(QStringLiteral("usoMoldeCodigo"));
    r.usoMaterial = d.texto(QStringLiteral("usoMaterial"));
    r.usoMaterialCodigo = d.texto(QStringLiteral("usoMaterialCodigo"));
    r.usoNota = d.texto(QStringLiteral("usoNota"));
    r.usoDesde = d.texto(QStringLiteral("usoDesde"));
    r.usoManual = d.verdad(QStringLiteral("usoManual"));
    r.usoParteNumero = d.texto(QStringLiteral("usoParteNumero"));
    r.usoParteNombre = d.texto(QStringLiteral("usoParteNombre"));
    r.usoCliente = d.texto(QStringLiteral("usoCliente"));
    r.usoPO = d.texto(QStringLiteral("usoPO"));
    r.usoLote = d.texto(QStringLiteral("usoLote"));
    r.usoPiezas = d.entero(QStringLiteral("usoPiezas"));
    r.usoCiclo = d.texto(QStringLiteral("usoCiclo"));
    r.usoCavidades = d.entero(QStringLiteral("usoCavidades"));
    r.usoDisparo = d.texto(QStringLiteral("usoDisparo"));
    r.usoRequerido = d.real(QStringLiteral("usoRequerido"));
    r.usoWorkCenter = d.texto(QStringLiteral("usoWorkCenter"));
    r.usoOrdenCompartida = d.verdad(QStringLiteral("usoOrdenCompartida"));
    r.usoOrdenAutorizadaPor = d.texto(QStringLiteral("usoOrdenAutorizadaPor"));
    r.usoOrdenAutorizadaEn = d.texto(QStringLiteral("usoOrdenAutorizadaEn"));
    r.pausada = d.verdad(QStringLiteral("pausada"));
    r.pausaCorta = d.verdad(QStringLiteral("pausaCorta"));
    r.pausaCortaMotivo = d.texto(QStringLiteral("pausaCortaMotivo"));
    r.pausaCortaDesde = d.texto(QStringLiteral("pausaCortaDesde"));
    r.pausaMotivo = d.texto(QStringLiteral("pausaMotivo"));
    r.pausaDetalle = d.texto(QStringLiteral("pausaDetalle"));
    r.pausaDesde = d.texto(QStringLiteral("pausaDesde"));
    r.esperaMotivo = d.texto(QStringLiteral("esperaMotivo"));
    r.esperaNota = d.texto(QStringLiteral("esperaNota"));
    r.esperaDesde = d.texto(QStringLiteral("esperaDesde"));
    r.operadorActual = d.texto(QStringLiteral("operadorActual"));
    r.operadorDesde = d.texto(QStringLiteral("operadorDesde"));
    r.operadorAutorizado = d.texto(QStringLiteral("operadorAutorizado"));
    r.operadorAutorizadoPor = d.texto(QStringLiteral("operadorAutorizadoPor"));
    // Only the exact word makes a machine automatic; anything else, or nothing, is operator mode.
    r.modoTrabajo = d.texto(QStringLiteral("modoTrabajo")) == QLatin1String("automatica") ? QStringLiteral("automatica")
                                                                                        : QStringLiteral("operador");
    return r;
}

Map Nube::_maqMap(const Maquina& r) {
    return Map{
        {QStringLiteral("nombre"), r.nombre},
        {QStringLiteral("marca"), r.marca},
        {QStringLiteral("modelo"), r.modelo},
        {QStringLiteral("capacidadToneladas"), real(r.capacidadToneladas)},
        {QStringLiteral("anio"), r.anio},
        {QStringLiteral("numeroSerie"), r.numeroSerie},
        {QStringLiteral("notas"), r.notas},
        {QStringLiteral("creadoPor"), r.creadoPor},
        {QStringLiteral("enUso"), r.enUso},
        {QStringLiteral("usoOrden"), r.usoOrden},
        {QStringLiteral("usoMoldeCodigo"), r.usoMoldeCodigo},
        {QStringLiteral("usoMaterial"), r.usoMaterial},
        {QStringLiteral("usoMaterialCodigo"), r.usoMaterialCodigo},
        {QStringLiteral("usoNota"), r.usoNota},
        {QStringLiteral("usoDesde"), r.usoDesde},
        {QStringLiteral("usoManual"), r.usoManual},
        {QStringLiteral("usoParteNumero"), r.usoParteNumero},
        {QStringLiteral("usoParteNombre"), r.usoParteNombre},
        {QStringLiteral("usoCliente"), r.usoCliente},
        {QStringLiteral("usoPO"), r.usoPO},
        {QStringLiteral("usoLote"), r.usoLote},
        {QStringLiteral("usoPiezas"), r.usoPiezas},
        {QStringLiteral("usoCiclo"), r.usoCiclo},
        {QStringLiteral("usoCavidades"), r.usoCavidades},
        {QStringLiteral("usoDisparo"), r.usoDisparo},
        {QStringLiteral("usoRequerido"), real(r.usoRequerido)},
        {QStringLiteral("usoWorkCenter"), r.usoWorkCenter},
        {QStringLiteral("usoOrdenCompartida"), r.usoOrdenCompartida},
        {QStringLiteral("usoOrdenAutorizadaPor"), r.usoOrdenAutorizadaPor},
        {QStringLiteral("usoOrdenAutorizadaEn"), r.usoOrdenAutorizadaEn},
        {QStringLiteral("pausada"), r.pausada},
        {QStringLiteral("pausaCorta"), r.pausaCorta},
        {QStringLiteral("pausaCortaMotivo"), r.pausaCortaMotivo},
        {QStringLiteral("pausaCortaDesde"), r.pausaCortaDesde},
        {QStringLiteral("pausaMotivo"), r.pausaMotivo},
        {QStringLiteral("pausaDetalle"), r.pausaDetalle},
        {QStringLiteral("pausaDesde"), r.pausaDesde},
        {QStringLiteral("esperaMotivo"), r.esperaMotivo},
        {QStringLiteral("esperaNota"), r.esperaNota},
        {QStringLiteral("esperaDesde"), r.esperaDesde},
        {QStringLiteral("operadorActual"), r.operadorActual},
        {QStringLiteral("operadorDesde"), r.operadorDesde},
        {QStringLiteral("operadorAutorizado"), r.operadorAutorizado},
        {QStringLiteral("operadorAutorizadoPor"), r.operadorAutorizadoPor},
        {QStringLiteral("modoTrabajo"), r.modoTrabajo},
    };
}

Molde Nube::_moldeDe(const Map& m) {
    const Doc d(m);
    Molde r;
    r.codigo = d.texto(QStringLiteral("codigo"));
    r.nombre = d.texto(QStringLiteral("nombre"));
    r.numeroMolde = d.texto(QStringLiteral("numeroMolde"));
    r.cliente = d.texto(QStringLiteral("cliente"));
    r.maquina = d.texto(QStringLiteral("maquina"));
    r.cavidades = d.entero(QStringLiteral("cavidades"));
    r.rack = d.texto(QStringLiteral("rack"));
    r.posicion = d.texto(QStringLiteral("posicion"));
    r.estado = d.texto(QStringLiteral("estado"), QStringLiteral("In rack"));
    r.notas = d.texto(QStringLiteral("notas"));
    r.creadoPor = d.texto(QStringLiteral("creadoPor"));
    return r;
}

Map Nube::_moldeMap(const Molde& r) {
    return Map{
        {QStringLiteral("codigo"), r.codigo},
        {QStringLiteral("nombre"), r.nombre},
        {QStringLiteral("numeroMolde"), r.numeroMolde},
        {QStringLiteral("cliente"), r.cliente},
        {QStringLiteral("maquina"), r.maquina},
        {QStringLiteral("cavidades"), r.cavidades},
        {QStringLiteral("rack"), r.rack},
        {QStringLiteral("posicion"), r.posicion},
        {QStringLiteral("estado"), r.estado},
        {QStringLiteral("notas"), r.notas},
        {QStringLiteral("creadoPor"), r.creadoPor},
    };
}

OrdenProduccion Nube::_ordenDe(const QString& id, const Map& m) {
    const Doc d(m);
    OrdenProduccion r;
    r.id = id;
    r.numeroOrden = d.texto(QStringLiteral("numeroOrden"));
    r.cliente = d.texto(QStringLiteral("cliente"));
    r.parteNumero = d.texto(QStringLiteral("parteNumero"));
    r.parteNombre = d.texto(QStringLiteral("parteNombre"));
    r.po = d.texto(QStringLiteral("po"));
    r.lote = d.texto(QStringLiteral("lote"));
    r.cantidadPiezas = d.entero(QStringLiteral("cantidadPiezas"));
    r.maquina = d.texto(QStringLiteral("maquina"));
    r.moldeCodigo = d.texto(QStringLiteral("moldeCodigo"));
    r.materialCodigo = d.texto(QStringLiteral("materialCodigo"));
    r.materialNombre = d.texto(QStringLiteral("materialNombre"));
    r.ciclo = d.texto(QStringLiteral("ciclo"));
    r.cavidades = d.entero(QStringLiteral("cavidades"));
    r.disparoGramos = d.real(QStringLiteral("disparoGramos"));
    r.requeridoLb = d.real(QStringLiteral("requeridoLb"));
    r.estado = d.texto(QStringLiteral("estado"), QStringLiteral("Pending"));
    r.creadaPor = d.texto(QStringLiteral("creadaPor"));
    r.fechaCreacion = d.texto(QStringLiteral("fechaCreacion"));
    r.cargadaEn = d.texto(QStringLiteral("cargadaEn"));
    r.cargadaPor = d.texto(QStringLiteral("cargadaPor"));
    r.completadaEn = d.texto(QStringLiteral("completadaEn"));
    r.completadaPor = d.texto(QStringLiteral("completadaPor"));
    r.completadaMotivo = d.texto(QStringLiteral("completadaMotivo"));
    r.liberadaMotivo = d.texto(QStringLiteral("liberadaMotivo"));
    r.liberadaPor = d.texto(QStringLiteral("liberadaPor"));
    r.liberadaEn = d.texto(QStringLiteral("liberadaEn"));
    return r;
}

Map Nube::_ordenMap(const OrdenProduccion& r) {
    return Map{
        {QStringLiteral("numeroOrden"), r.numeroOrden},
        {QStringLiteral("cliente"), r.cliente},
        {QStringLiteral("parteNumero"), r.parteNumero},
        {QStringLiteral("parteNombre"), r.parteNombre},
        {QStringLiteral("po"), r.po},
        {QStringLiteral("lote"), r.lote},
        {QStringLiteral("cantidadPiezas"), r.cantidadPiezas},
        {QStringLiteral("maquina"), r.maquina},
        {QStringLiteral("moldeCodigo"), r.moldeCodigo},
        {QStringLiteral("materialCodigo"), r.materialCodigo},
        {QStringLiteral("materialNombre"), r.materialNombre},
        {QStringLiteral("ciclo"), r.ciclo},
        {QStringLiteral("cavidades"), r.cavidades},
        {QStringLiteral("disparoGramos"), real(r.disparoGramos)},
        {QStringLiteral("requeridoLb"), real(r.requeridoLb)},
        {QStringLiteral("estado"), r.estado},
        {QStringLiteral("creadaPor"), r.creadaPor},
        {QStringLiteral("fechaCreacion"), r.fechaCreacion},
        {QStringLiteral("cargadaEn"), r.cargadaEn},
        {QStringLiteral("cargadaPor"), r.cargadaPor},
        {QStringLiteral("completadaEn"), r.completadaEn},
        {QStringLiteral("completadaPor"), r.completadaPor},
        {QStringLiteral("completadaMotivo"), r.completadaMotivo},
        {QStringLiteral("liberadaMotivo"), r.liberadaMotivo},
        {QStringLiteral("liberadaPor"), r.liberadaPor},
        {QStringLiteral("liberadaEn"), r.liberadaEn},
    };
}

RegistroProduccion Nube::_prodDe(const Map& m, const QString& docId) { return prodDesde(Doc(m), docId); }

Map Nube::_prodMap(const RegistroProduccion& r) {
    return Map{
        {QStringLiteral("fechaHora"), iso(r.fechaHora)},
        {QStringLiteral("maquina"), r.maquina},
        {QStringLiteral("orden"), r.orden},
        {QStringLiteral("moldeCodigo"), r.moldeCodigo},
        {QStringLiteral("materialCodigo"), r.materialCodigo},
        {QStringLiteral("shots"), r.shots},
        {QStringLiteral("disparoGramos"), real(r.disparoGramos)},
        {QStringLiteral("cavidades"), r.cavidades},
        {QStringLiteral("piezas"), real(r.piezas)},
        {QStringLiteral("scrap"), real(r.scrap)},
        {QStringLiteral("consumidoLb"), real(r.consumidoLb)},
        {QStringLiteral("usuario"), r.usuario},
        {QStringLiteral("turno"), r.turno},
        {QStringLiteral("registradoEn"), r.registradoEn ? iso(*r.registradoEn) : Value(QString())},
        {QStringLiteral("operador"), r.operador},
        {QStringLiteral("razonScrap"), r.razonScrap},
        {QStringLiteral("horaInicio"), r.horaInicio},
        {QStringLiteral("horaFin"), r.horaFin},
    };
}

EdicionTurno Nube::_edicionDe(const Map& m) {
    const Doc d(m);
    EdicionTurno r;
    r.docId = d.texto(QStringLiteral("docId"));
    r.maquina = d.texto(QStringLiteral("maquina"));
    r.orden = d.texto(QStringLiteral("orden"));
    r.editadoPor = d.texto(QStringLiteral("editadoPor"));
    r.editadoEn = d.fecha(QStringLiteral("editadoEn"));
    // A missing or non-map before/after reads as an empty map.
    r.antes = prodDesde(Doc(d.mapa(QStringLiteral("antes"))), r.docId);
    r.despues = prodDesde(Doc(d.mapa(QStringLiteral("despues"))), r.docId);
    return r;
}

Map Nube::_edicionMap(const EdicionTurno& r) {
    return Map{
        {QStringLiteral("docId"), r.docId},
        {QStringLiteral("maquina"), r.maquina},
        {QStringLiteral("orden"), r.orden},
        {QStringLiteral("editadoPor"), r.editadoPor},
        {QStringLiteral("editadoEn"), iso(r.editadoEn)},
        {QStringLiteral("antes"), _prodMap(r.antes)},
        {QStringLiteral("despues"), _prodMap(r.despues)},
    };
}

EventoOperador Nube::_eventoDe(const Map& m) {
    const Doc d(m);
    EventoOperador r;
    r.maquina = d.texto(QStringLiteral("maquina"));
    r.operador = d.texto(QStringLiteral("operador"));
    r.evento = d.texto(QStringLiteral("evento"));
    r.fechaHora = d.fecha(QStringLiteral("fechaHora"));
    r.hechoPor = d.texto(QStringLiteral("hechoPor"));
    return r;
}

Map Nube::_eventoMap(const EventoOperador& r) {
    return Map{
        {QStringLiteral("maquina"), r.maquina},
        {QStringLiteral("operador"), r.operador},
        {QStringLiteral("evento"), r.evento},
        {QStringLiteral("fechaHora"), iso(r.fechaHora)},
        {QStringLiteral("hechoPor"), r.hechoPor},
    };
}

Usuario Nube::_usuarioDe(const QString& id, const Map& m) {
    const Doc d(m);
    Usuario r;
    r.nombre = d.texto(QStringLiteral("nombre"), id);
    r.contrasena = d.texto(QStringLiteral("contrasena"));
    r.rol = d.texto(QStringLiteral("rol"), QStringLiteral("Viewer"));
    r.idioma = d.texto(QStringLiteral("idioma"), QStringLiteral("en"));
    r.ultimaMaquina = d.texto(QStringLiteral("ultimaMaquina"));
    return r;
}

Map Nube::_usuarioMap(const Usuario& r) {
    return Map{
        {QStringLiteral("nombre"), r.nombre},
        {QStringLiteral("contrasena"), r.contrasena},
        {QStringLiteral("rol"), r.rol},
        {QStringLiteral("idioma"), r.idioma},
        {QStringLiteral("ultimaMaquina"), r.ultimaMaquina},
    };
}
