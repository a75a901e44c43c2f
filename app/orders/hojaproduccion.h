#pragma once

// The production sheet of one machine's run: a screen showing the sheet as a white page and its
// printing as a Letter landscape PDF. Texts on the sheet are English in both languages.

#include "modelohoja.h"

#include <model/fechahora.h>
#include <model/registros.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

class PantallaHojaProduccion : public QWidget {
    Q_OBJECT
public:
    PantallaHojaProduccion(std::shared_ptr<Maquina> maquina, std::shared_ptr<OrdenProduccion> orden,
                           QWidget* parent = nullptr);

    const std::shared_ptr<Maquina> maquina;
    const std::shared_ptr<OrdenProduccion> orden; // none: the machine's current run
};

// The sheet as a PDF: US Letter landscape, 28 pt margins, flowing over pages between blocks.
QByteArray pdfHojaProduccion(const ModeloHoja& hoja, const FechaHora& generado);

// Builds the sheet from the lists now and hands it to the print dialog; ends when the dialog is
// done. A failure to build or print is told in the snack bar.
QCoro::Task<void> imprimirHojaProduccion(std::shared_ptr<Maquina> maquina, std::shared_ptr<OrdenProduccion> orden);
