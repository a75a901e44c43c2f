#pragma once

// A PostgreSQL server of the test's own: a new cluster in a temporary folder on a free
// loopback port, which the test starts, stops (as a shutdown or a crash of the plant's server
// does) and starts again on the same port and data. As root the server runs as the postgres user,
// since initdb refuses root.

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <pwd.h>
#include <unistd.h>

namespace prueba {

class ServidorPg {
public:
    ServidorPg() = default;
    ServidorPg(const ServidorPg&) = delete;
    ServidorPg& operator=(const ServidorPg&) = delete;
    ~ServidorPg() {
        if (m_enMarcha) parar(QStringLiteral("immediate"));
    }

    // A new cluster on a free port, not started yet; false (with the tools' output as a
    // warning) when a step fails.
    bool crear() {
        if (!m_dir.isValid()) return false;
        if (!buscarBinarios()) {
            qWarning("the PostgreSQL server programs are not installed");
            return false;
        }
        m_usuario = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
        if (getuid() == 0) {
            const passwd* pg = getpwnam("postgres");
            if (!pg || chown(QFile::encodeName(m_dir.path()).constData(), pg->pw_uid, pg->pw_gid) != 0) return false;
            m_usuario = QStringLiteral("postgres");
        }
        QTcpServer sonda;
        if (!sonda.listen(QHostAddress::LocalHost, 0)) return false;
        m_puerto = sonda.serverPort();
        sonda.close();
        return correr("initdb", {QStringLiteral("-D"), datos(), QStringLiteral("-U"), m_usuario,
                                 QStringLiteral("-A"), QStringLiteral("trust")});
    }
    // A new cluster, running, with the database "dravont_test".
    bool iniciar() {
        return crear() && arrancar() &&
               correr("createdb", {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                   QString::number(m_puerto), QStringLiteral("-U"), m_usuario,
                                   QStringLiteral("dravont_test")});
    }
    // Starts the server on its port and data, waiting until it takes connections.
    bool arrancar() {
        const QString opciones = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c max_prepared_transactions=4")
                                     .arg(m_puerto)
                                     .arg(m_dir.path());
        m_enMarcha = correr("pg_ctl", {QStringLiteral("-D"), datos(), QStringLiteral("-l"),
                                       m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                                       QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("-o"), opciones,
                                       QStringLiteral("start")});
        return m_enMarcha;
    }
    // Stops it with pg_ctl's shutdown mode ("fast": sessions ended and their transactions
    // rolled back; "immediate": every process killed, recovery at the next start).
    bool parar(const QString& modo) {
        m_enMarcha = !correr("pg_ctl", {QStringLiteral("-D"), datos(), QStringLiteral("-m"), modo,
                                        QStringLiteral("-w"), QStringLiteral("stop")});
        return !m_enMarcha;
    }

    bool enMarcha() const { return m_enMarcha; }
    quint16 puerto() const { return m_puerto; }
    QString usuario() const { return m_usuario; }
    QString uri(const QString& base = QStringLiteral("dravont_test")) const {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(m_usuario).arg(m_puerto).arg(base);
    }

private:
    QString datos() const { return m_dir.filePath(QStringLiteral("data")); }

    // PG_BIN as the test command sets it, else the newest installed version's tools.
    bool buscarBinarios() {
        m_bin = qEnvironmentVariable("PG_BIN");
        if (!m_bin.isEmpty()) return true;
        const QDir raiz(QStringLiteral("/usr/lib/postgresql"));
        int mayor = -1;
        for (const QString& v : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (v.toInt() > mayor && QFile::exists(raiz.filePath(v + QStringLiteral("/bin/pg_ctl")))) {
                mayor = v.toInt();
                m_bin = raiz.filePath(v + QStringLiteral("/bin"));
            }
        }
        return mayor >= 0;
    }

    bool correr(const char* herramienta, const QStringList& argumentos) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString programa = m_bin + u'/' + QString::fromUtf8(herramienta);
        if (getuid() == 0)
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), programa} +
                        argumentos);
        else
            p.start(programa, argumentos);
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok) qWarning("%s failed: %s", herramienta, p.readAll().constData());
        return ok;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_usuario;
    quint16 m_puerto = 0;
    bool m_enMarcha = false;
};

// The stored documents locked against writes by a prepared transaction, so that a client's
// next write waits inside the server, and waits again after a stop and a start (a prepared
// transaction outlives them) until the lock is let go: a stop certainly cuts that write.
class BloqueoEscrituras {
public:
    explicit BloqueoEscrituras(const ServidorPg& servidor)
        : m_servidor(servidor)
        , m_nombre(QUuid::createUuid().toString()) {
        QSqlDatabase db = abrir(m_nombre);
        QSqlQuery q(db);
        m_activo = db.isOpen() && q.exec(QStringLiteral("BEGIN")) &&
                   q.exec(QStringLiteral("LOCK TABLE docstore_documents IN EXCLUSIVE MODE")) &&
                   q.exec(QStringLiteral("PREPARE TRANSACTION 'bloqueo'"));
    }
    ~BloqueoEscrituras() {
        if (m_activo && m_servidor.enMarcha()) soltar();
        cerrar(m_nombre);
    }
    BloqueoEscrituras(const BloqueoEscrituras&) = delete;
    BloqueoEscrituras& operator=(const BloqueoEscrituras&) = delete;

    bool activo() const { return m_activo; }
    // True once another session waits for the lock.
    bool alguienEspera() const {
        QSqlQuery q(QSqlDatabase::database(m_nombre, false));
        return q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                     "AND pid <> pg_backend_pid()")) &&
               q.next() && q.value(0).toInt() > 0;
    }
    // Lets the lock go, from a new session (the first one does not survive a stop).
    bool soltar() {
        const QString nombre = QUuid::createUuid().toString();
        bool ok = false;
        {
            QSqlDatabase db = abrir(nombre);
            QSqlQuery q(db);
            ok = db.isOpen() && q.exec(QStringLiteral("ROLLBACK PREPARED 'bloqueo'"));
        }
        cerrar(nombre);
        if (ok) m_activo = false;
        return ok;
    }

private:
    QSqlDatabase abrir(const QString& nombre) const {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nombre);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_servidor.puerto());
        db.setUserName(m_servidor.usuario());
        db.setDatabaseName(QStringLiteral("dravont_test"));
        db.open();
        return db;
    }
    static void cerrar(const QString& nombre) {
        QSqlDatabase::database(nombre, false).close();
        QSqlDatabase::removeDatabase(nombre);
    }

    const ServidorPg& m_servidor;
    QString m_nombre;
    bool m_activo = false;
};

} // namespace prueba
