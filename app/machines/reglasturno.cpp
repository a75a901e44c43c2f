/*
 * Builds a shift's production record from typed text and the machine's run, keeping no state of
 * its own. turnoDeProduccion settles the shift and its date from one moment, leerCifrasTurno turns
 * the text into numbers with the run's values taking precedence, and errorTurno judges those
 * numbers. registroDeTurno then joins all of it without checking anything, so errorTurno has to
 * have come back empty first. The totals line and the scrap warning read the typed text themselves
 * and know nothing of the locked values.
 */
#include "reglasturno.h"

#include "operadores.h"

#include <model/formato.h>
#include <model/listas.h>

namespace {

// Reads with a point as the decimal mark whatever the system language. Empty or unreadable text
// gives 0, so a blank scrap box means no scrap.
double real(const QString& texto) {
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Accepts whole numbers only: "12.5" gives 0, not 12, and errorTurno then refuses it as shots or
// cavities.
qint64 entero(const QString& texto) {
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

int horaDeInicio(const QString& turno) {
    if (turno == u"1st") return 6;
    if (turno == u"2nd") return 14;
    return 22;
}

QString dosCifras(qint64 v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

// For example, 02:30 on 1 March in the "3rd" shift asks for day 0 of March, which becomes the last
// day of February at 22:00.
TurnoDeProduccion turnoDeProduccion(const FechaHora& momento) {
    TurnoDeProduccion t;
    t.turno = turnoSegunHora(momento);
    const CamposFecha c = camposDe(momento);
    // The day before is built from the fields (day 0 of a month is the last of the one
    // before, month 1 day 0 the last of the year before), never as an invalid date.
    const int dia = (t.turno == u"3rd" && c.hora < 6) ? c.dia - 1 : c.dia;
    t.fechaHora = FechaHora::local(int(c.anio), c.mes, dia, horaDeInicio(t.turno));
    // The fields are read back from the built moment because dia may be 0; the date text needs the
    // normalised day, month and year.
    const CamposFecha f = camposDe(t.fechaHora);
    t.fecha = QStringLiteral("%1-%2-%3").arg(f.anio).arg(dosCifras(f.mes), dosCifras(f.dia));
    t.horaInicio = dosCifras(f.hora) + u':' + dosCifras(f.minuto);
    return t;
}

CifrasTurno leerCifrasTurno(const EntradaTurno& entrada, const CandadosTurno& candados) {
    CifrasTurno c;
    c.shots = entero(entrada.shots);
    c.disparoGramos = candados.disparoDeOrden() ? candados.gramos : real(entrada.disparo);
    c.cavidades = candados.cavidadesDeOrden() ? candados.cavidades : entero(entrada.cavidades);
    c.scrap = real(entrada.scrap);
    return c;
}

QString errorTurno(const CifrasTurno& c, const QString& razon) {
    if (c.shots <= 0) return QStringLiteral("Enter the shots of the shift");
    if (!(c.disparoGramos > 0)) return QStringLiteral("Enter the shot weight in grams");
    if (c.cavidades <= 0) return QStringLiteral("Enter the cavities");
    // The product is taken in double so that large counts cannot overflow an integer. The limit
    // itself is allowed: 100 shots x 4 cavities accept a scrap of 400, leaving 0 good pieces.
    if (!(c.scrap >= 0) || c.scrap > double(c.shots) * double(c.cavidades))
        return QStringLiteral("Scrap must be between 0 and shots x cavities");
    if (c.scrap > 0 && razon.trimmed().isEmpty()) return QStringLiteral("Enter the reason for the scrap");
    return {};
}

QString lineaTotalesTurno(const EntradaTurno& e) {
    const double shots = real(e.shots), cavidades = real(e.cavidades), scrap = real(e.scrap);
    const double lb = shots * real(e.disparo) / 453.592;
    return QStringLiteral("= ") + fmtNum(shots * cavidades - scrap) + QStringLiteral(" good pieces - ") +
           fmtLb(lb) + QStringLiteral(" lb of material");
}

bool scrapExcedeTurno(const EntradaTurno& e) {
    return real(e.scrap) > real(e.shots) * real(e.cavidades);
}

QString materialDeCorrida(const Maquina& maquina) {
    const Movimiento* nuevo = nullptr;
    for (const auto& m : std::as_const(movimientos)) {
        if (!m || m->tipo != u"OUT" || m->orden != maquina.usoOrden) continue;
        if (m->maquinaId != maquina.nombre && m->maquina != maquina.nombre) continue;
        // The strict comparison keeps the first movement met when two have the same time.
        if (!nuevo || m->fechaHora > nuevo->fechaHora) nuevo = m.get();
    }
    return nuevo ? nuevo->codigo.texto() : QString();
}

RegistroProduccion registroDeTurno(const Maquina& maquina, const TurnoDeProduccion& turno, const CifrasTurno& c,
                                   const EntradaTurno& entrada, const QString& usuario, const FechaHora& ahora) {
    RegistroProduccion r;
    // The record is dated at the start of its shift; the real moment of saving goes in
    // registradoEn.
    r.fechaHora = turno.fechaHora;
    r.maquina = maquina.nombre;
    r.orden = maquina.usoOrden;
    r.moldeCodigo = maquina.usoMoldeCodigo;
    r.materialCodigo = materialDeCorrida(maquina);
    r.shots = c.shots;
    r.disparoGramos = c.disparoGramos;
    r.cavidades = c.cavidades;
    r.piezas = double(c.shots) * double(c.cavidades) - c.scrap;
    r.scrap = c.scrap;
    // Scrap is not subtracted here, since rejected pieces used material too: 1000 shots of 45.3592
    // g come to 100 lb.
    r.consumidoLb = double(c.shots) * c.disparoGramos / 453.592;
    r.usuario = usuario;
    r.turno = turno.turno;
    r.registradoEn = ahora;
    const QString operador = entrada.operador.trimmed();
    r.operador = operador.isEmpty() ? usuario : operador;
    r.razonScrap = entrada.razon.trimmed();
    r.horaInicio = turno.horaInicio;
    r.horaFin = entrada.horaFin.trimmed();
    return r;
}
