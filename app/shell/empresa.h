#pragma once

// The company's identity on screen and on paper: the name and logo headers (read live
// from the company profile document and the logo's photo document), the printed title,
// and the company settings' logo section.

#include "partes.h"

#include <model/registros.h>

#include <docstore/store.h>

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QFont>
#include <QLabel>
#include <QString>
#include <memory>
#include <optional>

// The company's display name kept on the device (a company setting, preference
// "nombreEmpresa").
extern QString nombreEmpresaActual;
void leerNombreEmpresa();
// Keeps the name (trimmed) and tells the headers on screen at once.
void fijarNombreEmpresa(const QString& nombre);

// Announces each change of nombreEmpresaActual made by fijarNombreEmpresa.
class AvisoNombreEmpresa : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void cambio();
};
AvisoNombreEmpresa& avisoNombreEmpresa();

// The right to the company settings, asked again each time they are opened and before each
// of their writes (the role may have been changed on another device): a signed-in user whose
// record is still listed and whose role is "Super Admin".
bool puedeAjustarEmpresa(const std::shared_ptr<Usuario>& usuario);

// The company profile document is config/perfil; the logo is fotos/logo_empresa.
inline QString idPerfilEmpresa() { return QStringLiteral("perfil"); }
inline QString idLogoEmpresa() { return QStringLiteral("logo_empresa"); }
// The longest base64 text of a stored picture.
constexpr qsizetype kMaxTextoFoto = 950000;

// The built-in pictures, as encoded bytes: the main bar's logo (PNG, 512 x 515) and the
// sign-in screen's logo (JPEG, 1600 x 760).
const QByteArray& logoBytes();
const QByteArray& logoLoginBytes();

// The title of printed documents: nombreEmpresaActual trimmed and in capitals, or
// "DRAVONT MATERIALS". It does not read the company profile.
QString nombreEmpresaTitulo();

// Follows the company profile and, when asked, the logo document it names, for as long as
// it lives. Reads nothing while there is no company identifier or no open store.
class EmpresaEnVivo : public QObject {
    Q_OBJECT
public:
    EmpresaEnVivo(bool conLogo, QObject* parent);
    ~EmpresaEnVivo() override;

    QString cliente() const { return m_cliente; }
    // The logo's decoded bytes; empty without a logo, while it has not arrived, or when its
    // text is not base64.
    QByteArray logo() const { return m_logo; }

Q_SIGNALS:
    void cambio();

private:
    void seguirLogo(const QString& logoId);

    docstore::Subscription m_perfil;
    docstore::Subscription m_foto;
    bool m_conLogo;
    QString m_logoId;
    QString m_cliente;
    QByteArray m_logo;
};

// The company's display name in one line of the given style, cut with an ellipsis: the
// profile's `cliente`, else nombreEmpresaActual, else "Dravont Materials".
QWidget* nombreEmpresa85(const QFont& fuente, const QColor& color);
// The company logo at the given height on a white rounded plate, or the built-in picture
// at that height while there is none.
QWidget* logoEncabezado85(const QByteArray& incorporada, int alto);
// The stored logo's preview for the company settings (54 high); nothing when there is none.
QWidget* imagenLogoEmpresa();

// The company settings' logo section ("Super Admin" only): the heading, a note, the
// preview and the upload and remove actions.
class SeccionLogoEmpresa : public QWidget {
    Q_OBJECT
public:
    // `usuario`: the signed-in user, whose right is checked before each write.
    explicit SeccionLogoEmpresa(std::shared_ptr<Usuario> usuario, QWidget* parent = nullptr);

    // "Upload / change logo": picks a picture (quality 70, at most 512 wide), checks it is
    // a readable picture within the size limit, writes the logo document and then points
    // the profile at it, waiting for each write (at most plazo::esperaEscrituraMs). Once the
    // picker has answered it goes on only while the session that opened it is still signed
    // in; the outcome is told in the window's snack bar, whether or not the section is still
    // on screen.
    QCoro::Task<void> _subirLogo85();
    // "Remove logo": deletes the logo document, then the profile's logoId.
    QCoro::Task<void> _quitarLogo85();

private:
    std::shared_ptr<Usuario> m_usuario;
};

// The company settings ("Super Admin" only, asked again here): the company identifier (read
// only), the company name kept on this device and the logo section, in a dialog; waits until
// it is closed.
QCoro::Task<void> dialogoAjustesEmpresa(std::shared_ptr<Usuario> usuario);
