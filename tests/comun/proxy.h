#pragma once

// A TCP proxy on loopback in front of a server, on a thread of its own (so it keeps working
// while the test's thread waits). It can fall silent as a cut cable does: it goes on taking
// the bytes (the kernel acknowledges them) and passes none on, so no side sees an error.

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace prueba {

class ProxyTcp {
public:
    enum class Modo {
        Pasar,         // both ways
        Mudo,          // nothing either way; new connections are taken and left waiting
        // Both ways until a client sends a COMMIT; from then on that connection gets no answer
        // (the server applied the write, and its answer is lost).
        SinRespuestaAlCommit,
        Rechazar,      // every connection closed at once, new ones too
    };

    explicit ProxyTcp(quint16 destino)
        : m_destino(destino) {
        m_hilo.start();
        m_contexto = new QObject;
        m_contexto->moveToThread(&m_hilo);
        QMetaObject::invokeMethod(
            m_contexto,
            [this] {
                m_servidor = new QTcpServer(m_contexto);
                QObject::connect(m_servidor, &QTcpServer::newConnection, m_contexto, [this] { aceptar(); });
                m_servidor->listen(QHostAddress::LocalHost, 0);
                m_puerto = m_servidor->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ProxyTcp() {
        QMetaObject::invokeMethod(m_contexto, [this] { delete m_contexto; }, Qt::BlockingQueuedConnection);
        m_hilo.quit();
        m_hilo.wait();
    }
    ProxyTcp(const ProxyTcp&) = delete;
    ProxyTcp& operator=(const ProxyTcp&) = delete;

    quint16 puerto() const { return m_puerto; }

    // With `volverEnMs`, the proxy passes everything again after that long.
    void fijar(Modo m, int volverEnMs = 0) {
        m_modo.store(int(m));
        QMetaObject::invokeMethod(
            m_contexto,
            [this, m, volverEnMs] {
                if (m == Modo::Rechazar)
                    for (QTcpSocket* s : m_contexto->findChildren<QTcpSocket*>()) s->abort();
                if (volverEnMs > 0)
                    QTimer::singleShot(volverEnMs, m_contexto, [this] { m_modo.store(int(Modo::Pasar)); });
            },
            Qt::BlockingQueuedConnection);
    }

private:
    Modo modo() const { return Modo(m_modo.load()); }

    void aceptar() {
        while (QTcpSocket* cliente = m_servidor->nextPendingConnection()) {
            cliente->setParent(m_contexto);
            if (modo() == Modo::Rechazar) {
                cliente->abort();
                cliente->deleteLater();
                continue;
            }
            auto* servidor = new QTcpSocket(m_contexto);
            const QPointer<QTcpSocket> c(cliente), s(servidor);
            auto cortada = std::make_shared<bool>(false);
            QObject::connect(cliente, &QTcpSocket::readyRead, m_contexto, [this, c, s, cortada] {
                if (!c) return;
                const QByteArray datos = c->readAll();
                const Modo m = modo();
                if (!s || *cortada || (m != Modo::Pasar && m != Modo::SinRespuestaAlCommit)) return;
                s->write(datos);
                if (m == Modo::SinRespuestaAlCommit && datos.contains("COMMIT")) *cortada = true;
            });
            QObject::connect(servidor, &QTcpSocket::readyRead, m_contexto, [this, c, s, cortada] {
                if (!s) return;
                const QByteArray datos = s->readAll();
                if (c && !*cortada && (modo() == Modo::Pasar || modo() == Modo::SinRespuestaAlCommit)) c->write(datos);
            });
            auto cerrarAmbos = [c, s] {
                if (c) c->disconnectFromHost();
                if (s) s->disconnectFromHost();
            };
            // No server behind (it is stopped): the client is told at once, as by the server itself.
            QObject::connect(servidor, &QTcpSocket::errorOccurred, m_contexto,
                             [cerrarAmbos, s](QAbstractSocket::SocketError e) {
                                 if (e != QAbstractSocket::ConnectionRefusedError) return;
                                 cerrarAmbos();
                                 if (s) s->deleteLater();
                             });
            QObject::connect(cliente, &QTcpSocket::disconnected, m_contexto, cerrarAmbos);
            QObject::connect(servidor, &QTcpSocket::disconnected, m_contexto, cerrarAmbos);
            QObject::connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
            QObject::connect(servidor, &QTcpSocket::disconnected, servidor, &QObject::deleteLater);
            servidor->connectToHost(QHostAddress::LocalHost, m_destino);
        }
    }

    quint16 m_destino;
    QThread m_hilo;
    QObject* m_contexto = nullptr;
    QTcpServer* m_servidor = nullptr;
    quint16 m_puerto = 0;
    std::atomic<int> m_modo{int(Modo::Pasar)};
};

} // namespace prueba
