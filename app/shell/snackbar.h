#pragma once

// The window's snack bar: short messages at the bottom of the main window, one at a time
// in the order asked, 4 seconds each unless told otherwise. It belongs to the window, so a
// message outlives the screen that asked for it.
//
//   mostrarSnackBar(textoIdioma("Logo saved", "Logo guardado"));

#include <QLabel>
#include <QPointer>
#include <QQueue>
#include <QTimer>

class BarraAvisos : public QLabel {
    Q_OBJECT
public:
    explicit BarraAvisos(QWidget* parent);
    void mostrar(const QString& texto, int ms);
    QString textoActual() const { return isHidden() ? QString() : text(); }
    int pendientes() const { return int(m_cola.size()); }
    // Whether the text is shown now or waits in the queue.
    bool tiene(const QString& texto) const;
    void colocar(); // bottom centre of the parent

private:
    void siguiente();

    struct Aviso {
        QString texto;
        int ms;
    };
    QQueue<Aviso> m_cola;
    QTimer m_reloj;
};

extern QPointer<BarraAvisos> barraAvisosKey;

void mostrarSnackBar(const QString& texto, int ms = 4000);

// A write that failed for good, with the store's reason: told once (not again while the same
// text is shown or waiting).
void mostrarFalloGuardado(const QString& motivo);
