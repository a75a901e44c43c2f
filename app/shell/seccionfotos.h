#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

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

// Where the photo that a viewer showed stands now: `posicion` while it still holds those very
// bytes, else the first position that does (the list changed while the viewer was open);
// -1 when the photo is gone.
int posicionDeFotoMostrada(const QList<QByteArray>& fotos, int posicion, const QByteArray& mostrada);

// The photo viewer: the picture fitted whole, "Remove photo" (red) when `conQuitar`, "Close".
// True when "Remove photo" was chosen; a click outside closes it with false.
QCoro::Task<bool> visorFoto(QByteArray foto, bool conQuitar, QWidget* referencia);

// The store holds a photo only while its base64 text is at most 950,000 characters.
bool fotoCabeEnAlmacen(const QByteArray& foto);

// A photo for a record's photo list: the image picker at quality 78 and width 1280. None when
// the user chose nothing, or when the picture cannot be read or is still too large to store
// after scaling (each told in a snack bar).
QCoro::Task<std::optional<QByteArray>> elegirFotoRegistro();
