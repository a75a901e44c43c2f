// Store documents to records and back. Keys, their order and their value types are shared with
// every other device of the company: each collection's fields are listed once below and serve
// both directions.
#include "lectura.h"
#include "nube.h"

#include <model/fechahora.h>

#include <variant>

using docstore::Map;
using docstore::Value;
using lectura::Doc;

namespace {

// Pointer to one field of R, in one of the types a document can hold. A field of a new type needs
// an alternative here and an overload of both leerUno and valor, or the visits in leer and
// escribir will not compile.
template <class R>
using Miembro = std::variant<QString R::*, TextoCompartido R::*, double R::*, qint64 R::*, bool R::*,
                             std::optional<double> R::*, FechaHora R::*, std::optional<FechaHora> R::*>;

// One key of a document: its name, the record field it holds, and (texts) the value when absent.
template <class R>
struct Campo {
    // The key as stored in the document. Renaming it affects both directions: documents that hold
    // the old key then read as if the value were absent.
    QString clave;
    Miembro<R> miembro;
    // Passed to every leerUno, but only the two text overloads use it. Writing ignores it.
    QString defecto = QString();
};

// The order of the list is the order in which escribir inserts the keys.
template <class R>
using Campos = QList<Campo<R>>;

// The overload is chosen by the type of the record's field, not by what the document holds; Doc
// does the conversion. The parameters are the same in all of them, so that one call in leer fits
// every field.
void leerUno(const Doc& d, const QString& k, const QString& def, QString& v) { v = d.texto(k, def); }
void leerUno(const Doc& d, const QString& k, const QString& def, TextoCompartido& v) {
    v = TextoCompartido::compartir(d.texto(k, def));
}
void leerUno(const Doc& d, const QString& k, const QString&, double& v) { v = d.real(k); }
void leerUno(const Doc& d, const QString& k, const QString&, qint64& v) { v = d.entero(k); }
void leerUno(const Doc& d, const QString& k, const QString&, bool& v) { v = d.verdad(k); }
void leerUno(const Doc& d, const QString& k, const QString&, std::optional<double>& v) { v = d.realONada(k); }
void leerUno(const Doc& d, const QString& k, const QString&, FechaHora& v) { v = d.fecha(k); }
void leerUno(const Doc& d, const QString& k, const QString&, std::optional<FechaHora>& v) { v = d.fechaONada(k); }

// Texts as strings, integers as integers, reals as reals (also when whole), truths as booleans,
// date-times as ISO text; a none real is null and a none date-time the empty text.
Value valor(const QString& v) { return Value(v); }
// Stored as a plain string, so a document does not show whether the record shares the text.
Value valor(const TextoCompartido& v) { return Value(v.texto()); }
Value valor(double v) { return Value(v); }
Value valor(qint64 v) { return Value(v); }
Value valor(bool v) { return Value(v); }
Value valor(const std::optional<double>& v) { return v ? Value(*v) : Value(); }
Value valor(const FechaHora& v) { return Value(escribirIso(v)); }
// A none date-time stays a string in the document, so the key has one value type whether or not
// there is a date.
Value valor(const std::optional<FechaHora>& v) { return v ? Value(escribirIso(*v)) : Value(QString()); }

// Fills the listed fields of an existing record and leaves the others as they were. Fields outside
// the lists, such as an order's id or the nested records of an edit, are therefore set by the
// callers.
template <class R>
void leer(const Campos<R>& campos, const Doc& d, R& r) {
    // The visit recovers the pointer's real type, and r.*miembro is then a reference to the field
    // itself, which leerUno assigns. For a mould without the key "estado", the entry's defecto
    // reaches Doc::texto and the field becomes "In rack".
    for (const Campo<R>& c : campos)
        std::visit([&](auto miembro) { leerUno(d, c.clave, c.defecto, r.*miembro); }, c.miembro);
}

template <class R>
R leer(const Campos<R>& campos, const Doc& d) {
    // Fields missing from the list keep what R's own construction gives them.
    R r;
    leer(campos, d, r);
    return r;
}
// Wraps a bare map in Doc, so that maps and documents are read by the same rules.
template <class R>
R leer(const Campos<R>& campos, const Map& m) {
    return leer(campos, Doc(m));
}

// Inserts every listed key, also for empty, zero or none fields, so the map is the complete
// document. Choosing what differs from the stored one is left to the writers, which receive this
// map.
template <class R>
Map escribir(const Campos<R>& campos, const R& r) {
    Map m;
    for (const Campo<R>& c : campos) std::visit([&](auto miembro) { m.insert(c.clave, valor(r.*miembro)); }, c.miembro);
    return m;
}

// Takes a string literal only, as QStringLiteral does; a variable will not compile.
#define K(nombre) QStringLiteral(nombre)

// A material's photos are not listed: they are documents of the "fotos" collection, attached to
// the records separately. The same holds for machines and moulds, so a record just read from its
// document has no photos from here.
const Campos<MaterialDravont>& camposMaterial() {
    using R = MaterialDravont;
    // Built on the first call and shared by all later ones, which get a reference to the same
    // list. The initialisation runs once, even when several threads arrive together. The other
    // lists work in the same way.
    static const Campos<R> c{
        {K("codigo"), &R::codigo},         {K("nombre"), &R::nombre},
        {K("grado"), &R::grado},           {K("lote"), &R::lote},
        {K("categoria"), &R::categoria},   {K("proveedor"), &R::proveedor},
        {K("presentacion"), &R::presentacion}, {K("color"), &R::color},
        {K("ubicacion"), &R::ubicacion},   {K("cantidad"), &R::cantidad},
        {K("stockMinimo"), &R::stockMinimo}, {K("tempSecado"), &R::tempSecado},
        {K("nota"), &R::nota},             {K("fecha"), &R::fecha},
        {K("creadoPor"), &R::creadoPor},
    };
    return c;
}

// There is no id in the list: a movement is added under an id made by the store and carries its
// material's code as an ordinary field, by which borrarMaterial finds it.
const Campos<Movimiento>& camposMovimiento() {
    using R = Movimiento;
    static const Campos<R> c{
        {K("fechaHora"), &R::fechaHora},   {K("codigo"), &R::codigo},
        {K("material"), &R::material},     {K("tipo"), &R::tipo},
        {K("cantidad"), &R::cantidad},     {K("usuario"), &R::usuario},
        {K("maquina"), &R::maquina},       {K("destino"), &R::destino},
        {K("orden"), &R::orden},           {K("ordenRequiere"), &R::ordenRequiere},
        {K("maquinaId"), &R::maquinaId},   {K("maquinaModelo"), &R::maquinaModelo},
        {K("maquinaCapacidad"), &R::maquinaCapacidad}, {K("moldeCodigo"), &R::moldeCodigo},
        {K("nota"), &R::nota},
    };
    return c;
}

// Description, current use, pauses, waiting and operator are all top-level keys of one document,
// so a change to any of them is a write to the same machine document. The key modoTrabajo is read
// here as it stands and settled afterwards in _maqDe.
const Campos<Maquina>& camposMaquina() {
    using R = Maquina;
    static const Campos<R> c{
        {K("nombre"), &R::nombre},
        {K("marca"), &R::marca},
        {K("modelo"), &R::modelo},
        {K("capacidadToneladas"), &R::capacidadToneladas},
        {K("anio"), &R::anio},
        {K("numeroSerie"), &R::numeroSerie},
        {K("notas"), &R::notas},
        {K("creadoPor"), &R::creadoPor},
        {K("enUso"), &R::enUso},
        {K("usoOrden"), &R::usoOrden},
        {K("usoMoldeCodigo"), &R::usoMoldeCodigo},
        {K("usoMaterial"), &R::usoMaterial},
        {K("usoMaterialCodigo"), &R::usoMaterialCodigo},
        {K("usoNota"), &R::usoNota},
        {K("usoDesde"), &R::usoDesde},
        {K("usoManual"), &R::usoManual},
        {K("usoParteNumero"), &R::usoParteNumero},
        {K("usoParteNombre"), &R::usoParteNombre},
        {K("usoCliente"), &R::usoCliente},
        {K("usoPO"), &R::usoPO},
        {K("usoLote"), &R::usoLote},
        {K("usoPiezas"), &R::usoPiezas},
        {K("usoCiclo"), &R::usoCiclo},
        {K("usoCavidades"), &R::usoCavidades},
        {K("usoDisparo"), &R::usoDisparo},
        {K("usoRequerido"), &R::usoRequerido},
        {K("usoWorkCenter"), &R::usoWorkCenter},
        {K("usoOrdenCompartida"), &R::usoOrdenCompartida},
        {K("usoOrdenAutorizadaPor"), &R::usoOrdenAutorizadaPor},
        {K("usoOrdenAutorizadaEn"), &R::usoOrdenAutorizadaEn},
        {K("pausada"), &R::pausada},
        {K("pausaCorta"), &R::pausaCorta},
        {K("pausaCortaMotivo"), &R::pausaCortaMotivo},
        {K("pausaCortaDesde"), &R::pausaCortaDesde},
        {K("pausaMotivo"), &R::pausaMotivo},
        {K("pausaDetalle"), &R::pausaDetalle},
        {K("pausaDesde"), &R::pausaDesde},
        {K("esperaMotivo"), &R::esperaMotivo},
        {K("esperaNota"), &R::esperaNota},
        {K("esperaDesde"), &R::esperaDesde},
        {K("operadorActual"), &R::operadorActual},
        {K("operadorDesde"), &R::operadorDesde},
        {K("operadorAutorizado"), &R::operadorAutorizado},
        {K("operadorAutorizadoPor"), &R::operadorAutorizadoPor},
        {K("modoTrabajo"), &R::modoTrabajo},
    };
    return c;
}

// Only "estado" has a default: a mould stored without it reads as "In rack", and escribir then
// puts that word in the document's map like any other value.
const Campos<Molde>& camposMolde() {
    using R = Molde;
    static const Campos<R> c{
        {K("codigo"), &R::codigo},   {K("nombre"), &R::nombre}, {K("numeroMolde"), &R::numeroMolde},
        {K("cliente"), &R::cliente}, {K("maquina"), &R::maquina}, {K("cavidades"), &R::cavidades},
        {K("rack"), &R::rack},       {K("posicion"), &R::posicion}, {K("estado"), &R::estado, K("In rack")},
        {K("notas"), &R::notas},     {K("creadoPor"), &R::creadoPor},
    };
    return c;
}

// Every field but the id, which is the document's id.
const Campos<OrdenProduccion>& camposOrden() {
    using R = OrdenProduccion;
    static const Campos<R> c{
        {K("numeroOrden"), &R::numeroOrden},       {K("cliente"), &R::cliente},
        {K("parteNumero"), &R::parteNumero},       {K("parteNombre"), &R::parteNombre},
        {K("po"), &R::po},                         {K("lote"), &R::lote},
        {K("cantidadPiezas"), &R::cantidadPiezas}, {K("maquina"), &R::maquina},
        {K("moldeCodigo"), &R::moldeCodigo},       {K("materialCodigo"), &R::materialCodigo},
        {K("materialNombre"), &R::materialNombre}, {K("ciclo"), &R::ciclo},
        {K("cavidades"), &R::cavidades},           {K("disparoGramos"), &R::disparoGramos},
        {K("requeridoLb"), &R::requeridoLb},       {K("estado"), &R::estado, K("Pending")},
        {K("creadaPor"), &R::creadaPor},           {K("fechaCreacion"), &R::fechaCreacion},
        {K("cargadaEn"), &R::cargadaEn},           {K("cargadaPor"), &R::cargadaPor},
        {K("completadaEn"), &R::completadaEn},     {K("completadaPor"), &R::completadaPor},
        {K("completadaMotivo"), &R::completadaMotivo}, {K("liberadaMotivo"), &R::liberadaMotivo},
        {K("liberadaPor"), &R::liberadaPor},       {K("liberadaEn"), &R::liberadaEn},
    };
    return c;
}

// Every field but docId, which is the document's id (and a key of its own in edits).
const Campos<RegistroProduccion>& camposProduccion() {
    using R = RegistroProduccion;
    static const Campos<R> c{
        {K("fechaHora"), &R::fechaHora},     {K("maquina"), &R::maquina},
        {K("orden"), &R::orden},             {K("moldeCodigo"), &R::moldeCodigo},
        {K("materialCodigo"), &R::materialCodigo}, {K("shots"), &R::shots},
        {K("disparoGramos"), &R::disparoGramos}, {K("cavidades"), &R::cavidades},
        {K("piezas"), &R::piezas},           {K("scrap"), &R::scrap},
        {K("consumidoLb"), &R::consumidoLb}, {K("usuario"), &R::usuario},
        {K("turno"), &R::turno},             {K("registradoEn"), &R::registradoEn},
        {K("operador"), &R::operador},       {K("razonScrap"), &R::razonScrap},
        {K("horaInicio"), &R::horaInicio},   {K("horaFin"), &R::horaFin},
    };
    return c;
}

// The keys before the two nested records, which follow them.
const Campos<EdicionTurno>& camposEdicion() {
    using R = EdicionTurno;
    static const Campos<R> c{
        {K("docId"), &R::docId},           {K("maquina"), &R::maquina},     {K("orden"), &R::orden},
        {K("editadoPor"), &R::editadoPor}, {K("editadoEn"), &R::editadoEn},
    };
    return c;
}

// No field has a default of its own, so an absent text is read with the empty string as its
// default.
const Campos<EventoOperador>& camposEvento() {
    using R = EventoOperador;
    static const Campos<R> c{
        {K("maquina"), &R::maquina},     {K("operador"), &R::operador}, {K("evento"), &R::evento},
        {K("fechaHora"), &R::fechaHora}, {K("hechoPor"), &R::hechoPor},
    };
    return c;
}

// A document without "rol" reads as "Viewer" and one without "idioma" as "en". The default for
// "nombre" cannot be listed, since it is the document's id; _usuarioDe supplies it.
const Campos<Usuario>& camposUsuario() {
    using R = Usuario;
    static const Campos<R> c{
        {K("nombre"), &R::nombre},
        {K("contrasena"), &R::contrasena},
        {K("rol"), &R::rol, K("Viewer")},
        {K("idioma"), &R::idioma, K("en")},
        {K("ultimaMaquina"), &R::ultimaMaquina},
    };
    return c;
}

// The one way to build a production record, used for documents of the collection and for both
// halves of an edit. The docId comes from the caller because camposProduccion does not hold it.
RegistroProduccion prodDesde(const Doc& d, const QString& docId) {
    RegistroProduccion r = leer(camposProduccion(), d);
    // A copy of its own: the read's ids lie together in the store's memory, which is given
    // back once the read is let go of only if no record keeps one (production records outlive
    // their read by far, and each kept id held a page of the others).
    r.docId = QString(docId.constData(), docId.size());
    return r;
}

} // namespace

