#include "fechahora.h"

#include "reloj.h"

#include <QTimeZone>

#include <algorithm>
#include <atomic>

namespace {

constexpr qint64 kMicrosDia = 86400LL * 1000000LL;
// The widest instant a stored date-time may name (100,000,000 days either side of the epoch).
constexpr qint64 kMaxMs = 8640000000000000LL;

qint64 divPiso(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
qint64 modPiso(qint64 a, qint64 b) { return a - divPiso(a, b) * b; }

// Days since the epoch of a proleptic Gregorian date; mes 1..12, any dia.
qint64 diasDesdeCivil(qint64 y, int m, qint64 d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilDesdeDias(qint64 z, qint64& y, int& m, int& d) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// The system's zone, read once per thread: Qt's zone data answers in well under a
// microsecond, where a conversion through Qt::LocalTime costs several when TZ is unset (the C
// library rereads the zone file on every call). A QTimeZone is reentrant, not thread-safe (its
// copies share one private part), so every thread that reads dates (the full load decodes on
// several) builds its own, and a reset only moves a counter that makes each thread read the
// zone again at its next use. Falls back to Qt::LocalTime when the zone is unknown.
std::atomic<quint64> generacionZona{0};

const QTimeZone* zonaLocal() {
    struct Guardada {
        quint64 generacion = ~quint64(0);
        std::optional<QTimeZone> zona;
    };
    thread_local Guardada g;
    const quint64 actual = generacionZona.load(std::memory_order_acquire);
    if (g.generacion != actual || !g.zona) {
        g.zona = QTimeZone::systemTimeZone();
        g.generacion = actual;
    }
    return g.zona->isValid() ? &*g.zona : nullptr;
}

// Offset of local time from UTC, in seconds, at an instant.
qint64 desfaseLocal(qint64 micros) {
    const qint64 ms = divPiso(micros, 1000);
    if (const QTimeZone* z = zonaLocal()) return z->offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
}

// The instant of a local wall-clock time given as microseconds "as if it were UTC".
qint64 localAInstante(qint64 pared) {
    qint64 y;
    int m, d;
    const qint64 dias = divPiso(pared, kMicrosDia);
    const qint64 enDia = pared - dias * kMicrosDia;
    civilDesdeDias(dias, y, m, d);
    const qint64 ms = enDia / 1000;
    // QDate has no year 0: astronomical year 0 is its year -1.
    const QDate fecha(int(y <= 0 ? y - 1 : y), m, d);
    const QTime hora(int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
    const QTimeZone* z = zonaLocal();
    const QDateTime local = z ? QDateTime(fecha, hora, *z) : QDateTime(fecha, hora, Qt::LocalTime);
    if (local.isValid()) {
        const qint64 instante = local.toMSecsSinceEpoch() * 1000 + enDia % 1000;
        if (instante + desfaseLocal(instante) * 1000000 == pared) return instante;
    }
    // No instant shows this wall-clock time: it lies in a gap where the clocks went forward.
    // It moves forward by the gap (02:30 on the spring-forward day is 03:30), as read with the
    // offset in force before the gap.
    const qint64 antes = desfaseLocal(pared - kMicrosDia), despues = desfaseLocal(pared + kMicrosDia);
    return pared - std::min(antes, despues) * 1000000;
}

void dos(QString& s, int v) {
    s += QChar(u'0' + v / 10);
    s += QChar(u'0' + v % 10);
}

void ceros(QString& s, qint64 v, int ancho) {
    const QString n = QString::number(v);
    for (int i = int(n.size()); i < ancho; ++i) s += u'0';
    s += n;
}

// A small cursor over the text for the reader.
struct Lector {
    const QChar* p;
    qsizetype n;
    qsizetype i = 0;

    bool fin() const { return i >= n; }
    bool es(char16_t c) const { return i < n && p[i] == c; }
    bool digito(qsizetype k) const { return k < n && p[k] >= u'0' && p[k] <= u'9'; }
    bool tomar(char16_t c) {
        if (!es(c)) return false;
        ++i;
        return true;
    }
    // Exactly two digits.
    bool dosDigitos(int& v) {
        if (!digito(i) || !digito(i + 1)) return false;
        v = (p[i].unicode() - u'0') * 10 + (p[i + 1].unicode() - u'0');
        i += 2;
        return true;
    }
};

// The part after the year: month, day, time and zone. False when it does not read.
bool leerResto(Lector& l, qint64 anio, std::optional<FechaHora>& salida) {
    int mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, offH = 0, offM = 0;
    qint64 micro = 0;
    bool conZona = false;
    int signoZona = 1;
    l.tomar(u'-');
    if (!l.dosDigitos(mes)) return false;
    l.tomar(u'-');
    if (!l.dosDigitos(dia)) return false;
    if (l.es(u'T') || l.es(u' ')) {
        ++l.i;
        if (!l.dosDigitos(hora)) return false;
        const qsizetype antesMin = l.i;
        l.tomar(u':');
        if (l.dosDigitos(minuto)) {
            const qsizetype antesSeg = l.i;
            l.tomar(u':');
            if (l.dosDigitos(segundo)) {
                if ((l.es(u'.') || l.es(u',')) && l.digito(l.i + 1)) {
                    ++l.i;
                    int k = 0;
                    while (l.digito(l.i)) {
                        if (k < 6) micro = micro * 10 + (l.p[l.i].unicode() - u'0');
                        ++k;
                        ++l.i;
                    }
                    for (; k < 6; ++k) micro *= 10;
                }
            } else {
                l.i = antesSeg;
            }
        } else {
            l.i = antesMin;
        }
        // Zone: optional blank, then "Z"/"z" or a sign with hours and optional minutes.
        const qsizetype antesZona = l.i;
        l.tomar(u' ');
        if (l.es(u'Z') || l.es(u'z')) {
            ++l.i;
            conZona = true;
        } else if (l.es(u'+') || l.es(u'-')) {
            signoZona = l.es(u'-') ? -1 : 1;
            ++l.i;
            if (!l.dosDigitos(offH)) return false;
            const qsizetype antesOffM = l.i;
            l.tomar(u':');
            if (!l.dosDigitos(offM)) l.i = antesOffM;
            conZona = true;
        } else {
            l.i = antesZona;
        }
    }
    if (!l.fin()) return false;

    // Roll the fields over as plain arithmetic: month 13 is January of the next year.
    const qint64 mesesTotal = anio * 12 + (mes - 1);
    const qint64 y = divPiso(mesesTotal, 12);
    const int m = int(modPiso(mesesTotal, 12)) + 1;
    const qint64 dias = diasDesdeCivil(y, m, 1) + (dia - 1);
    // Beyond the widest instant (checked before the multiplication can overflow).
    if (dias > kMaxMs / 86400000LL + 1 || dias < -kMaxMs / 86400000LL - 1) return false;
    qint64 pared = dias * kMicrosDia +
                   ((qint64(hora) * 60 + minuto) * 60 + segundo) * 1000000LL + micro;
    qint64 instante;
    if (conZona) {
        pared -= signoZona * (qint64(offH) * 60 + offM) * 60000000LL;
        instante = pared;
    } else {
        instante = localAInstante(pared);
    }
    if (divPiso(instante, 1000) > kMaxMs || divPiso(instante, 1000) < -kMaxMs) return false;
    salida = FechaHora{instante, conZona};
    return true;
}

} // namespace

void releerZonaLocal() { generacionZona.fetch_add(1, std::memory_order_release); }

FechaHora FechaHora::ahora() { return FechaHora{reloj::ahoraMicros(), false}; }

FechaHora FechaHora::local(int anio, int mes, int dia, int hora, int minuto, int segundo, int microsegundo) {
    const qint64 meses = qint64(anio) * 12 + (mes - 1);
    const qint64 dias = diasDesdeCivil(divPiso(meses, 12), int(modPiso(meses, 12)) + 1, 1) + (dia - 1);
    const qint64 pared =
        dias * kMicrosDia + ((qint64(hora) * 60 + minuto) * 60 + segundo) * 1000000LL + microsegundo;
    return FechaHora{localAInstante(pared), false};
}

QDateTime FechaHora::qdt() const {
    const qint64 ms = divPiso(micros, 1000);
    return utc ? QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()) : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

CamposFecha camposDe(const FechaHora& f) {
    const qint64 pared = f.utc ? f.micros : f.micros + desfaseLocal(f.micros) * 1000000;
    const qint64 dias = divPiso(pared, kMicrosDia);
    const qint64 enDia = pared - dias * kMicrosDia;
    CamposFecha c;
    civilDesdeDias(dias, c.anio, c.mes, c.dia);
    c.hora = int(enDia / 3600000000LL);
    c.minuto = int(enDia / 60000000LL % 60);
    c.segundo = int(enDia / 1000000 % 60);
    c.microsegundo = int(enDia % 1000000);
    return c;
}

QString escribirIso(const FechaHora& f) {
    const CamposFecha c = camposDe(FechaHora{f.micros, false});
    QString s;
    s.reserve(26);
    if (c.anio >= -9999 && c.anio <= 9999) {
        if (c.anio < 0) s += u'-';
        ceros(s, c.anio < 0 ? -c.anio : c.anio, 4);
    } else {
        s += c.anio < 0 ? u'-' : u'+';
        ceros(s, c.anio < 0 ? -c.anio : c.anio, 6);
    }
    s += u'-';
    dos(s, c.mes);
    s += u'-';
    dos(s, c.dia);
    s += u'T';
    dos(s, c.hora);
    s += u':';
    dos(s, c.minuto);
    s += u':';
    dos(s, c.segundo);
    s += u'.';
    ceros(s, c.microsegundo / 1000, 3);
    if (c.microsegundo % 1000 != 0) ceros(s, c.microsegundo % 1000, 3);
    return s;
}

std::optional<FechaHora> leerIso(const QString& texto) {
    Lector base{texto.constData(), texto.size()};
    int signo = 1;
    if (base.es(u'+') || base.es(u'-')) {
        signo = base.es(u'-') ? -1 : 1;
        ++base.i;
    }
    qsizetype corrida = 0;
    while (base.digito(base.i + corrida)) ++corrida;
    // The year takes four to six digits; without separators the longest year that lets the
    // rest read is the one taken.
    for (qsizetype largo = qMin<qsizetype>(6, corrida); largo >= 4; --largo) {
        Lector l = base;
        qint64 anio = 0;
        for (qsizetype k = 0; k < largo; ++k) anio = anio * 10 + (l.p[l.i + k].unicode() - u'0');
        l.i += largo;
        std::optional<FechaHora> salida;
        if (leerResto(l, signo * anio, salida)) return salida;
    }
    return std::nullopt;
}
