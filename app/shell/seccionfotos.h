#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

// The photo strip of a record: a thumbnail per photo (a tap opens the viewer), the Add
// tile while editable with fewer than 3 photos, "No photos" when empty and read-only.
// It reads the caller's list and never changes it; removing is the caller's action.
class SeccionFotos : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximoFotos = 3;
    static constexpr int lado = 84;

    SeccionFotos(std::shared_ptr<QList<QByteArray>> fotos, bool editable, std::function<void()> alAgregar,
                 std::function<void(int)> alQuitar, QWidget* parent = nullptr);

    const std::shared_ptr<QList<QByteArray>> fotos;
    const bool editable;
    const std::function<void()> alAgregar;
    const std::function<void(int)> alQuitar;

    // The viewer for the photo at `posicion`; waits until it closes. "Remove photo" removes
    // the photo it was opened for, wherever it now stands in the list, or nothing when it
    // is gone.
    QCoro::Task<void> abrirVisor(int posicion);
};