MaterialDravont Nube::_matDe(const Map& m) { return leer(camposMaterial(), m); }
Map Nube::_matMap(const MaterialDravont& r) { return escribir(camposMaterial(), r); }

// Goes through the Doc form, so a movement read from a map cannot differ from one read from a
// document.
Movimiento Nube::_movDe(const Map& m) { return _movDeDoc(Doc(m)); }
Movimiento Nube::_movDeDoc(const Doc& d) { return leer(camposMovimiento(), d); }
Map Nube::_movMap(const Movimiento& r) { return escribir(camposMovimiento(), r); }

// The comparison is exact, capitals included: "automatica" stays, while "Automatica", "auto" and
// an empty text all become "operador". Code that receives the record has just these two words to
// deal with.
Maquina Nube::_maqDe(const Map& m) {
    Maquina r = leer(camposMaquina(), m);
    // Only the exact word makes a machine automatic; anything else, or nothing, is operator mode.
    if (r.modoTrabajo != QLatin1String("automatica")) r.modoTrabajo = QStringLiteral("operador");
    return r;
}
// Writes modoTrabajo as the record has it; the settling to two words is done on reading alone.
Map Nube::_maqMap(const Maquina& r) { return escribir(camposMaquina(), r); }

Molde Nube::_moldeDe(const Map& m) { return leer(camposMolde(), m); }
Map Nube::_moldeMap(const Molde& r) { return escribir(camposMolde(), r); }

