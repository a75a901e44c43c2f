#pragma once

// The injection work order of a machine's current run: a one-page paper shown as a white page
// on screen and printed as a Letter portrait PDF. Its texts are English in both languages.

#include <model/registros.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;

// One labelled line of the work order.
struct CampoOrden {
    QString etiqueta;
    QString valor;
};

// What the work order shows, the same on screen and on paper.
struct DatosOrdenMaquina {
    QString fecha;                 // "DATE: " and the run's start
    QString maquina;               // "MACHINE: " and the machine's name
    QList<CampoOrden> campos;      // the twelve run fields
    QList<CampoOrden> material;    // under "MATERIAL INFORMATION"
    QList<CampoOrden> comentarios; // under "COMMENTS": the note and two empty lines
};

// The mould number: the record's number, else its code; the run's mould code without a record.
QString numeroMoldeOrden(const Maquina& maquina, const Molde* molde);
DatosOrdenMaquina datosOrdenMaquina(const Maquina& maquina, const Molde* molde);

// The work order as a one-page PDF: Letter portrait, 36 pt margins. A note too long for the
// page is cut with "…" so that everything stays on the one page.
QByteArray pdfOrdenMaquina(const Maquina& maquina, const Molde* molde);

// Builds the PDF from the machine's fields now and hands it to the print dialog; ends when the
// dialog is done. A failure while building or printing is told in the snack bar.
QCoro::Task<void> imprimirOrdenMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Molde> molde);

class PantallaOrdenMaquina : public QWidget {
    Q_OBJECT
public:
    PantallaOrdenMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Molde> molde,
                         QWidget* parent = nullptr);

    const std::shared_ptr<Maquina> maquina;
    const std::shared_ptr<Molde> molde;

private:
    static QWidget* _campo(const CampoOrden& campo);
    static QLabel* _seccion(const QString& titulo);
};
