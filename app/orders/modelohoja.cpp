/*
 * Gathers the production sheet's data in one pass: header values from the order or, without one,
 * from the machine's own run fields, then a row per production record. The balance starts at the
 * ordered quantity and falls with each record, so the records must be sorted before the loop for a
 * row to show what was left after it. The order of columns, cells and header values is a contract
 * with the code that draws the sheet, which reads them by index.
 */
#include "modelohoja.h"

#include <machines/cuadre.h>
#include <model/consultas.h>
#include <model/fechahora.h>
#include <model/formato.h>

#include <algorithm>

namespace {

// Zero and negative values give an empty text, so an unset quantity leaves its field blank instead
// of showing 0.
QString entero(qint64 v) { return v >= 1 ? QString::number(v) : QString(); }

// Pads with zeros to two places: 7 becomes 07 and 12 stays 12.
QString dosDigitos(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

const QList<ColumnaHoja>& columnasHoja() {
    // The flexes add up to 120, the first four to 54. The totals lines use that 54 as a literal
    // and reach SHOTS to BALANCE by indexes 4 to 7, so adding, moving or resizing a column here
    // means adjusting them too.
    static const QList<ColumnaHoja> c = {
        {QStringLiteral("DATE"), 22, false},    {QStringLiteral("SHIFT"), 10, false},
        {QStringLiteral("START"), 11, false},   {QStringLiteral("STOP"), 11, false},
        {QStringLiteral("SHOTS"), 11, true},    {QStringLiteral("SCRAP"), 11, true},
        {QStringLiteral("ACCEPTED"), 13, true}, {QStringLiteral("BALANCE"), 14, true},
        {QStringLiteral("OPERATOR"), 17, false},
    };
    return c;
}

QString FilaHoja::nota(bool conSigno) const {
    if (razon.isEmpty() && !noCuadra) return {};
    // The label is written even when only the mark applies, so a record without a reason reads
    // "Reason: " followed by the mark.
    QString n = QStringLiteral("Reason: ") + razon;
    if (noCuadra) n += conSigno ? QStringLiteral("  \u26A0 DOES NOT SQUARE") : QStringLiteral("  DOES NOT SQUARE");
    return n;
}

QString ModeloHoja::campo(const QString& etiqueta) const {
    // An unknown label and a blank value both return an empty text, so the caller cannot tell them
    // apart.
    for (const auto& c : campos)
        if (c.first == etiqueta) return c.second;
    return {};
}

QStringList ModeloHoja::celdasTotales() const {
    return {QString::number(totalShots), fmtNum(totalScrap), fmtNum(totalAceptadas), fmtNum(balance)};
}

QString fFecha(const FechaHora& f) {
    const CamposFecha c = camposDe(f);
    return QString::number(c.anio) + QLatin1Char('-') + dosDigitos(c.mes) + QLatin1Char('-') + dosDigitos(c.dia);
}

ModeloHoja modeloHoja(const Maquina& m, const OrdenProduccion* o) {
    ModeloHoja h;
    const auto campo = [&h](const char* etiqueta, const QString& valor) {
        h.campos.append({QString::fromLatin1(etiqueta), valor});
    };
    campo("MACHINE", m.nombre);
    // Both branches must append the same labels in the same order, because the drawing code picks
    // the values by position.
    if (o) {
        campo("CUSTOMER", o->cliente);
        campo("PART #", o->parteNumero);
        campo("PART NAME", o->parteNombre);
        campo("ORDER #", o->numeroOrden);
        campo("PO #", o->po);
        campo("LOT #", o->lote);
        campo("MOLD #", o->moldeCodigo);
        campo("MATERIAL", o->materialNombre);
        campo("QUANTITY", entero(o->cantidadPiezas));
        campo("CYCLE", o->ciclo);
        campo("CAVITIES", entero(o->cavidades));
        campo("SHOT WEIGHT", o->disparoGramos > 0 ? fmtNum(o->disparoGramos) + QStringLiteral(" g") : QString());
        campo("LBS REQUIRED", o->requeridoLb > 0 ? fmtLb(o->requeridoLb) : QString());
        h.cantidad = double(o->cantidadPiezas);
    } else {
        campo("CUSTOMER", m.usoCliente);
        campo("PART #", m.usoParteNumero);
        campo("PART NAME", m.usoParteNombre);
        campo("ORDER #", m.usoOrden);
        campo("PO #", m.usoPO);
        campo("LOT #", m.usoLote);
        campo("MOLD #", m.usoMoldeCodigo);
        campo("MATERIAL", m.usoMaterial);
        campo("QUANTITY", entero(m.usoPiezas));
        campo("CYCLE", m.usoCiclo);
        campo("CAVITIES", entero(m.usoCavidades));
        campo("SHOT WEIGHT", m.usoDisparo);
        campo("LBS REQUIRED", m.usoRequerido > 0 ? fmtLb(m.usoRequerido) : QString());
        h.cantidad = double(m.usoPiezas);
    }
    // Read from the machine in both cases, even when an order supplies the other values.
    campo("WORK CENTER", m.usoWorkCenter);

    Registros registros;
    if (o) {
        for (const auto& r : produccionDeOrden(*o))
            if (r->maquina == m.nombre) registros.append(r);
    } else {
        registros = produccionDe(m);
    }
    // A stable sort keeps records with the same time in their list order, so their balances come
    // out the same on each build.
    std::stable_sort(registros.begin(), registros.end(),
                     [](const auto& a, const auto& b) { return a->fechaHora < b->fechaHora; });

    h.balance = h.cantidad;
    for (const auto& r : registros) {
        // Only accepted pieces lower the balance; scrap is merely totalled. With 1000 ordered and
        // shifts of 400, 350 and 300, the rows show 600, 250 and -50, as nothing stops it at zero.
        h.balance -= r->piezas;
        h.totalShots += r->shots;
        h.totalAceptadas += r->piezas;
        h.totalScrap += r->scrap;
        h.materialLb += r->consumidoLb;
        FilaHoja f;
        QString inicio = r->horaInicio;
        // A record without a start time shows the time of the record itself, such as 07:05, while
        // a missing stop time shows a dash.
        if (inicio.isEmpty()) {
            const CamposFecha c = camposDe(r->fechaHora);
            inicio = dosDigitos(c.hora) + QLatin1Char(':') + dosDigitos(c.minuto);
        }
        f.celdas = {fFecha(r->fechaHora),
                    r->turno.texto(),
                    inicio,
                    r->horaFin.isEmpty() ? QStringLiteral("-") : r->horaFin.texto(),
                    QString::number(r->shots),
                    r->scrap > 0 ? fmtNum(r->scrap) : QStringLiteral("0"),
                    fmtNum(r->piezas),
                    fmtNum(h.balance),
                    r->operador.texto()};
        f.razon = r->razonScrap;
        f.noCuadra = produccionNoCuadra(*r);
        h.filas.append(f);
    }
    return h;
}
