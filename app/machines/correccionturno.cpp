/*
 * Carries a saved shift record through a correction. entradaDeRegistro spreads the record into
 * editable texts, corregirRegistro checks those texts and yields either a corrected copy or a
 * message, and guardarCorreccionTurno writes that copy and then brings the in-memory list and edit
 * log into line. The totals line and the mismatch warning read the same texts more leniently, so
 * they cope with incomplete input. The original record stays unmodified throughout, because the
 * log entry needs it as the "before" side.
 */
#include "correccionturno.h"

#include <cloud/nube.h>
#include <model/formato.h>
#include <model/listas.h>
#include <shell/roles.h>

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

QString dosCifras(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A number as the totals read it: 0 when it does not read.
double numeroO0(const QString& texto) {
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// The fallback lets the caller tell an unreadable text from a typed 0.
double realO(const QString& texto, double siNo) {
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : siNo;
}

// Whole numbers only: "12.5" or a value too big for 64 bits gives 0.
qint64 enteroO0(const QString& texto) {
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Exactly `n` whole numbers separated by `sep`.
std::optional<QList<int>> enteros(const QString& texto, QChar sep, qsizetype n) {
    // split keeps empty parts, so "2024--5" has three parts but fails at the empty one, and a
    // leading minus adds a part and fails the count.
    const QStringList partes = texto.split(sep);
    if (partes.size() != n) return std::nullopt;
    QList<int> r;
    for (const QString& p : partes) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok) return std::nullopt;
        r.append(v);
    }
    return r;
}

} // namespace

EntradaCorreccion entradaDeRegistro(const RegistroProduccion& r) {
    EntradaCorreccion e;
    const QString t = r.turno;
    // A shift outside the three known ones opens as "1st", and that is what gets saved unless it
    // is changed.
    e.turno = (t == u"1st" || t == u"2nd" || t == u"3rd") ? t : QStringLiteral("1st");
    const CamposFecha f = camposDe(r.fechaHora);
    e.fecha = QString::number(f.anio) + u'-' + dosCifras(f.mes) + u'-' + dosCifras(f.dia);
    e.inicio = r.horaInicio.isEmpty() ? dosCifras(f.hora) + u':' + dosCifras(f.minuto) : r.horaInicio.texto();
    e.fin = r.horaFin;
    e.operador = r.operador;
    e.shots = QString::number(r.shots);
    e.piezas = fmtNum(r.piezas);
    e.scrap = fmtNum(r.scrap);
    e.razonScrap = r.razonScrap;
    // An unset weight or cavity count shows as blank, which corregirRegistro reads back as 0.
    e.disparo = r.disparoGramos > 0 ? fmtNum(r.disparoGramos) : QString();
    e.cavidades = r.cavidades >= 1 ? QString::number(r.cavidades) : QString();
    return e;
}

bool puedeCambiarTurnoYFecha(const Usuario& usuario) {
    return esAdminRol(usuario.rol);
}

ResultadoCorreccion corregirRegistro(const RegistroProduccion& original, const EntradaCorreccion& e) {
    const auto falla = [](const char* m) { return ResultadoCorreccion{std::nullopt, QString::fromUtf8(m)}; };
    const qint64 shots = enteroO0(e.shots);
    // With -1 as fallback, a blank or unreadable text fails the negative checks below, while a
    // typed 0 passes.
    const double piezas = realO(e.piezas, -1);
    const double scrap = realO(e.scrap, -1);
    const QString razon = e.razonScrap.trimmed();
    const double disparo = realO(e.disparo, 0);
    const qint64 cavidades = enteroO0(e.cavidades);
    if (shots <= 0) return falla("Enter the shots of the shift");
    if (piezas < 0) return falla("Enter the accepted pieces");
    if (scrap < 0) return falla("Enter the scrap pieces");
    if (scrap > 0 && razon.isEmpty()) return falla("Enter the reason for the scrap");
    if (disparo < 0 || cavidades < 0) return falla("Shot weight and cavities cannot be negative");
    const std::optional<QList<int>> fecha = enteros(e.fecha.trimmed(), u'-', 3);
    if (!fecha) return falla("Enter the shift date (YYYY-MM-DD)");
    const QString inicio = e.inicio.trimmed();
    const std::optional<QList<int>> hora = enteros(inicio, u':', 2);
    if (!hora || (*hora)[0] < 0 || (*hora)[0] > 23 || (*hora)[1] < 0 || (*hora)[1] > 59)
        return falla("Enter the start time (HH:MM)");

    // Month and day beyond their range carry over: counted from the first of the year
    // (QDate refuses 30 February outright).
    const QDate dia = QDate((*fecha)[0], 1, 1).addMonths((*fecha)[1] - 1).addDays((*fecha)[2] - 1);
    // For example, 2023-02-30 starts at 1 January, moves to 1 February, then 29 days on to 2
    // March. A year 0 stays invalid, since QDate has none.
    if (!dia.isValid()) return falla("Enter the shift date (YYYY-MM-DD)");

    // Starting from a copy keeps what the form does not carry, such as docId, maquina and orden.
    RegistroProduccion r = original;
    r.fechaHora = FechaHora::local(dia.year(), dia.month(), dia.day(), (*hora)[0], (*hora)[1]);
    r.shots = shots;
    r.disparoGramos = disparo;
    r.cavidades = cavidades;
    r.piezas = piezas;
    r.scrap = scrap;
    // Grams to pounds: 1000 shots of 45.3592 g are 45359.2 g, or 100 lb.
    r.consumidoLb = double(shots) * disparo / 453.592;
    r.turno = e.turno;
    r.operador = e.operador.trimmed();
    r.razonScrap = razon;
    r.horaInicio = inicio;
    r.horaFin = e.fin.trimmed();
    return ResultadoCorreccion{r, QString()};
}

