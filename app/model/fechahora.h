#pragma once

#include <QDateTime>
#include <QString>
#include <compare>
#include <optional>

// A date-time with microsecond resolution: an instant (microseconds since the epoch) that is
// shown with local fields, or with UTC fields when it was read from a text with a zone.
struct FechaHora {
    qint64 micros = 0; // since 1970-01-01T00:00:00Z
    bool utc = false;  // fields are UTC (read with a zone designator), else local time

    // The clock's current local date-time.
    static FechaHora ahora();
    static FechaHora desdeMicros(qint64 micros, bool utc = false) { return FechaHora{micros, utc}; }
    // A local date-time from its fields (a time in a daylight-saving gap moves as Qt moves it).
    static FechaHora local(int anio, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0,
                           int microsegundo = 0);

    // The same instant as a QDateTime (milliseconds; local or UTC as the value holds it).
    QDateTime qdt() const;

    friend bool operator==(const FechaHora& a, const FechaHora& b) { return a.micros == b.micros; }
    friend std::strong_ordering operator<=>(const FechaHora& a, const FechaHora& b) {
        return a.micros <=> b.micros;
    }
};

// The fields of a date-time as it holds them (astronomical years: the year before 1 is 0).
struct CamposFecha {
    qint64 anio = 1970;
    int mes = 1, dia = 1, hora = 0, minuto = 0, segundo = 0, microsegundo = 0;
};
CamposFecha camposDe(const FechaHora& f);

// The stored form: local time as year-month-dayThour:minute:second.milliseconds, then three more
// digits of microseconds only when they are not zero; no zone designator.
QString escribirIso(const FechaHora& f);

// The lenient reader of stored date-times: optional separators, 4 to 6 digit signed years,
// optional time and fraction, optional zone ("Z" or an offset, which gives a UTC value).
// Fields beyond their range roll over (month 13 is January of the next year).
std::optional<FechaHora> leerIso(const QString& texto);
std::optional<FechaHora> leerIso(QStringView texto);

// Local fields follow the system's time zone, read on first use; this reads it again.
void releerZonaLocal();
