/*
 * Builds a line edit that acts as a button: typing is blocked, and an event filter turns a mouse
 * release into the caller's action. The shown text is set from outside, for which
 * textoMaterialCatalogo gives the format.
 */
#include "campomaterial.h"

#include <shell/idioma.h>

#include <QEvent>
#include <QLineEdit>

namespace {

// Runs the action on a click of the input.
class ClicMaterial : public QObject {
public:
    ClicMaterial(QObject* padre, std::function<void()> alPulsar)
        : QObject(padre)
        , m_alPulsar(std::move(alPulsar)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Any mouse button counts, and returning true keeps the release from reaching the input.
        if (e->type() == QEvent::MouseButtonRelease) {
            m_alPulsar();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_alPulsar;
};

} // namespace

QString textoMaterialCatalogo(const MaterialDravont* m) {
    return m ? m->codigo + QStringLiteral(" - ") + m->nombreCompleto() : QString();
}

QLineEdit* campoMaterialCatalogo(const QString& nombreObjeto, std::function<void()> alPulsar) {
    auto* mat = new QLineEdit;
    mat->setObjectName(nombreObjeto);
    mat->setReadOnly(true);
    mat->setCursor(Qt::PointingHandCursor);
    mat->setPlaceholderText(textoIdioma("Tap to pick from the catalog", "Toca para elegir del catálogo"));
    // The input is the filter's parent, so both are deleted together.
    mat->installEventFilter(new ClicMaterial(mat, std::move(alPulsar)));
    return mat;
}
