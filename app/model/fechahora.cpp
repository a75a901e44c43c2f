#include "fechahora.h"

#include "reloj.h"

#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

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

// The system's zone, read once per thread, with the offsets it gives looked up once per span of
// about a year and kept: a date-time then costs plain arithmetic, where a conversion through
// Qt::LocalTime costs several microseconds when TZ is unset (the C library rereads the zone
// file on every call) and one through the zone itself about one. A QTimeZone is reentrant, not
// thread-safe (its copies share one private part), so every thread that reads dates (the full
// load decodes on several) keeps its own, and a reset only moves a counter that makes each
// thread read the zone again at its next use. Falls back to Qt::LocalTime when the zone is
// unknown.
std::atomic<quint64> generacionZona{0};

// Spans of 2^35 ms (about 398 days) of instants.
constexpr int kBitsTramo = 35;
// A span's offsets: the one in force at its start, then one per transition inside it.
struct Tramo {
    qint64 indice = 0;
    std::vector<std::pair<qint64, int>> desfases; // (from this ms since the epoch, offset in seconds)
};

struct ZonaLocal {
    quint64 generacion = ~quint64(0);
    std::optional<QTimeZone> zona;
    std::vector<Tramo> tramos; // the spans met so far, the last used first
};

ZonaLocal& zonaHilo() {
    thread_local ZonaLocal z;
    const quint64 actual = generacionZona.load(std::memory_order_acquire);
    if (z.generacion != actual || !z.zona) {
        z.zona = QTimeZone::systemTimeZone();
        z.tramos.clear();
        z.generacion = actual;
    }
    return z;
}

const QTimeZone* zonaLocal() {
    ZonaLocal& z = zonaHilo();
    return z.zona->isValid() ? &*z.zona : nullptr;
}

int desfaseTabla(const std::vector<std::pair<qint64, int>>& d, qint64 ms) {
    const auto despues = std::upper_bound(d.begin(), d.end(), ms, [](qint64 a, const auto& b) { return a < b.first; });
    return (despues - 1)->second;
}

// The span of an instant (ms), from the zone on first use.
const Tramo& tramoDe(ZonaLocal& z, qint64 ms) {
    const qint64 indice = ms >> kBitsTramo;
    for (size_t i = 0; i < z.tramos.size(); ++i) {
        if (z.tramos[i].indice != indice) continue;
        if (i != 0) std::swap(z.tramos[0], z.tramos[i]);
        return z.tramos[0];
    }
    if (z.tramos.size() >= 512) z.tramos.pop_back(); // dates from all over history: keep the centuries met
    const QTimeZone& zona = *z.zona;
    auto en = [&](qint64 t) { return zona.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(t, QTimeZone::utc())); };
    const qint64 desde = indice << kBitsTramo, hasta = desde + (qint64(1) << kBitsTramo) - 1;
    Tramo t{indice, {{desde, en(desde)}}};
    auto& d = t.desfases;
    for (const QTimeZone::OffsetData& o : zona.transitions(QDateTime::fromMSecsSinceEpoch(desde, QTimeZone::utc()),
                                                           QDateTime::fromMSecsSinceEpoch(hasta, QTimeZone::utc())))
        if (const qint64 a = o.atUtc.toMSecsSinceEpoch(); a > desde && a <= hasta) d.emplace_back(a, o.offsetFromUtc);
    // The list of transitions can stop where the zone file's table gives way to its rule for
    // later years (months between changes): it is checked against the zone's offsets every week
    // and mended there.
    constexpr qint64 kPaso = 7 * 86400000LL;
    for (qint64 bien = desde; bien < hasta;) {
        const qint64 punto = std::min(bien + kPaso, hasta);
        if (en(punto) == desfaseTabla(d, punto)) {
            bien = punto;
            continue;
        }
        qint64 lo = bien, hi = punto; // the table is right at lo and wrong at hi
        while (hi - lo > 1) {
            const qint64 m = lo + (hi - lo) / 2;
            (en(m) == desfaseTabla(d, m) ? lo : hi) = m;
        }
        const int nuevo = en(hi);
        const auto sitio = std::upper_bound(d.begin(), d.end(), hi, [](qint64 a, const auto& b) { return a < b.first; });
        if (sitio != d.begin() && (sitio - 1)->first == hi) (sitio - 1)->second = nuevo;
        else d.insert(sitio, {hi, nuevo});
        bien = hi;
    }
    z.tramos.insert(z.tramos.begin(), std::move(t));
    return z.tramos[0];
}

// The offset in force at an instant (ms) of a valid zone.
int desfaseEn(ZonaLocal& z, qint64 ms) { return desfaseTabla(tramoDe(z, ms).desfases, ms); }

// The transitions in [desde, hasta] (ms): their count, and the first two of them in `en`.
int transicionesEntre(ZonaLocal& z, qint64 desde, qint64 hasta, qint64 (&en)[2]) {
    int n = 0;
    for (qint64 indice = desde >> kBitsTramo; indice <= (hasta >> kBitsTramo); ++indice) {
        const auto& d = tramoDe(z, indice << kBitsTramo).desfases;
        for (size_t i = 1; i < d.size(); ++i) {
            if (d[i].first < desde || d[i].first > hasta) continue;
            if (n == 2) return 3;
            en[n++] = d[i].first;
        }
    }
    return n;
}

// Offset of local time from UTC, in seconds, at an instant.
qint64 desfaseLocal(qint64 micros) {
    const qint64 ms = divPiso(micros, 1000);
    ZonaLocal& z = zonaHilo();
    if (z.zona->isValid()) return desfaseEn(z, ms);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
}

// The instant of a local wall-clock time through QDateTime: where the zone is unknown, or where
// it changes more than once within two days of the time.
qint64 localAInstanteQt(qint64 pared) {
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
    return std::numeric_limits<qint64>::min();
}

// The instant of a local wall-clock time given as microseconds "as if it were UTC". A time the
// clocks show twice (the hour repeated when they go back) is the later instant.
qint64 localAInstante(qint64 pared) {
    ZonaLocal& z = zonaHilo();
    qint64 instante = std::numeric_limits<qint64>::min();
    const qint64 ms = divPiso(pared, 1000);
    qint64 cambios[2];
    const int n = z.zona->isValid() ? transicionesEntre(z, ms - 2 * 86400000LL, ms + 2 * 86400000LL, cambios) : -1;
    if (n == 0) return pared - qint64(desfaseEn(z, ms)) * 1000000;
    if (n == 1) {
        // The offsets before and after the change, each tried as the one in force.
        for (const qint64 lado : {cambios[0], cambios[0] - 1}) {
            const qint64 candidato = pared - qint64(desfaseEn(z, lado)) * 1000000;
            if (desfaseEn(z, divPiso(candidato, 1000)) == desfaseEn(z, lado)) {
                instante = candidato;
                break;
            }
        }
    } else {
        instante = localAInstanteQt(pared);
    }
    if (instante != std::numeric_limits<qint64>::min()) return instante;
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

std::optional<FechaHora> leerIso(const QString& texto) { return leerIso(QStringView(texto)); }

std::optional<FechaHora> leerIso(QStringView texto) {
    Lector base{texto.data(), texto.size()};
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
