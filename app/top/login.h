#pragma once

// The sign-in screen: loads the company's data, signs a user in against the users in
// memory, settles the machine of the day and opens the main screen.

#include <model/registros.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QEasingCurve;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class PantallaLogin;

// The plant picture beside or above the form (JPEG, 1200 x 1217).
const QByteArray& plantaBytes();

// The first user of listaUsuarios whose trimmed name equals the typed one ignoring letter
// case and whose password accepts the typed one; null when there is none. `sinComprobar`: no
// user matched and a password could not be checked (then the sign-in is refused with its own
// message, not as a wrong password).
struct Entrada {
    std::shared_ptr<Usuario> usuario;
    bool sinComprobar = false;
};
Entrada usuarioQueEntra(const QString& nombre, const QString& clave);

// The built-in administrator ("admin") that still has the deployment's initial password.
bool tieneClaveDeFabrica(const Usuario& usuario);

// The machine of the day found without asking: the one machine in operator mode the user
// operates, else the user's last machine when it is in operator mode and free or the
// user's. Never for "zarvek".
std::shared_ptr<Maquina> maquinaDelDiaSinPreguntar(const Usuario& usuario);

// The screen's state: the inputs, the entrance animation, and the load's outcome.
class _PantallaLoginState {
public:
    explicit _PantallaLoginState(PantallaLogin* pantalla) : w(pantalla) {}

    QLineEdit* _usuarioCtrl = nullptr;
    QLineEdit* _claveCtrl = nullptr;
    QString _error;
    QVariantAnimation* _anim = nullptr;
    std::shared_ptr<QEasingCurve> _fade;
    std::shared_ptr<QEasingCurve> _sube;
    bool _cargando = true;
    bool _sinNube = false;
    QString _errorNube;

    QCoro::Task<void> _cargar();
    QCoro::Task<void> _entrar();
    // The new password, or none after "Later".
    QCoro::Task<std::optional<QString>> _pedirClaveNueva86();
    QPushButton* _botonIdiomaLogin(const QString& etiqueta, const QString& codigo);

private:
    friend class PantallaLogin;
    // Writes the built-in administrator's new password, waited for; false (and the user
    // told) when it was not stored.
    QCoro::Task<bool> _guardarClaveNueva(std::shared_ptr<Usuario> usuario, QString nueva);
    PantallaLogin* w;
    bool _entrando = false;
};

class PantallaLogin : public QWidget {
    Q_OBJECT
public:
    explicit PantallaLogin(QWidget* parent = nullptr);
    ~PantallaLogin() override;

    _PantallaLoginState& estado() { return m_estado; }
    // Rebuilds what the screen shows from its state and the interface language.
    void refrescar();
    // The layout for the width: picture beside the form from 760 wide, above it below that.
    bool lado() const { return m_lado; }
    QWidget* imagenPlanta() const { return m_planta; }
    QWidget* formulario() const { return m_columna; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    friend class _PantallaLoginState;
    void construir();
    void colocar();
    void aplicarEntrada(qreal t);
    void estiloIdioma(QPushButton* b, const QString& codigo);

    _PantallaLoginState m_estado;
    bool m_lado = false;
    QWidget* m_carga = nullptr;
    QLabel* m_textoCarga = nullptr;
    QWidget* m_vista = nullptr;
    QWidget* m_planta = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_columna = nullptr;
    QLabel* m_lineaError = nullptr;
    QLabel* m_aviso = nullptr;
    QLabel* m_errorNube = nullptr;
    QPushButton* m_entrar = nullptr;
    QPushButton* m_en = nullptr;
    QPushButton* m_es = nullptr;
    QPushButton* m_ayuda = nullptr;
    qreal m_entrada = 0;
};
