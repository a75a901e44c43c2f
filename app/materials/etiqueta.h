#pragma once

// The dryer label of a material: a screen with its preview and printing on one
// 306 x 520 pt page. Texts on the label are English in both languages.

#include <model/registros.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

class PantallaEtiqueta : public QWidget {
    Q_OBJECT
public:
    explicit PantallaEtiqueta(std::shared_ptr<MaterialDravont> material, QWidget* parent = nullptr);

    const std::shared_ptr<MaterialDravont> material;
    // Builds the label's PDF from the material's values now and hands it to the print
    // dialog; ends when the dialog is done with it.
    QCoro::Task<void> _imprimirEtiqueta();
};

// The label as a PDF: one 306 x 520 pt portrait page, 18 pt margins.
QByteArray pdfEtiqueta(const MaterialDravont& material);
