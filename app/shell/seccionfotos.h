#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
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

// The photos of a record that a detail screen edits, and where they are stored: the kind of the
// record's photos ("mat", "mol", "maq") and its key. The list and the key are read each time
// they are used: a snapshot may give the record another list or key while a picker or a viewer
// is open.
struct FotosRegistro {
    QString tipo;
    std::function<std::shared_ptr<QList<QByteArray>>()> lista;
    std::function<QString()> clave;

    template <typename R>
    static FotosRegistro de(std::shared_ptr<R> registro, QString tipo, QString R::*clave) {
        return {std::move(tipo), [registro] { return registro->fotos; },
                [registro, clave] { return (*registro).*clave; }};
    }
};

// The photo steps of a detail screen. `pantalla` is the screen: once it is no longer shown
// after the picker or the viewer, nothing changes; `redibujar` redraws it. Each change is
// stored at once.

// A photo the user picks (elegirFotoRegistro) is added while the record has fewer than three
// (another device may have filled the places meanwhile).
QCoro::Task<void> agregarFotoRegistro(FotosRegistro fotos, QPointer<QWidget> pantalla,
                                      std::function<void()> redibujar);
// Removes the photo at `posicion`; nothing when there is none there.
void quitarFotoRegistro(const FotosRegistro& fotos, int posicion, const std::function<void()>& redibujar);
// The viewer of the photo at `posicion`, with "Remove photo" when `conQuitar`; removing takes
// away the photo that was shown, wherever it now stands, or nothing when it is gone.
QCoro::Task<void> verFotoRegistro(FotosRegistro fotos, int posicion, bool conQuitar,
                                  QPointer<QWidget> pantalla, std::function<void()> redibujar);
