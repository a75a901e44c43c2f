#pragma once

// The correction of a saved shift record without widgets: the form's inputs prefilled from the
// record, the checks of what was typed and the corrected record they give, the totals line and
// the does-not-square warning, and the confirmed update with what follows it (the in-memory list
// and the edit log).

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// What the correction form holds, as typed.
struct EntradaCorreccion {
    QString turno; // "1st", "2nd" or "3rd"
    QString fecha; // YYYY-MM-DD
    QString inicio;
    QString fin;
    QString operador;
    QString shots;
    QString piezas;
    QString scrap;
    QString razonScrap;
    QString disparo;
    QString cavidades;
};

// The inputs as the form opens on the record.
EntradaCorreccion entradaDeRegistro(const RegistroProduccion& registro);

// Only administrators change a record's shift and date.
bool puedeCambiarTurnoYFecha(const Usuario& usuario);

// The corrected record, or the message of the first check that fails.
struct ResultadoCorreccion {
    std::optional<RegistroProduccion> registro;
    QString error;
};
ResultadoCorreccion corregirRegistro(const RegistroProduccion& original, const EntradaCorreccion& entrada);

// "= 190 good pieces - 2.20 lb of material"; unreadable inputs count as 0.
QString lineaTotalesCorreccion(const EntradaCorreccion& entrada);
// The red warning when the typed figures do not square, else empty.
QString avisoDescuadreCorreccion(const EntradaCorreccion& entrada);

// Sends the corrected record (same docId) and waits until the store confirms it. Once confirmed,
// and whatever became of the form meanwhile, the record replaces the original in `produccion`
// (or heads it), the list is sorted newest first and the edit log entry is written in
// `editadoPor`'s name. Answers whether the store confirmed.
QCoro::Task<bool> guardarCorreccionTurno(std::shared_ptr<RegistroProduccion> original,
                                         std::shared_ptr<RegistroProduccion> corregido, QString editadoPor);
