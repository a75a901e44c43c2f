/*
 * Shows short messages one after another in a label laid over the bottom of its parent. Messages
 * go into a queue, and a single-shot timer both holds the current one on screen and calls up the
 * next when it fires. The free functions reach the bar through a guarded pointer and do nothing
 * while no bar is set.
 */
#include "snackbar.h"

#include "idioma.h"

QPointer<BarraAvisos> barraAvisosKey;

BarraAvisos::BarraAvisos(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWordWrap(true);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_reloj.setSingleShot(true);
    connect(&m_reloj, &QTimer::timeout, this, [this] {
        // Hiding first leaves nothing on screen when the queue turns out to be empty.
        hide();
        siguiente();
    });
    hide();
}

void BarraAvisos::mostrar(const QString& texto, int ms) {
    m_cola.enqueue({texto, ms});
    if (!m_reloj.isActive()) siguiente();
}

void BarraAvisos::siguiente() {
    if (m_cola.isEmpty()) return;
    const Aviso a = m_cola.dequeue();
    setText(a.texto);
    colocar();
    show();
    raise();
    m_reloj.start(a.ms);
}

void BarraAvisos::colocar() {
    if (!parentWidget()) return;
    const QRect r = parentWidget()->rect();
    // A parent 400 wide gives 368; from 632 up the bar stays at 600.
    const int ancho = qMin(600, r.width() - 32);
    const int alto = heightForWidth(ancho) > 0 ? qMax(48, heightForWidth(ancho)) : 48;
    setGeometry(r.center().x() - ancho / 2, r.bottom() - alto - 16, ancho, alto);
}

void mostrarSnackBar(const QString& texto, int ms) {
    if (barraAvisosKey) barraAvisosKey->mostrar(texto, ms);
}

bool BarraAvisos::tiene(const QString& texto) const {
    if (textoActual() == texto) return true;
    for (const Aviso& a : m_cola)
        if (a.texto == texto) return true;
    return false;
}

void mostrarFalloGuardado(const QString& motivo) {
    const QString texto = textoIdioma("A change could not be saved: ", "No se pudo guardar un cambio: ") + motivo;
    if (barraAvisosKey && !barraAvisosKey->tiene(texto)) barraAvisosKey->mostrar(texto, 4000);
}
