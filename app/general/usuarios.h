#pragma once

// The users screen: the company's accounts, adding one, changing a role or a password,
// deleting one. Only administrators use it, and only the main super administrator (the
// built-in account "vemrik" with the role "Super Admin") touches "Super Admin" accounts.
//
//   QCoro::Task<void> abierta = navegador()->pushAndWait(RutaAnimada(new PantallaUsuarios(usuario)));
//   co_await std::move(abierta);
//
// Also the card list that the users screen and the access log share: a model of cards and
// the delegate that paints them.

#include <model/registros.h>

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPushButton;

// ---- card list

// One card: an avatar with an icon (by its icon-font name), a title, a subtitle and, at
// its end, a small dimmed text or an icon.
struct Tarjeta {
    QString icono;
    QString titulo;
    QString subtitulo;
    QString textoFinal;
    QString iconoFinal;
};

class ModeloTarjetas final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Rol { RolIcono = Qt::UserRole + 1, RolSubtitulo, RolTextoFinal, RolIconoFinal };

    using QAbstractListModel::QAbstractListModel;
    void fijar(QList<Tarjeta> tarjetas);
    const QList<Tarjeta>& tarjetas() const { return m_tarjetas; }

    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;

private:
    QList<Tarjeta> m_tarjetas;
};

class DelegadoTarjeta final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int alto = 76;
    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
};

// A list view of cards with the shared delegate; the model belongs to the view.
QListView* listaDeTarjetas(ModeloTarjetas* modelo, QWidget* parent = nullptr);

// The top bar of a pushed screen: a back arrow that pops `pantalla` while it is shown.
class BarraSuperior;
BarraSuperior* barraConVolver(QWidget* pantalla, const QString& titulo);

// ---- account rules

// The built-in main super-administrator account's name, trimmed and in lower case.
bool esNombreSuperPrincipal(const QString& nombre);
// An account that only the main super administrator may edit: the built-in one or any
// "Super Admin".
bool esCuentaProtegida(const Usuario& u);

// ---- the screen

class PantallaUsuarios final : public QWidget {
    Q_OBJECT
public:
    explicit PantallaUsuarios(std::shared_ptr<Usuario> usuario, QWidget* parent = nullptr);

    // The signed-in user.
    const std::shared_ptr<Usuario> usuario;

    // The records behind the cards, in card order.
    const QList<std::shared_ptr<Usuario>>& mostrados() const { return m_mostrados; }

    // The New User dialog; on Save a new account joins listaUsuarios and is written.
    QCoro::Task<void> _agregarUsuario();
    // The actions on one account: change permission, change password, delete.
    QCoro::Task<void> _tocarUsuario(std::shared_ptr<Usuario> registro);
    // The role dialog, starting at `actual` (or the first item); none when cancelled.
    QCoro::Task<std::optional<QString>> _pedirRol(QString actual);
    // The roles offered, "Super Admin" first only for the main super administrator.
    QStringList _itemsRoles() const;
    // The signed-in user is the main super administrator.
    bool _esSuperPrincipal83() const;

public Q_SLOTS:
    // Rebuilds the cards from listaUsuarios (also when another device changed them).
    void refrescar();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The signed-in user may use this screen at all (an administrator); else a message.
    bool permitido() const;

    ModeloTarjetas* m_modelo = nullptr;
    QListView* m_lista = nullptr;
    QPushButton* m_agregar = nullptr;
    QList<std::shared_ptr<Usuario>> m_mostrados;
};
