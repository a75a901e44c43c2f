/*
 * Turns the materials into a saved or copyable backup text, and a chosen file into new materials.
 * The backup goes to the save dialog first and falls back to a text dialog when no path comes
 * back. An import flows from the open dialog to rows, read here or on a worker thread, then
 * through importarFilas to the store, the redraw and a closing message. Both are coroutines that
 * can be suspended while the user leaves the screen, so they hold it by QPointer and ask
 * estaMostrada before touching the interface.
 */
#include "accionesarchivo.h"

#include "importar.h"
#include "respaldo.h"

#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/snackbar.h>

#include <cloud/nube.h>
#include <model/reloj.h>

#include <services/filedialogs.h>
#include <services/registry.h>

#include <QCoroThread>
#include <QCoroTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>

QCoro::Task<void> _mostrarRespaldo(QPointer<QWidget> pantalla) {
    const QString texto = textoRespaldo();
    const QByteArray bytes = texto.toUtf8();
    // Stays false without a dialog service or a returned path, and either case leads to the text
    // dialog below.
    bool guardado = false;
    if (services::FileDialogs* dialogos = services::registry().fileDialogs()) {
        QCoro::Task<std::optional<QString>> guardar =
            dialogos->saveFile(QStringLiteral("respaldo-dravont.csv"), {QStringLiteral("csv")},
                               QStringLiteral("application/octet-stream"), bytes);
        const std::optional<QString> ruta = co_await std::move(guardar);
        guardado = ruta.has_value();
    }
    // A file already written stays written when the screen has gone; only the snack bar or the
    // fallback dialog is dropped.
    if (!estaMostrada(pantalla)) co_return;
    if (guardado) {
        mostrarSnackBar(textoIdioma("Backup saved as a file", "Respaldo guardado como archivo"));
        co_return;
    }
    auto* d = new Dialogo(textoIdioma("Download backup (CSV)", "Descargar respaldo (CSV)"));
    d->setObjectName(QStringLiteral("dialogoRespaldo"));
    auto* area = new QPlainTextEdit;
    area->setObjectName(QStringLiteral("textoRespaldo"));
    area->setReadOnly(true);
    // Comes after setReadOnly, which sets the interaction flags itself and would otherwise undo
    // this; the keyboard flag allows selecting without a mouse.
    area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(11);
    area->setFont(f);
    area->setPlainText(texto);
    area->setMinimumSize(560, 360);
    d->cuerpo()->addWidget(area);
    d->agregarAccion(textoIdioma("Close", "Cerrar"), [d] { d->cerrarSinRespuesta(); });
    QCoro::Task<std::optional<QVariant>> mostrado = mostrarDialogo(d);
    co_await std::move(mostrado);
}

void _avisoImportacion(const QString& mensaje) {
    auto* d = new Dialogo(textoIdioma("Import materials", "Importar materiales"));
    d->setObjectName(QStringLiteral("avisoImportacion"));
    auto* l = new QLabel(mensaje);
    l->setObjectName(QStringLiteral("mensajeImportacion"));
    l->setWordWrap(true);
    d->cuerpo()->addWidget(l);
    d->agregarAccion(QStringLiteral("OK"), [d] { d->responder(true); });
    mostrarDialogo(d); // not waited for
}

