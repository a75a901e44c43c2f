/*
 * Serves the log of shift corrections: who may make one, which entries concern a machine and how
 * an entry reads as text. Each entry carries the record before and after the correction, and the
 * summary is worked out from these two copies on demand. Nothing here changes the log or a record.
 */
#include "edicionesturno.h"

#include <model/formato.h>
#include <model/listas.h>
#include <shell/roles.h>

#include <QStringList>

bool puedeEditarTurno(const Usuario& usuario) { return puedeEditarRol(usuario.rol); }

// The entries are shared with the log, not copied. The name must match exactly, so "M-01" does not
// find entries of "m-01".
QList<std::shared_ptr<EdicionTurno>> edicionesDeMaquina(const Maquina& maquina) {
    QList<std::shared_ptr<EdicionTurno>> r;
    for (const auto& e : edicionesTurnos)
        if (e->maquina == maquina.nombre) r.append(e);
    return r;
}

namespace edicion {

// 7 gives "07"; a number of three digits stays whole, since rightJustified does not cut by
// default.
QString dos(qint64 n) { return QString::number(n).rightJustified(2, u'0'); }

QString fh(const FechaHora& fecha) {
    const CamposFecha c = camposDe(fecha);
    return QString::number(c.anio) + u'-' + dos(c.mes) + u'-' + dos(c.dia) + u' ' + dos(c.hora) + u':' +
           dos(c.minuto);
}

} // namespace edicion

// The fields are compared in a fixed order and each difference adds one part, so the parts of two
// summaries always follow the same sequence. Equal copies leave the list empty and give the fixed
// text at the end.
QString resumenCambiosEdicion(const EdicionTurno& e) {
    const RegistroProduccion& a = e.antes;
    const RegistroProduccion& d = e.despues;
    const QString flecha = QStringLiteral(" -> ");
    QStringList p;
    if (a.fechaHora != d.fechaHora)
        p << QStringLiteral("date/time ") + edicion::fh(a.fechaHora) + flecha + edicion::fh(d.fechaHora);
    if (a.turno != d.turno) p << QStringLiteral("shift ") + a.turno + flecha + d.turno;
    if (a.operador != d.operador) p << QStringLiteral("operator ") + a.operador + flecha + d.operador;
    if (a.shots != d.shots) p << QStringLiteral("shots ") + QString::number(a.shots) + flecha + QString::number(d.shots);
    if (a.piezas != d.piezas) p << QStringLiteral("accepted ") + fmtNum(a.piezas) + flecha + fmtNum(d.piezas);
    if (a.scrap != d.scrap) p << QStringLiteral("scrap ") + fmtNum(a.scrap) + flecha + fmtNum(d.scrap);
    if (a.razonScrap != d.razonScrap)
        p << QStringLiteral("reason \"") + a.razonScrap + u'"' + flecha + u'"' + d.razonScrap + u'"';
    if (a.disparoGramos != d.disparoGramos)
        p << QStringLiteral("shot weight ") + fmtNum(a.disparoGramos) + QStringLiteral(" g") + flecha +
                 fmtNum(d.disparoGramos) + QStringLiteral(" g");
    if (a.cavidades != d.cavidades)
        p << QStringLiteral("cavities ") + QString::number(a.cavidades) + flecha + QString::number(d.cavidades);
    if (a.horaFin != d.horaFin) p << QStringLiteral("stop ") + a.horaFin + flecha + d.horaFin;
    return p.isEmpty() ? QStringLiteral("no field changes") : p.join(QStringLiteral(" \u00B7 "));
}
