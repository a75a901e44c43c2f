/*
 * Makes a few fictional records, offers them to a user of an empty company in a dialog and, on a
 * yes, adds those whose ids are still free. The offer passes its checks, sets the preference key,
 * waits for the answer, reads the store for each sample id and then fills `materiales`,
 * `listaMoldes` and `listaMaquinas` while handing each new record to `Nube` to be written. All
 * reads come before the first append, so the lists change in one stretch without a wait. What a
 * check before a wait found is tested again after it, as the screen or the store may have gone
 * meanwhile.
 */
#include "muestra.h"

#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/roles.h>
#include <shell/snackbar.h>

#include <cloud/almacen.h>
#include <cloud/nube.h>
#include <cloud/sync.h>
#include <model/fechahora.h>
#include <model/listas.h>

#include <services/preferences.h>
#include <services/registry.h>

#include <QLabel>
#include <QVBoxLayout>

QString claveMuestraOfrecida(const QString& empresaId) { return QStringLiteral("muestra_ofrecida_") + empresaId; }

namespace {

// Stored inside the records, so it holds both languages at once instead of going through
// textoIdioma.
const QString kNotaMuestra = QStringLiteral("DATOS DE EJEMPLO / SAMPLE DATA");

// Each call makes new records that share nothing with an earlier call, so the caller can put them
// straight into the live lists.
QList<std::shared_ptr<MaterialDravont>> materialesDeMuestra(const QString& creadoPor) {
    struct Fila {
        const char *codigo, *nombre, *grado, *lote, *categoria, *color, *ubicacion;
        double cantidad, temp;
    };
    // The values follow the member order of Fila. Seven neighbours are all `const char*`, so a
    // swapped pair would still compile and end up in the wrong field.
    static const Fila filas[] = {
        {"EJ0001", "EJEMPLO ABS", "GP-22", "EJ-001", "ABS", "NATURAL", "A1", 110, 180},
        {"EJ0002", "EJEMPLO POLICARBONATO", "PC-110", "EJ-002", "POLICARBONATO", "CLEAR", "A2", 220, 250},
        {"EJ0003", "EJEMPLO NYLON", "PA66-GF30", "EJ-003", "NYLON", "BLACK", "A3", 55, 175},
    };
    // The first ten characters of an ISO time are its date, as in 2024-05-01 from
    // 2024-05-01T08:30:00. Taken once before the loop, so the rows cannot fall on two dates around
    // midnight.
    const QString hoy = escribirIso(FechaHora::ahora()).left(10);
    QList<std::shared_ptr<MaterialDravont>> r;
    for (const Fila& f : filas) {
        auto m = std::make_shared<MaterialDravont>();
        m->codigo = QString::fromUtf8(f.codigo);
        m->nombre = QString::fromUtf8(f.nombre);
        m->grado = QString::fromUtf8(f.grado);
        m->lote = QString::fromUtf8(f.lote);
        m->categoria = QString::fromUtf8(f.categoria);
        m->proveedor = QStringLiteral("EJEMPLO");
        m->presentacion = QStringLiteral("BOLSA 55Lb.");
        m->color = QString::fromUtf8(f.color);
        m->ubicacion = QString::fromUtf8(f.ubicacion);
        m->cantidad = f.cantidad;
        // The third row starts exactly at this minimum (55), the other two above it (110 and 220).
        m->stockMinimo = 55;
        m->tempSecado = f.temp;
        m->nota = kNotaMuestra;
        m->fecha = hoy;
        m->creadoPor = creadoPor;
        r.append(m);
    }
    return r;
}

QList<std::shared_ptr<Molde>> moldesDeMuestra(const QString& creadoPor) {
    struct Fila {
        const char *codigo, *nombre, *numero;
        qint64 cavidades;
        const char *rack, *posicion;
    };
    static const Fila filas[] = {
        {"EJMO01", "MOLDE EJEMPLO TAPA", "EJ-1001", 4, "Rack 1", "A1"},
        {"EJMO02", "MOLDE EJEMPLO BASE", "EJ-1002", 2, "Rack 1", "A2"},
        {"EJMO03", "MOLDE EJEMPLO CARCASA", "EJ-1003", 1, "Rack 2", "B1"},
    };
    QList<std::shared_ptr<Molde>> r;
    for (const Fila& f : filas) {
        auto m = std::make_shared<Molde>();
        m->codigo = QString::fromUtf8(f.codigo);
        m->nombre = QString::fromUtf8(f.nombre);
        m->numeroMolde = QString::fromUtf8(f.numero);
        m->cliente = QStringLiteral("CLIENTE EJEMPLO");
        m->cavidades = f.cavidades;
        m->rack = QString::fromUtf8(f.rack);
        m->posicion = QString::fromUtf8(f.posicion);
        // A stored value, so it stays the same whichever language is on.
        m->estado = QStringLiteral("In rack");
        m->notas = kNotaMuestra;
        m->creadoPor = creadoPor;
        r.append(m);
    }
    return r;
}

QList<std::shared_ptr<Maquina>> maquinasDeMuestra(const QString& creadoPor) {
    struct Fila {
        const char *nombre, *modelo;
        double capacidad;
        qint64 anio;
    };
    // Machines have no code here: the name, such as M-EJ1, is what clave gives as their identity.
    static const Fila filas[] = {{"M-EJ1", "INY-100", 100, 2020}, {"M-EJ2", "INY-200", 200, 2021}};
    QList<std::shared_ptr<Maquina>> r;
    for (const Fila& f : filas) {
        auto m = std::make_shared<Maquina>();
        m->nombre = QString::fromUtf8(f.nombre);
        m->marca = QStringLiteral("EJEMPLO");
        m->modelo = QString::fromUtf8(f.modelo);
        m->capacidadToneladas = f.capacidad;
        m->anio = f.anio;
        m->notas = kNotaMuestra;
        m->creadoPor = creadoPor;
        r.append(m);
    }
    return r;
}

// The field that identifies a record, one overload per kind. The templates below pick the overload
// by record type, so a new kind needs its own here, declared before them.
QString clave(const MaterialDravont& m) { return m.codigo; }
QString clave(const Molde& m) { return m.codigo; }
QString clave(const Maquina& m) { return m.nombre; }

// Compares ids after _idSeguro, the form used for the document, so two codes that differ only
// before that step count as the same record. `id` must already be in that form, and the list may
// hold no null entry, as each one is dereferenced.
template <typename T> bool enLista(const QList<std::shared_ptr<T>>& lista, const QString& id) {
    for (const auto& r : lista)
        if (Nube::_idSeguro(clave(*r)) == id) return true;
    return false;
}

// The store already holds a document under the id, or cannot say that it does not.
QCoro::Task<bool> hayDocumento(QString coleccion, QString id) {
    const std::optional<nube::Destino> d = nube::destino(coleccion);
    // Without a destination the answer is yes, which makes agregar leave the record out.
    if (!d) co_return true;
    const std::shared_ptr<docstore::Store> store = d->store; // kept open while this waits
    QCoro::Task<docstore::DocumentResult> lectura = store->get(d->doc(id));
    const docstore::DocumentResult r = co_await std::move(lectura);
    // A failed read also counts as held: an unknown document must not be overwritten by a sample.
    co_return r.error || r.doc.exists;
}

// The ids among the records that the store already holds.
template <typename T>
QCoro::Task<QStringList> guardados(QString coleccion, QList<std::shared_ptr<T>> registros) {
    // The parameters are taken by value because the coroutine outlives the expression that calls
    // it: the caller passes a temporary collection name and awaits the task one statement later,
    // when a reference would dangle.
    QStringList r;
    for (const auto& reg : registros) {
        const QString id = Nube::_idSeguro(clave(*reg));
        QCoro::Task<bool> hay = hayDocumento(coleccion, id);
        // One read at a time: the next record is asked for after the answer to this one.
        if (co_await std::move(hay)) r << id;
    }
    co_return r;
}

// Appends and writes every record that has neither a record nor a document under its id
// yet; answers how many it added.
template <typename T>
int agregar(QList<std::shared_ptr<T>>& lista, const QList<std::shared_ptr<T>>& registros, const QStringList& guardados,
            void (*escribir)(const T&)) {
    int n = 0;
    for (const auto& r : registros) {
        const QString id = Nube::_idSeguro(clave(*r));
        // The list is searched as it grows, so two records with the same id in `registros` would
        // add just the first. It also catches a record that joined the list while the store was
        // being read.
        if (guardados.contains(id) || enLista(lista, id)) continue;
        lista.append(r);
        // The writer returns nothing, so the count tells how many records were handed over, not
        // how many the store confirmed.
        escribir(*r);
        ++n;
    }
    return n;
}

// "Sample data loaded: " and what was written, kinds with none left out (all eight: "3
// materials, 3 molds, 2 machines").
QString avisoCargada(int materialesN, int moldesN, int maquinasN) {
    QStringList partes;
    const auto parte = [&partes](int n, const QString& uno, const QString& varios) {
        if (n > 0) partes << QString::number(n) + u' ' + (n == 1 ? uno : varios);
    };
    // The singular is the same word in both languages, so it needs no textoIdioma.
    parte(materialesN, QStringLiteral("material"), textoIdioma("materials", "materiales"));
    parte(moldesN, textoIdioma("mold", "molde"), textoIdioma("molds", "moldes"));
    parte(maquinasN, textoIdioma("machine", "máquina"), textoIdioma("machines", "máquinas"));
    QString lista = partes.join(QStringLiteral(", "));
    // Spanish joins the last part with "y": three parts give "3 materiales, 3 moldes y 2
    // máquinas", two give "3 materiales y 2 máquinas". A single part stays as joined above.
    if (idiomaActual == QLatin1String("es") && partes.size() > 1)
        lista = QStringList(partes.mid(0, partes.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" y ") +
                partes.constLast();
    return textoIdioma("Sample data loaded: ", "Datos de muestra cargados: ") + lista;
}

} // namespace

QCoro::Task<void> _ofrecerMuestra85(QPointer<QWidget> pantalla, std::shared_ptr<Usuario> usuario,
                                    std::function<void()> redibujar) {
    if (empresaIdActual.isEmpty()) co_return;
    if (!usuario || !puedeEditarMaterialesRol(usuario->rol)) co_return;
    services::Preferences* preferencias = services::registry().preferences();
    if (!preferencias) co_return;
    const QString claveOferta = claveMuestraOfrecida(empresaIdActual);
    if (preferencias->truth(claveOferta)) co_return;
    // An empty list counts only once nubeLista is set. The returns up to here come before the key
    // is written, so they leave the offer open.
    if (!nubeLista || !materiales.isEmpty()) co_return;
    // Set before the dialog opens, so a second call that arrives while this one waits stops at the
    // check above, and the answer "Start empty" needs no write of its own.
    preferencias->setTruth(claveOferta, true);
    if (!estaMostrada(pantalla)) co_return;

    auto* d = new Dialogo(textoIdioma("Sample data", "Datos de muestra"));
    d->setObjectName(QStringLiteral("dialogoMuestra"));
    auto* texto = new QLabel(textoIdioma(
        "This company is empty. Load fictional sample data (3 materials, 3 molds, 2 machines) to practice? You can "
        "delete it whenever you want.",
        "Esta empresa está vacía. ¿Cargar datos de muestra ficticios (3 materiales, 3 moldes y 2 máquinas) para "
        "practicar? Los puedes borrar cuando quieras."));
    texto->setWordWrap(true);
    d->cuerpo()->addWidget(texto);
    d->agregarAccion(textoIdioma("Start empty", "Empezar vacío"), [d] { d->responder(false); });
    d->agregarAccion(textoIdioma("Load", "Cargar"), [d] { d->responder(true); });
    const std::optional<bool> respuesta = co_await mostrarDialogoDe<bool>(d);
    // A dialog that ends without an answer counts as a no. The screen is tested again, as it may
    // have gone while the dialog was open.
    if (!respuesta || !*respuesta || !estaMostrada(pantalla)) co_return;
    // The dialog may have been open for long, so both the store's state and the preferences
    // service are looked up anew. With the key removed, a later main screen can offer again.
    if (!nubeLista) {
        // Nothing could be sent: the offer is not used up.
        preferencias = services::registry().preferences();
        if (preferencias) preferencias->remove(claveOferta);
        co_return;
    }

    const QString autor = usuario->nombre;
    // The same objects are first checked against the store and later appended, so the ids that
    // were checked are the ids that are written.
    const auto mats = materialesDeMuestra(autor);
    const auto molds = moldesDeMuestra(autor);
    const auto maqs = maquinasDeMuestra(autor);
    QCoro::Task<QStringList> deMateriales = guardados(QStringLiteral("materiales"), mats);
    const QStringList matsGuardados = co_await std::move(deMateriales);
    QCoro::Task<QStringList> deMoldes = guardados(QStringLiteral("moldes"), molds);
    const QStringList moldsGuardados = co_await std::move(deMoldes);
    QCoro::Task<QStringList> deMaquinas = guardados(QStringLiteral("maquinas"), maqs);
    const QStringList maqsGuardados = co_await std::move(deMaquinas);
    // Nothing has been added so far. There is no wait from here to the end, so what this line
    // finds holds for the appends, the redraw and the snack bar.
    if (!estaMostrada(pantalla) || !nubeLista) co_return;

    const int materialesN = agregar(materiales, mats, matsGuardados, &Nube::guardarMaterial);
    const int moldesN = agregar(listaMoldes, molds, moldsGuardados, &Nube::guardarMolde);
    const int maquinasN = agregar(listaMaquinas, maqs, maqsGuardados, &Nube::guardarMaquina);
    // When every sample id was already taken, nothing changed: no redraw and no message. This also
    // keeps avisoCargada from being called with no parts.
    if (materialesN + moldesN + maquinasN == 0) co_return;
    // The header's default is an empty function, and calling one throws.
    if (redibujar) redibujar();
    mostrarSnackBar(avisoCargada(materialesN, moldesN, maquinasN));
}
