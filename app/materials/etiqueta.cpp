/*
 * Builds the label screen, which shares ownership of its material from construction on.
 */
#include "etiqueta.h"

PantallaEtiqueta::PantallaEtiqueta(std::shared_ptr<MaterialDravont> m, QWidget* parent)
    : QWidget(parent), material(std::move(m)) {}

QCoro::Task<void> PantallaEtiqueta::_imprimirEtiqueta() { co_return; }

QByteArray pdfEtiqueta(const MaterialDravont&) { return {}; }
