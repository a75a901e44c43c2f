/*
 * Runs the two stock dialogs, from building the form to applying the movement. Stock-in needs one
 * valid quantity and applies it directly. Stock-out keeps its choices, accepted questions and
 * result in one shared state object, because the button handlers, the save coroutine and the
 * dialog coroutine all outlive single calls. Its save loop fills that object and then answers the
 * dialog, which wakes the dialog coroutine to go on with the machine set-up. Both flows check for
 * a deleted material immediately before they change the stock.
 */
#include "dialogosstock.h"

#include "configuracionsalida.h"
#include "reglasstock.h"
#include "selectores.h"

#include <cloud/nube.h>
#include <model/formato.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace camposdialogo;

namespace {

// The three lines at the top of both dialogs.
void cabecera(QVBoxLayout* col, const MaterialDravont& m, const Usuario& u, const FechaHora& cuando) {
    // The figure is turned into text when the dialog is built, so it shows the stock at opening
    // time.
    QLabel* stock = partes::etiqueta(
        QStringLiteral("Current stock: ") + fmtNum(m.cantidad) + QStringLiteral(" lb"), 11, true);
    stock->setObjectName(QStringLiteral("lineaStockActual"));
    col->addWidget(stock);
    linea(col, QStringLiteral("lineaFecha"),
          QStringLiteral("Date/Time: ") + fmtFechaHora(cuando) + QStringLiteral(" (automatic)"));
    linea(col, QStringLiteral("lineaUsuario"),
          QStringLiteral("User: ") + u.nombre + QStringLiteral(" (automatic, cannot be changed)"));
}

// The faint tone leaves the switch and takes the shared return at the end. Without a default
// branch, a compiler can warn when a new tone is added and not handled here.
QColor colorDe(LineaEstado::Tono t) {
    switch (t) {
    case LineaEstado::Rojo:
        return tema::rojo;
    case LineaEstado::Verde:
        return QColor::fromRgba(0xFF66BB6A);
    case LineaEstado::Naranja:
        return QColor::fromRgba(0xFFFFA726);
    case LineaEstado::Tenue:
        break;
    }
    return tema::blanco(0.6);
}

void mostrarEstado(QLabel* l, const LineaEstado& e) {
    l->setText(e.texto);
    QFont f = l->font();
    // The weight is set in both directions because the same label is reused on every redraw: a
    // bold warning must become normal again once the tone is faint.
    f.setWeight(e.tono == LineaEstado::Tenue ? QFont::Normal : QFont::DemiBold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(tema::css(colorDe(e.tono))));
}

QPushButton* botonContorno(const QString& nombreObjeto, const QString& icono, const QString& texto) {
    auto* b = new QPushButton(tema::icono(icono, 18, tema::blanco(0.85)), texto);
    b->setObjectName(nombreObjeto);
    b->setProperty("contorno", true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A deleted material is never written back: the user is told and the dialog closes.
bool materialRetirado(Dialogo* d, const MaterialDravont* m) {
    // A true result means that the dialog has already been told to close, so the caller must stop
    // without changing or answering anything.
    if (!Nube::_retirado(m)) return false;
    mostrarSnackBar(textoIdioma("That material no longer exists", "Ese material ya no existe"));
    d->cerrarSinRespuesta();
    return true;
}

// The moulds that match the typed text, as rows of the stock-out's mould list: a plant's
// whole catalogue redraws at each keystroke without building a widget per row.
class ModeloMoldesSalida : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The machine text is replaced together with the moulds because each row's subtitle depends on
    // both. The reset makes the view read all rows again, and indexes taken before it are no
    // longer valid.
    void fijar(QList<std::shared_ptr<Molde>> moldes, QString maquina) {
        beginResetModel();
        m_moldes = std::move(moldes);
        m_maquina = std::move(maquina);
        endResetModel();
    }
    int rowCount(const QModelIndex& padre = {}) const override {
        // The list is flat: only the invisible root has rows, so a valid parent reports none.
        return padre.isValid() ? 0 : int(m_moldes.size());
    }
    QVariant data(const QModelIndex& i, int rol) const override {
        if (!i.isValid() || i.row() >= m_moldes.size()) return {};
        const Molde& m = *m_moldes.at(i.row());
        switch (rol) {
        case Qt::DisplayRole:
            // Title and subtitle are joined into one text of two lines, which the view draws
            // without a custom delegate.
            return tituloMoldeSalida(m) + u'\n' + subtituloMoldeSalida(m, m_maquina).texto;
        case Qt::ForegroundRole:
            // Only the red tone gets its own brush; for other tones the empty value leaves the
            // view's normal text colour.
            if (subtituloMoldeSalida(m, m_maquina).tono == LineaEstado::Rojo) return QBrush(tema::rojo);
            return {};
        case Qt::UserRole:
            // The click handler puts this code in the mould input, so it never has to take it out
            // of the displayed text.
            return m.codigo;
        default:
            return {};
        }
    }

private:
    QList<std::shared_ptr<Molde>> m_moldes;
    QString m_maquina;
};

// What one stock-out dialog keeps while it is open.
struct EstadoSalida {
    std::shared_ptr<MaterialDravont> material;
    std::shared_ptr<Usuario> usuario;
    // Taken once at opening, so the time shown in the header is the same one that is passed on
    // when the stock-out is applied.
    FechaHora abierto;
    // Holds "OUT" or "TRANSFER", the same strings that the two segment buttons carry in their
    // "tipo" property.
    QString tipo = QStringLiteral("OUT");
    // The questions already answered with yes. They are kept across Save attempts while the dialog
    // is open.
    ConfirmacionesSalida confirmaciones;
    bool listaMaquinasAbierta = false;
    bool listaMoldesAbierta = false;
    // True while a save is running, including the time it waits for an answer to a question.
    bool revisando = false;
    // Empty until every check has passed, so a value here means that the stock-out was carried on
    // to the apply step.
    std::optional<ValoresSalida> valores;
    SalidaHecha hecha;
};

// Finds the inputs by object name, so renaming one in the dialog without changing it here would
// make its value read as empty. Hidden inputs are found too: for a transfer, the machine and mould
// texts are still included, and the kind tells the check which ones count.
FormularioSalida leerSalida(const Dialogo* d, const EstadoSalida& e) {
    const auto texto = [d](const char* n) {
        const auto* c = d->findChild<QLineEdit*>(QString::fromLatin1(n));
        return c ? c->text() : QString();
    };
    return FormularioSalida{e.tipo,
                            texto("campoCantidad"),
                            texto("campoMaquina"),
                            texto("campoMolde"),
                            texto("campoDestino"),
                            texto("campoOrden"),
                            texto("campoRequiere")};
}

// Save of the stock-out: the checks from the top, each question asked in turn; once all pass
// the stock-out is applied at once, so nothing from the store comes between check and change.
QCoro::Task<void> guardarSalida(QPointer<Dialogo> d, std::shared_ptr<EstadoSalida> e) {
    // A second click on Save while a question is open would start another run and could apply the
    // stock-out twice; the flag stops it.
    if (!d || e->revisando) co_return;
    e->revisando = true;
    for (;;) {
        // The form is read again on each pass, so the checks see the current values after every
        // answer. With two questions that are both accepted, the loop runs three times: question,
        // question, then apply.
        const RevisionSalida r = revisarSalida(leerSalida(d, *e), e->confirmaciones, *e->material);
        if (!r.error.isEmpty()) {
            d->mostrarError(r.error);
            break;
        }
        if (r.pregunta) {
            QCoro::Task<bool> pregunta =
                confirmarConBoton(QStringLiteral("dialogoConfirmarSalida"), r.pregunta->titulo,
                                  r.pregunta->mensaje, r.pregunta->confirmar);
            const bool si = co_await std::move(pregunta);
            // The dialog may have been destroyed while the question was open, so it must be tested
            // before it is touched again.
            if (!d) co_return;
            if (!si) {
                d->mostrarError(r.pregunta->rechazo);
                break;
            }
            // This replaces the whole set of confirmations, so the new value has to include the
            // earlier acceptances, or those questions would come back on the next pass.
            e->confirmaciones = r.pregunta->siAcepta;
            continue;
        }
        // Tested after the last question, since the material can be deleted while the user is
        // still answering. No wait lies between this line and the change.
        if (materialRetirado(d, e->material.get())) break;
        // The values and the result must be stored before the dialog is answered, because the
        // coroutine waiting on it reads them next.
        e->valores = r.valores;
        e->hecha = aplicarSalida(*e->material, *e->usuario, *r.valores, e->confirmaciones, e->abierto);
        quitarFoco();
        d->responder(true);
        break;
    }
    e->revisando = false;
}

// The catalogue can stay open longer than the dialog that owns the input, so the guarded pointer
// is tested again after the wait. Choosing nothing leaves the text alone; a chosen mould's code is
// set as text, which triggers the normal redraw.
QCoro::Task<void> elegirMoldeDelCatalogo(QPointer<QLineEdit> campoMolde) {
    if (!campoMolde) co_return;
    QCoro::Task<std::shared_ptr<Molde>> eleccion = elegirMoldeCatalogo(buscarMolde(campoMolde->text()));
    const std::shared_ptr<Molde> m = co_await std::move(eleccion);
    if (campoMolde && m) campoMolde->setText(m->codigo);
}

QIcon iconoMaquina(const Maquina& m) {
    // Only the first photo is tried; if it is absent or cannot be decoded, the generic symbol is
    // used. The photo is scaled until it covers 40 by 40 with its proportions kept, so one of 80
    // by 60 becomes 53 by 40.
    if (m.fotos && !m.fotos->isEmpty()) {
        QPixmap p;
        if (p.loadFromData(m.fotos->constFirst()))
            return QIcon(p.scaled(40, 40, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    return tema::icono(QStringLiteral("precision_manufacturing"), 40, tema::blanco(0.6));
}

} // namespace

QCoro::Task<void> dialogoEntrada(std::shared_ptr<MaterialDravont> material,
                                 std::shared_ptr<Usuario> usuario) {
    // Without a material or a user there is nothing to show or record, so the coroutine ends at
    // once.
    if (!material || !usuario) co_return;
    auto* d = new Dialogo(QStringLiteral("Stock In - ") + material->nombreCompleto());
    d->setObjectName(QStringLiteral("dialogoEntrada"));
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);
    cabecera(col, *material, *usuario, FechaHora::ahora());
    QLineEdit* cantidad =
        campo(col, QStringLiteral("campoCantidad"), textoIdioma("Quantity (lb)", "Cantidad (lb)"), {}, true);
    ponerDesplazable(d, contenido);

    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    accionPrincipal(d, textoIdioma("Save", "Guardar"), [d, cantidad, material, usuario] {
        // No value means that the text is not an acceptable quantity; the dialog then stays open
        // with the message.
        const std::optional<double> q = leerCantidadStock(cantidad->text());
        if (!q) {
            d->mostrarError(kCantidadInvalida);
            return;
        }
        if (materialRetirado(d, material.get())) return;
        // Changes the shared material itself, so other holders of the same object see the new
        // stock without a copy back.
        aplicarEntrada(*material, *usuario, *q);
        quitarFoco();
        d->responder(true);
    });
    // Enter clicks the Save button instead of repeating its work, so both ways pass the same
    // checks.
    QObject::connect(cantidad, &QLineEdit::returnPressed, d, [d] {
        if (auto* b = d->findChild<QPushButton*>(QStringLiteral("botonPrincipal"))) b->click();
    });
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    co_await std::move(espera);
}

QCoro::Task<void> dialogoSalida(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario> usuario) {
    if (!material || !usuario) co_return;
    // Shared, because the handlers and the save coroutine hold it as well as this function, which
    // still reads it after the dialog has closed.
    auto e = std::make_shared<EstadoSalida>();
    e->material = material;
    e->usuario = usuario;
    e->abierto = FechaHora::ahora();

    auto* d = new Dialogo(QStringLiteral("Stock Out - ") + material->nombreCompleto());
    d->setObjectName(QStringLiteral("dialogoSalida"));
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);
    cabecera(col, *material, *usuario, e->abierto);

    // The kind: two segments, one selected.
    auto* segmentos = new QWidget;
    auto* hs = new QHBoxLayout(segmentos);
    hs->setContentsMargins(0, 0, 0, 0);
    hs->setSpacing(0);
    auto* grupo = new QButtonGroup(segmentos);
    // Capturing by reference is fine only because the lambda is called right here, before the
    // coroutine first waits; the handlers connected further down capture by value.
    const auto segmento = [&](const char* nombre, const QString& texto, const QString& tipo) {
        auto* b = new QPushButton(texto);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setCheckable(true);
        // The initial selection follows the state, so the "OUT" button starts pressed and the form
        // matches it.
        b->setChecked(tipo == e->tipo);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("tipo", tipo);
        grupo->addButton(b);
        hs->addWidget(b, 1);
        return b;
    };
    segmento("segmentoSalida", textoIdioma("Stock out", "Salida"), QStringLiteral("OUT"));
    segmento("segmentoTransferencia", textoIdioma("Transfer", "Transferencia"), QStringLiteral("TRANSFER"));
    grupo->setExclusive(true);
    segmentos->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; padding: 6px; border-radius: 0; }"
                       "QPushButton:checked { background: %2; color: white; font-weight: 600; }")
            .arg(tema::css(tema::blanco(0.3)), tema::css(tema::rojo)));
    col->addWidget(segmentos);

    campo(col, QStringLiteral("campoCantidad"), textoIdioma("Quantity (lb)", "Cantidad (lb)"), {}, true);

    // To a machine.
    auto* cajaSalida = new QWidget;
    cajaSalida->setObjectName(QStringLiteral("cajaSalida"));
    auto* cs = new QVBoxLayout(cajaSalida);
    cs->setContentsMargins(0, 0, 0, 0);
    cs->setSpacing(8);
    QLineEdit* maquina = campo(cs, QStringLiteral("campoMaquina"), textoIdioma("Machine *", "Máquina *"));
    QLabel* estadoMaquina = linea(cs, QStringLiteral("estadoMaquina"));
    // Stays null when there are no machines to list, which is why the connection below is made
    // only after a test.
    QPushButton* botonMaquinas = nullptr;
    auto* listaMaq = new QListWidget;
    listaMaq->setObjectName(QStringLiteral("listaMaquinasSalida"));
    listaMaq->setFixedHeight(210);
    listaMaq->setIconSize(QSize(40, 40));
    listaMaq->hide();
    if (!listaMaquinas.isEmpty()) {
        botonMaquinas = botonContorno(QStringLiteral("botonListaMaquinas"), QStringLiteral("list"),
                                      textoIdioma("Machine list", "Lista de máquinas"));
        cs->addWidget(botonMaquinas);
    }
    cs->addWidget(listaMaq);
    QLineEdit* molde = campo(cs, QStringLiteral("campoMolde"), textoIdioma("Mold *", "Molde *"));
    QLabel* estadoMolde = linea(cs, QStringLiteral("estadoMolde"));
    QPushButton* catalogo = botonContorno(QStringLiteral("botonCatalogoMoldes"), QStringLiteral("search"),
                                          textoIdioma("Pick from catalog", "Elegir del catálogo"));
    cs->addWidget(catalogo);
    QPushButton* botonMoldes = botonContorno(QStringLiteral("botonListaMoldes"), QStringLiteral("list"),
                                             textoIdioma("Mold list", "Lista de moldes"));
    cs->addWidget(botonMoldes);
    auto* listaMol = new QListView;
    listaMol->setObjectName(QStringLiteral("listaMoldesSalida"));
    listaMol->setFixedHeight(180);
    // Lets the view measure one row and use that height for all, which suits rows that each have a
    // title line and a subtitle line.
    listaMol->setUniformItemSizes(true);
    // A view does not own its model, so the list is made its parent and deletes it.
    auto* modeloMoldes = new ModeloMoldesSalida(listaMol);
    listaMol->setModel(modeloMoldes);
    cs->addWidget(listaMol);
    QLabel* sinMoldes =
        linea(cs, QStringLiteral("sinMoldes"), textoIdioma("No matching molds", "Sin moldes que coincidan"));
    col->addWidget(cajaSalida);

    // Elsewhere.
    auto* cajaTransferencia = new QWidget;
    cajaTransferencia->setObjectName(QStringLiteral("cajaTransferencia"));
    auto* ct = new QVBoxLayout(cajaTransferencia);
    ct->setContentsMargins(0, 0, 0, 0);
    campo(ct, QStringLiteral("campoDestino"), textoIdioma("Transferred to *", "Transferido a *"));
    col->addWidget(cajaTransferencia);

    campo(col, QStringLiteral("campoOrden"), textoIdioma("Order number *", "Número de orden *"));
    campo(col, QStringLiteral("campoRequiere"),
          textoIdioma("Order requires (lb) *", "La orden requiere (lb) *"), {}, true);
    col->addStretch(1);

    // The one place that brings the form in line with the state and the typed texts; handlers
    // change one of these and then call it. It captures the widget pointers and the shared state
    // by value, because it runs long after this scope has moved on.
    const auto redibujar = [=] {
        const bool salida = e->tipo == QLatin1String("OUT");
        cajaSalida->setVisible(salida);
        cajaTransferencia->setVisible(!salida);
        // The rest concerns only the machine and mould box, which is hidden for a transfer.
        if (!salida) return;
        mostrarEstado(estadoMaquina, estadoMaquinaSalida(maquina->text()));
        // The mould's status also depends on the machine, so a change in either input refreshes
        // both lines.
        mostrarEstado(estadoMolde, estadoMoldeSalida(molde->text(), maquina->text()));

        listaMaq->setVisible(e->listaMaquinasAbierta);
        // Building the rows decodes photos, so it is done only when the list is open and its row
        // count differs from the number of machines. With 12 machines the first opening fills 12
        // rows, and later keystrokes find 12 and skip the work.
        if (e->listaMaquinasAbierta && listaMaq->count() != listaMaquinas.size()) {
            listaMaq->clear();
            for (const auto& m : std::as_const(listaMaquinas)) {
                QString t = m->nombre;
                if (!m->descripcion().isEmpty()) t += u'\n' + m->descripcion();
                t += u'\n' + (m->enUso ? m->textoUso() : QStringLiteral("Available"));
                auto* it = new QListWidgetItem(iconoMaquina(*m), t, listaMaq);
                // The visible text also holds the description and the use, so the plain name is
                // kept apart for the click handler.
                it->setData(Qt::UserRole, m->nombre);
            }
        }

        // The moulds appear when the button has opened the list or when something other than
        // blanks is typed.
        const bool mostrarMoldes = e->listaMoldesAbierta || !recortar(molde->text()).isEmpty();
        const QList<std::shared_ptr<Molde>> encontrados =
            mostrarMoldes ? filtrarMoldes(molde->text()) : QList<std::shared_ptr<Molde>>{};
        // Also called when the list is hidden, with no moulds, so the model does not keep old
        // matches.
        modeloMoldes->fijar(encontrados, maquina->text());
        listaMol->setVisible(mostrarMoldes && !encontrados.isEmpty());
        sinMoldes->setVisible(mostrarMoldes && encontrados.isEmpty());
    };

    // This signal comes from user clicks and not from setChecked(), so the initial selection does
    // not trigger it.
    QObject::connect(grupo, &QButtonGroup::buttonClicked, d, [=](QAbstractButton* b) {
        e->tipo = b->property("tipo").toString();
        redibujar();
    });
    QObject::connect(maquina, &QLineEdit::textChanged, d, redibujar);
    QObject::connect(molde, &QLineEdit::textChanged, d, redibujar);
    if (botonMaquinas)
        QObject::connect(botonMaquinas, &QPushButton::clicked, d, [=] {
            e->listaMaquinasAbierta = !e->listaMaquinasAbierta;
            redibujar();
        });
    QObject::connect(listaMaq, &QListWidget::itemClicked, d, [=](QListWidgetItem* it) {
        // Cleared before the text is set, because a text change redraws at once and must already
        // find the list closed. The explicit redraw afterwards covers picking the machine already
        // typed, when no change is signalled.
        e->listaMaquinasAbierta = false;
        maquina->setText(it->data(Qt::UserRole).toString());
        redibujar();
    });
    QObject::connect(botonMoldes, &QPushButton::clicked, d, [=] {
        e->listaMoldesAbierta = !e->listaMoldesAbierta;
        redibujar();
    });
    QObject::connect(listaMol, &QListView::clicked, d, [=](const QModelIndex& i) {
        e->listaMoldesAbierta = false;
        // Read before the queued call, since the redraw resets the model and this index would then
        // be invalid. The mould input is the context of that call, so the call is dropped if the
        // input is destroyed first.
        const QString codigo = i.data(Qt::UserRole).toString();
        // Redrawn through the text change, after this row's click has been handled.
        QMetaObject::invokeMethod(
            molde, [molde, codigo] { molde->setText(codigo); }, Qt::QueuedConnection);
    });
    QObject::connect(catalogo, &QPushButton::clicked, d,
                     [molde] { elegirMoldeDelCatalogo(QPointer<QLineEdit>(molde)); });
    // The first draw sets which box and lists are visible before the dialog is shown.
    redibujar();
    ponerDesplazable(d, contenido);

    // The save coroutine can be waiting on a question when the dialog goes away, so it receives a
    // guarded pointer.
    const QPointer<Dialogo> dp(d);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    accionPrincipal(d, textoIdioma("Save", "Guardar"), [dp, e] { guardarSalida(dp, e); });

    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // Both are needed to go on: an answer from the dialog and the values of a stock-out that
    // passed its checks.
    if (!r || !e->valores) co_return;

    const std::shared_ptr<Maquina> porConfigurar = e->hecha.maquinaPorConfigurar;
    // The set-up follows only if applying the stock-out named a machine that needs it.
    if (!porConfigurar) co_return;
    QCoro::Task<bool> montaje = configurarMaquinaDesdeSalida(
        porConfigurar, usuario, material, e->hecha.molde, e->valores->molde, e->hecha.transferenciaConfirmada,
        e->valores->orden, e->valores->requiere);
    const bool montada = co_await std::move(montaje);
    // Declining the set-up ends the flow here; the stock-out applied earlier stays as it is.
    if (!montada) co_return;
    QCoro::Task<bool> pregunta = preguntarCorriendoOPausa(porConfigurar);
    const bool corriendo = co_await std::move(pregunta);
    // The pause is applied only when the user does not say that the machine is running.
    if (!corriendo) pausarSinOperador(*porConfigurar);
}