OrdenProduccion Nube::_ordenDe(const QString& id, const Map& m) { return _ordenDeDoc(id, Doc(m)); }
OrdenProduccion Nube::_ordenDeDoc(const QString& id, const Doc& d) {
    OrdenProduccion r = leer(camposOrden(), d);
    // The list leaves the id out, so it must be set here. An order with an empty id could not be
    // saved again: registrar returns without writing when the id is empty.
    r.id = id;
    return r;
}
// The id is not among the keys, so whoever writes the map has to name the document with it, as
// guardarOrden does.
Map Nube::_ordenMap(const OrdenProduccion& r) { return escribir(camposOrden(), r); }

// Takes the map first and the id second, the reverse of _ordenDe.
RegistroProduccion Nube::_prodDe(const Map& m, const QString& docId) { return prodDesde(Doc(m), docId); }
RegistroProduccion Nube::_prodDeDoc(const Doc& d, const QString& docId) { return prodDesde(d, docId); }
Map Nube::_prodMap(const RegistroProduccion& r) { return escribir(camposProduccion(), r); }

// An edit has no id argument: the docId inside it names the production record that was edited, not
// the edit's own document.
EdicionTurno Nube::_edicionDe(const Map& m) { return _edicionDeDoc(Doc(m)); }
EdicionTurno Nube::_edicionDeDoc(const Doc& d) {
    // Must come before the nested reads, which take r.docId from it.
    EdicionTurno r = leer(camposEdicion(), d);
    // A missing before/after, or one that is not a map, reads as an empty map.
    r.antes = prodDesde(d.dentro(K("antes")), r.docId);
    // Both halves get the same docId, being two states of one production record. Their own maps do
    // not carry it.
    r.despues = prodDesde(d.dentro(K("despues")), r.docId);
    return r;
}
// Inverse of _edicionDe. The docId is written once, at the top level, since _prodMap leaves it out
// of the nested maps.
Map Nube::_edicionMap(const EdicionTurno& r) {
    Map m = escribir(camposEdicion(), r);
    // Each half is stored as a map inside the document, with the same keys as a document of its
    // own, so a key added to camposProduccion appears in edits too.
    m.insert(K("antes"), _prodMap(r.antes));
    m.insert(K("despues"), _prodMap(r.despues));
    return m;
}

// Reads through the Doc form, as movements do, so both entry points share one list.
EventoOperador Nube::_eventoDe(const Map& m) { return _eventoDeDoc(Doc(m)); }
EventoOperador Nube::_eventoDeDoc(const Doc& d) { return leer(camposEvento(), d); }
Map Nube::_eventoMap(const EventoOperador& r) { return escribir(camposEvento(), r); }

// Reads the name twice: the list gives an empty text when the key is absent, and the second read
// replaces it with the id as default. For a document "u7" without "nombre" the result is "u7".
Usuario Nube::_usuarioDe(const QString& id, const Map& m) {
    Usuario r = leer(camposUsuario(), m);
    r.nombre = Doc(m).texto(K("nombre"), id); // a user without a name is known by its id
    return r;
}
// Writes the name the record has, including one that was taken from the id on reading.
Map Nube::_usuarioMap(const Usuario& r) { return escribir(camposUsuario(), r); }