namespace {

// A dialog that says the import is working; it cannot be dismissed, the import closes it.
class Progreso {
public:
    explicit Progreso(const QString& texto) {
        m_dialogo = new Dialogo(textoIdioma("Import materials", "Importar materiales"), false);
        m_dialogo->setObjectName(QStringLiteral("progresoImportacion"));
        m_texto = new QLabel(texto);
        m_dialogo->cuerpo()->addWidget(m_texto);
        auto* barra = new QProgressBar;
        barra->setRange(0, 0); // busy
        barra->setMinimumWidth(320);
        m_dialogo->cuerpo()->addWidget(barra);
        mostrarDialogo(m_dialogo); // closed by cerrar(), or by the end of the session
    }
    // A copy would close the shared dialog when it was destroyed, so copying is ruled out.
    Progreso(const Progreso&) = delete;
    Progreso& operator=(const Progreso&) = delete;
    // Lets an early co_return of the import take the dialog down without closing it by hand.
    ~Progreso() { cerrar(); }
    void texto(const QString& t) {
        // The label lives inside the dialog, so the QPointer going null also says that m_texto
        // must not be used.
        if (m_dialogo) m_texto->setText(t);
    }
    void cerrar() {
        if (m_dialogo) m_dialogo->cerrarSinRespuesta();
        // Makes a second call harmless: the import calls cerrar() itself and the destructor calls
        // it again.
        m_dialogo = nullptr;
    }

private:
    QPointer<Dialogo> m_dialogo;
    QLabel* m_texto = nullptr;
};

// The rows of the file, read on a worker thread so that a large file does not stop the window.
QCoro::Task<std::optional<QList<QStringList>>> leerEnSegundoPlano(QString nombre, QByteArray bytes) {
    // Shared by the worker and this coroutine. It needs no lock, because the worker alone writes
    // it and it is read only after wait() has returned.
    auto resultado = std::make_shared<std::optional<QList<QStringList>>>();
    std::unique_ptr<QThread> hilo(QThread::create([resultado, nombre, bytes] {
        *resultado = filasDeArchivo(nombre, bytes);
    }));
    hilo->start();
    QCoro::Task<bool> fin = qCoro(hilo.get()).waitForFinished();
    co_await std::move(fin);
    // The finished signal comes shortly before the thread really ends, and destroying a QThread
    // that still runs aborts the program.
    hilo->wait();
    co_return std::move(*resultado);
}

} // namespace

QCoro::Task<void> _importarMateriales(QPointer<QWidget> pantalla, QString usuario, std::function<void()> redibujar) {
    services::FileDialogs* dialogos = services::registry().fileDialogs();
    if (!dialogos) co_return;
    QCoro::Task<std::optional<services::OpenedFile>> abrir =
        dialogos->openFile({QStringLiteral("xlsx"), QStringLiteral("csv")});
    const std::optional<services::OpenedFile> archivo = co_await std::move(abrir);
    if (!archivo) co_return;
    if (archivo->unreadable) {
        if (estaMostrada(pantalla)) _avisoImportacion(mensajeImportacion::noLeido);
        co_return;
    }

    std::optional<QList<QStringList>> filas;
    // The limit is inclusive: 262144 bytes go to the worker, 262143 are read right here.
    const bool grande = archivo->bytes.size() >= kImportacionGrande;
    std::unique_ptr<Progreso> progreso;
    if (grande) {
        progreso = std::make_unique<Progreso>(textoIdioma("Reading the file...", "Leyendo el archivo..."));
        QCoro::Task<std::optional<QList<QStringList>>> leer = leerEnSegundoPlano(archivo->name, archivo->bytes);
        filas = co_await std::move(leer);
    } else {
        filas = filasDeArchivo(archivo->name, archivo->bytes);
    }
    // Last exit before a small import changes anything; a large one has one more after its short
    // pause.
    if (!estaMostrada(pantalla)) co_return;
    if (grande && filas) {
        // Lets the dialog show the count before the rows are checked and added in one go.
        progreso->texto(textoIdioma("Importing %1 rows...", "Importando %1 filas...").arg(filas->size() - 1));
        QCoro::Task<> cuadro = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await std::move(cuadro);
        if (!estaMostrada(pantalla)) co_return;
    }

    // Nothing is awaited from here on, so the screen check above still holds for the redraw and
    // the messages.
    const QString hoy = reloj::ahora().date().toString(QStringLiteral("yyyy-MM-dd"));
    // Rows that could not be read go in as an empty list, which leaves the error to importarFilas.
    const ResultadoImportacion r =
        importarFilas(filas.value_or(QList<QStringList>()), usuario, hoy);
    // Runs before the error is looked at, so materials listed in r.nuevos are stored even when a
    // message follows.
    if (!r.nuevos.isEmpty()) Nube::guardarMateriales(r.nuevos);
    // Closed before the result is shown, so that the two dialogs do not stack.
    if (progreso) progreso->cerrar();
    if (r.error) {
        _avisoImportacion(*r.error);
        co_return;
    }
    if (redibujar) redibujar();
    _avisoImportacion(mensajeImportacion::resumen(int(r.nuevos.size()), r.omitidos));
}
