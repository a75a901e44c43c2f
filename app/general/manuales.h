#pragma once

#include <QList>
#include <QString>

// The bilingual user manuals of the help screen: constant data.

struct PasoM {
    QString en;
    QString es;
};

struct SeccionM {
    QString tituloEn;
    QString tituloEs;
    QList<PasoM> pasos;
};

struct ManualM {
    QString clave;
    QString tituloEn;
    QString tituloEs;
    QList<SeccionM> secciones;
    QList<PasoM> puede;
    QList<PasoM> noPuede;
};

// The seven manuals, in the order of the help screen's chips.
const QList<ManualM>& manualesAyuda();

// The key of the manual that a role reads first ("principal" for no or an unknown role).
QString claveManualDeRol(const QString& rol);

// The manual with the key, or the main manual when there is none.
const ManualM& manualPorClave(const QString& clave);