QString lineaTotalesCorreccion(const EntradaCorreccion& e) {
    const double lb = numeroO0(e.shots) * numeroO0(e.disparo) / 453.592;
    return QStringLiteral("= ") + fmtNum(numeroO0(e.piezas)) + QStringLiteral(" good pieces - ") +
           QString::number(lb, 'f', 2) + QStringLiteral(" lb of material");
}

QString avisoDescuadreCorreccion(const EntradaCorreccion& e) {
    const double cavidades = numeroO0(e.cavidades);
    // Without a cavity count there is no expected total to compare with.
    if (cavidades < 1) return {};
    const double suma = numeroO0(e.piezas) + numeroO0(e.scrap);
    const double esperado = numeroO0(e.shots) * cavidades;
    // Pieces are floating point, hence the small tolerance. With 100 shots and 4 cavities, 390 +
    // 10 matches the expected 400, while 390 + 5 warns.
    if (std::abs(suma - esperado) <= 0.001) return {};
    return QString::fromUtf8("⚠ Accepted + scrap (") + fmtNum(suma) +
           QStringLiteral(") do not match shots x cavities (") + QString::number(std::llround(esperado)) +
           QStringLiteral("). It will be saved as written, with the review alert.");
}

// The parameters are held by value because the coroutine suspends during the write, and references
// could dangle by the time it resumes.
QCoro::Task<bool> guardarCorreccionTurno(std::shared_ptr<RegistroProduccion> original,
                                         std::shared_ptr<RegistroProduccion> corregido, QString editadoPor) {
    if (!original || !corregido) co_return false;
    QCoro::Task<bool> actualizacion = Nube::actualizarProduccionVerificado(corregido);
    const bool ok = co_await std::move(actualizacion);
    // A failed write leaves the list and the log as they were.
    if (!ok) co_return false;

    // The store holds the correction now: the list and the log follow even when the form
    // (or the screen that opened it) is gone.
    const auto it = std::find_if(produccion.begin(), produccion.end(), [&](const std::shared_ptr<RegistroProduccion>& p) {
        // The list may hold another object for the same record, so docId also identifies it. Empty
        // ids are left out, or two records without one would match each other.
        return p == original || (p && !p->docId.isEmpty() && p->docId == original->docId);
    });
    if (it != produccion.end()) *it = corregido;
    else produccion.prepend(corregido);
    // A corrected date can move the record, so the newest-first order is restored; records with
    // equal times keep their relative order.
    std::stable_sort(produccion.begin(), produccion.end(),
                     [](const std::shared_ptr<RegistroProduccion>& a, const std::shared_ptr<RegistroProduccion>& b) {
                         return a->fechaHora > b->fechaHora;
                     });

    auto edicion = std::make_shared<EdicionTurno>();
    edicion->docId = original->docId;
    edicion->maquina = original->maquina;
    edicion->orden = original->orden;
    edicion->editadoPor = editadoPor;
    edicion->editadoEn = FechaHora::ahora();
    edicion->antes = *original;
    edicion->despues = *corregido;
    edicionesTurnos.prepend(edicion);
    // The result returned does not depend on this call: true means the corrected record itself was
    // written.
    Nube::guardarEdicionTurno(*edicion);
    co_return true;
}
