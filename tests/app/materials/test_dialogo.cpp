/*
 * Drives the material dialog as a user would, typing in its named inputs and pressing its buttons,
 * and checks the list in memory, the messages and the writes to the store. abrir starts the
 * dialog's coroutine and keeps its task in m_tarea; terminada waits for that task to end. Each
 * case starts from three materials present both in memory and in the store. Writes are compared as
 * a sign and a document path, where a minus stands for a deletion.
 */
#include <app/usuarios/entorno.h>

#include <materials/codigos.h>
#include <materials/dialogomaterial.h>
#include <model/texto.h>
#include <shell/idioma.h>
#include <top/inventario.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

using prueba::Entorno;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// The quantity 100 and the author luis are what apertura expects to find in the opened dialog.
std::shared_ptr<MaterialDravont> material(const char* codigo, const char* nombre, const char* grado) {
    auto m = std::make_shared<MaterialDravont>();
    m->codigo = S(codigo);
    m->nombre = S(nombre);
    m->grado = S(grado);
    m->cantidad = 100;
    m->fecha = S("2024-01-02");
    m->creadoPor = S("luis");
    return m;
}

// Accepts a null dialog and answers with an empty text, so a title can be polled before its dialog
// is there.
QString titulo(Dialogo* d) {
    const auto* t = d ? d->findChild<QLabel*>(S("tituloDialogo")) : nullptr;
    return t ? t->text() : QString();
}

} // namespace

class TestDialogoMaterial : public QObject {
    Q_OBJECT

    Entorno m_e;
    // Holds the running dialog operation. It is empty between dialogs, and cleanup uses it to see
    // whether a case stopped with one still open.
    std::optional<QCoro::Task<void>> m_tarea;
    // Passed to the dialog as the signed-in user; its name is shown as the author of a new
    // material.
    std::shared_ptr<Usuario> m_usuario = prueba::cuenta(S("ana"), S("Editor"));

    // Opens the dialog for the material (none: a new one) and waits for it.
    Dialogo* abrir(std::shared_ptr<MaterialDravont> m) {
        // The task is stored instead of awaited: it suspends at the open dialog, and the case goes
        // on to act on it.
        m_tarea.emplace(dialogoMaterial(nullptr, std::move(m), m_usuario));
        return m_e.esperarDialogo(S("dialogoMaterial"));
    }
    static QLineEdit* campo(Dialogo* d, const char* nombre) { return d->findChild<QLineEdit*>(S(nombre)); }
    // Clears the input and types key by key, so the input handles the text as it would a user's.
    // QVERIFY2 returns only from this helper: a missing input fails the case, but the caller runs
    // on.
    static void escribir(Dialogo* d, const char* nombre, const QString& texto) {
        QLineEdit* e = campo(d, nombre);
        QVERIFY2(e, nombre);
        e->clear();
        QTest::keyClicks(e, texto);
    }
    // Waits for the dialog's operation to end.
    bool terminada() {
        // Waits up to about five seconds, 500 turns of 10 ms, with events being processed. The
        // task is dropped either way, and false means it was still running. With no task the
        // answer is true.
        if (!m_tarea) return true;
        for (int i = 0; i < 500 && !m_tarea->isReady(); ++i) QTest::qWait(10);
        const bool lista = m_tarea->isReady();
        m_tarea.reset();
        return lista;
    }
    static void poner(const std::shared_ptr<MaterialDravont>& m) {
        materiales.append(m);
        Nube::guardarMaterial(*m);
    }
    // Matches the code exactly, letter case and blanks included. An unknown code gives null, which
    // abrir takes as a request for a new material.
    static std::shared_ptr<MaterialDravont> porCodigo(const QString& codigo) {
        for (const auto& m : materiales)
            if (m->codigo == codigo) return m;
        return nullptr;
    }
    // Grabs the whole window and not just the given widget, so the picture shows the dialog over
    // its screen.
    void guardarCaptura(QWidget* w, const QString& nombre) {
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        w->window()->grab().save(S(DRAVONT_ARTIFACTS) + u'/' + nombre);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_e.dir.isValid());
        QVERIFY(m_e.abrir());
    }
    void init() {
        m_e.reiniciar();
        idiomaActual = S("en");
        QTRY_VERIFY(fotosRecibidas);
        // The sign-in screen under the dialogs loads and subscribes; once it has, nothing else
        // refills the lists while a case runs (the main screen's case subscribes again).
        QTRY_VERIFY(escuchando);
        Nube::dejarDeEscuchar();
        // In memory and in the store alike, so a refill from the store keeps them.
        for (auto m : {material("PP-1", "PP", "H1"), material("A/B", "ABS", "G2"), material("po0011", "POLI", "X")})
            poner(m);
        // The setup's own writes must have arrived before the list is cleared; a late one would
        // otherwise show up among those of the case.
        m_e.esperarEscrituras();
        m_e.escrituras.clear();
    }
    void cleanup() {
        // A case that failed halfway leaves its dialog open. Closing the dialogs lets the
        // coroutine finish before the environment is ended.
        if (m_tarea) {
            cerrarTodosLosDialogos();
            terminada();
        }
        m_e.terminar();
    }

    // The three checks in order, each with its message; a refused Save keeps the dialog and
    // what was typed and writes nothing.
    void revisiones_data() {
        // editado is the code of the material to open, empty for a new one. An empty error means
        // that Save has to go through.
        QTest::addColumn<QString>("editado");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("grado");
        QTest::addColumn<QString>("error");
        const QString requeridos = S("Name and Grade are required");
        const QString repetido = S("A material with that name and grade already exists");
        const QString ocupado = S("That code already exists");
        QTest::newRow("name blank") << QString() << QString() << S("  ") << S("H9") << requeridos;
        QTest::newRow("grade empty") << QString() << QString() << S("NEW") << QString() << requeridos;
        // Breaks two rules at once, an empty name and a code already in use, to fix which message
        // wins.
        QTest::newRow("required comes first") << QString() << S("PP-1") << QString() << S("H1") << requeridos;
        // Letter case and outer blanks do not count: " pp " with " h1 " is the same as PP with H1.
        QTest::newRow("name and grade of another, other case and blanks")
            << QString() << QString() << S(" pp ") << S(" h1 ") << repetido;
        QTest::newRow("name and grade before code") << QString() << S("PP-1") << S("PP") << S("H1") << repetido;
        // The material being edited is left out of the comparison, or it could not be saved
        // without a change of name or grade.
        QTest::newRow("edit keeps its own name and grade") << S("PP-1") << S("PP-1") << S("PP") << S("H1") << QString();
        QTest::newRow("edit takes another's name and grade") << S("PP-1") << QString() << S("abs") << S("g2") << repetido;
        QTest::newRow("code of another") << QString() << S(" pp-1 ") << S("NEW") << S("H9") << ocupado;
        QTest::newRow("edit types its own code again") << S("PP-1") << S("pp-1 ") << S("PP") << S("H9") << QString();
        // a-b becomes A-B, and A/B is already stored in the document A-B. Accepting the code would
        // overwrite that other material.
        QTest::newRow("code sharing another's document") << QString() << S("a-b") << S("NEW") << S("H9") << ocupado;
        // The stored code po0011 is in small letters and has a document of its own, so PO0011 is
        // free.
        QTest::newRow("code of another only in letter case") << QString() << S("PO0011") << S("NEW") << S("H9")
                                                             << QString();
        // Both forms lead to the same document, but it belongs to the material being edited, so
        // there is no clash.
        QTest::newRow("edit to another form of its own document")
            << S("A/B") << S("A-B") << S("ABS") << S("G2") << QString();
        QTest::newRow("edit takes another's code") << S("A/B") << S("pp-1") << S("ABS") << S("G2") << ocupado;
    }
    void revisiones() {
        QFETCH(QString, editado);
        QFETCH(QString, codigo);
        QFETCH(QString, nombre);
        QFETCH(QString, grado);
        QFETCH(QString, error);
        const std::shared_ptr<MaterialDravont> m = porCodigo(editado);
        // Guards the data rows: a mistyped code would otherwise open the dialog for a new material
        // unnoticed.
        QCOMPARE(bool(m), !editado.isEmpty());
        Dialogo* d = abrir(m);
        QVERIFY(d);
        escribir(d, "campoCodigo", codigo);
        escribir(d, "campoNombre", nombre);
        escribir(d, "campoGrado", grado);
        // With a temperature no pending notice follows the Save; for a new material that notice
        // would keep the task from ending.
        escribir(d, "campoTempSecado", S("150"));
        QVERIFY(Entorno::pulsar(d, S("Save")));
        if (error.isEmpty()) {
            QVERIFY(terminada());
            m_e.esperarEscrituras();
            QVERIFY(!m_e.escrituras.isEmpty());
            return;
        }
        // The event processing below could delete the dialog. QPointer then turns null, so the
        // check does not touch a dead object.
        const QPointer<Dialogo> guarda(d);
        QCOMPARE(d->error(), error);
        QCoreApplication::processEvents();
        QVERIFY(guarda);
        QCOMPARE(m_e.dialogo(), d);
        QCOMPARE(campo(d, "campoCodigo")->text(), codigo);
        QCOMPARE(campo(d, "campoNombre")->text(), nombre);
        QCOMPARE(materiales.size(), 3);
        // Typing a sound value and saving again replaces the error.
        escribir(d, "campoNombre", S("OTHER"));
        escribir(d, "campoGrado", S("Z9"));
        // With the input left empty, a new material gets a generated code and an edited one keeps
        // its own.
        escribir(d, "campoCodigo", QString());
        escribir(d, "campoTempSecado", S("150"));
        QVERIFY(Entorno::pulsar(d, S("Save")));
        QVERIFY(terminada());
        m_e.esperarEscrituras();
        // The recorded writes were not cleared since the refused Save, so a single one shows that
        // the refusal sent nothing.
        QCOMPARE(m_e.escrituras.size(), qsizetype(1));
    }

    // The line about who added it, the title and the prefilled inputs.
    void apertura() {
        // This is PP-1, the first material that init adds. The values set here show how numbers
        // are printed: 12.25 keeps its decimals, while the quantity 100 appears without a decimal
        // point.
        auto m = materiales.at(0);
        m->tempSecado = 185.5;
        m->stockMinimo = 12.25;
        m->lote = S("L1");
        Dialogo* d = abrir(m);
        QVERIFY(d);
        QCOMPARE(titulo(d), S("Edit Material"));
        QCOMPARE(d->findChild<QLabel*>(S("lineaCreadoPor"))->text(), S("Added by: luis (cannot be changed)"));
        QCOMPARE(campo(d, "campoCodigo")->text(), S("PP-1"));
        QCOMPARE(campo(d, "campoLote")->text(), S("L1"));
        QCOMPARE(campo(d, "campoCantidad")->text(), S("100"));
        QCOMPARE(campo(d, "campoStockMinimo")->text(), S("12.25"));
        QCOMPARE(campo(d, "campoTempSecado")->text(), S("185.5"));
        // As many inputs as there are values in the FormularioMaterial filled by test_codigos.cpp.
        QCOMPARE(d->findChildren<QLineEdit*>().size(), 13);
        guardarCaptura(d, S("dialogo_material_editar.png"));
        // The second label is tried only if no button with the first one could be pressed.
        QVERIFY(Entorno::pulsar(d, S("Cancelar")) || Entorno::pulsar(d, S("Cancel")));
        QVERIFY(terminada());
        QVERIFY(m_e.escrituras.isEmpty());

        m->creadoPor.clear();
        m->tempSecado.reset();
        // In Spanish the button reads Guardar, while the title and the line about the author stay
        // in English.
        idiomaActual = S("es");
        d = abrir(m);
        QCOMPARE(titulo(d), S("Edit Material"));
        QCOMPARE(d->findChild<QLabel*>(S("lineaCreadoPor"))->text(), S("Added by: not recorded"));
        QVERIFY(Entorno::pulsar(d, S("Guardar")));
        QVERIFY(terminada());
        QVERIFY(!m_e.dialogo()); // an edit without a drying temperature gets no notice

        d = abrir(nullptr);
        QCOMPARE(titulo(d), S("New Material"));
        QCOMPARE(d->findChild<QLabel*>(S("lineaCreadoPor"))->text(),
                 S("Added by: ana (automatic, cannot be changed)"));
        for (QLineEdit* e : d->findChildren<QLineEdit*>()) QVERIFY(e->text().isEmpty());
        guardarCaptura(d, S("dialogo_material_nuevo.png"));
        // Closing by Esc saves nothing.
        QTest::keyClick(m_e.dialogo()->parentWidget(), Qt::Key_Escape);
        QVERIFY(terminada());
        QCOMPARE(materiales.size(), 3);
    }

    // A new material without a drying temperature is stored and written before the pending
    // notice shows; the operation ends when the notice is closed.
    void avisoSecadoPendiente() {
        idiomaActual = S("es");
        Dialogo* d = abrir(nullptr);
        escribir(d, "campoNombre", S("nylon"));
        escribir(d, "campoGrado", S("PA6"));
        // "nan" is not a finite number, so it counts as no temperature, just like an empty input.
        escribir(d, "campoTempSecado", S("nan"));
        QVERIFY(Entorno::pulsar(d, S("Guardar")));
        // For a moment the current dialog may still be the form, or none at all, so the title is
        // polled.
        QTRY_COMPARE(titulo(m_e.dialogo()), S("Temperatura de secado pendiente"));
        QCOMPARE(materiales.size(), 4);
        // No other code starts with NY, so NYLON gets number 1.
        QVERIFY(porCodigo(S("NY0001")));
        QCOMPARE(m_e.escrituras, QStringList{S("+materiales/NY0001")});
        QStringList textos;
        for (const QLabel* l : m_e.dialogo()->findChildren<QLabel*>()) textos << l->text();
        QVERIFY2(textos.contains(
                 S("The material \"NYLON PA6\" was saved without a drying temperature, so it is pending "
                   "investigation. Add a photo in its record and use the \"Investigar temperatura de secado\" "
                   "button there; the temperature is only saved when it comes from the official datasheet of "
                   "the manufacturer.")),
                 qPrintable(textos.join(u'|')));
        guardarCaptura(m_e.dialogo(), S("dialogo_material_pendiente.png"));
        QVERIFY(!m_tarea->isReady());
        QVERIFY(Entorno::pulsar(m_e.dialogo(), S("OK")));
        QVERIFY(terminada());

        // With a temperature there is no notice.
        d = abrir(nullptr);
        escribir(d, "campoNombre", S("nylon"));
        // The same name with another grade is not a duplicate, and since NY0001 exists the new
        // code is NY0002.
        escribir(d, "campoGrado", S("PA66"));
        escribir(d, "campoTempSecado", S("175"));
        QVERIFY(Entorno::pulsar(d, S("Guardar")));
        QVERIFY(terminada());
        QVERIFY(!m_e.dialogo());
        QTRY_VERIFY(porCodigo(S("NY0002")));
        QCOMPARE(porCodigo(S("NY0002"))->tempSecado, std::optional<double>(175));
    }

    // A changed code writes the material under the new code, then deletes the old document and
    // moves the photos; a code that keeps the document id writes it and deletes nothing.
    void renombrar_data() {
        QTest::addColumn<QString>("viejo");
        QTest::addColumn<QString>("nuevo");
        QTest::addColumn<QStringList>("escrituras");
        // The order is fixed: new document, removal of the old one, removal of the three old photo
        // slots, then the new slots. The material has one photo, so slot 0 is written and slots 1
        // and 2 are deleted.
        QTest::newRow("other document")
            << S("PP-1") << S("pp-2")
            << QStringList{S("+materiales/PP-2"), S("-materiales/PP-1"), S("-fotos/mat_PP-1_0"),
                           S("-fotos/mat_PP-1_1"),  S("-fotos/mat_PP-1_2"), S("+fotos/mat_PP-2_0"),
                           S("-fotos/mat_PP-2_1"),  S("-fotos/mat_PP-2_2")};
        // Both codes share the document A-B, so deleting the old one would remove what was just
        // written. The photo is still sent again, because its document carries the code.
        QTest::newRow("slash to hyphen, one document")
            << S("A/B") << S("A-B")
            << QStringList{S("+materiales/A-B"), S("+fotos/mat_A-B_0"), S("-fotos/mat_A-B_1"), S("-fotos/mat_A-B_2")};
        QTest::newRow("trailing blank, one document")
            << S("PP0010 ") << S("PP0010")
            << QStringList{S("+materiales/PP0010"), S("+fotos/mat_PP0010_0"), S("-fotos/mat_PP0010_1"),
                           S("-fotos/mat_PP0010_2")};
        // Nothing differs from the stored document: nothing is sent.
        QTest::newRow("code kept") << S("PP-1") << S("PP-1") << QStringList{};
        QTest::newRow("code cleared keeps it") << S("PP-1") << QString() << QStringList{};
    }
    void renombrar() {
        QFETCH(QString, viejo);
        QFETCH(QString, nuevo);
        QFETCH(QStringList, escrituras);
        std::shared_ptr<MaterialDravont> m = porCodigo(viejo);
        // Only the code with a trailing blank is not among the materials of init. Its grade H9
        // keeps it apart from PP H1, or the duplicate check would refuse the Save.
        if (!m) {
            m = material("", "PP", "H9");
            m->codigo = viejo;
            poner(m);
        }
        m->fotos->append(QByteArray("jpeg"));
        // What the store holds before: the material and its photo under the old code.
        Nube::sincronizarFotos(S("mat"), m->codigo, *m->fotos);
        auto mov = std::make_shared<Movimiento>();
        mov->codigo = viejo;
        movimientos.append(mov);
        m_e.esperarEscrituras();
        m_e.escrituras.clear();

        Dialogo* d = abrir(m);
        escribir(d, "campoCodigo", nuevo);
        // No temperature is typed: this is an edit, which gets no notice, so the task ends with
        // the form.
        QVERIFY(Entorno::pulsar(d, S("Save")));
        QVERIFY(terminada());
        m_e.esperarEscrituras();
        QCOMPARE(m_e.escrituras, escrituras);
        // An emptied input keeps the old code, and a typed one is upper-cased: pp-2 becomes PP-2.
        const QString codigo = nuevo.isEmpty() ? viejo : mayusculas(nuevo);
        QTRY_COMPARE(m->codigo, codigo); // a refill may bring an older copy first
        QCOMPARE(mov->codigo, viejo); // earlier movements keep the code they were made with
        // The store holds the material once, under the new code, with its photo.
        const auto doc = m_e.doc("materiales", Nube::_idSeguro(codigo));
        QVERIFY(doc);
        QCOMPARE(doc->value(S("codigo")).toString(), codigo);
        // When both codes give the same id, the old document is the new one and must exist, so its
        // absence is checked only for different ids.
        if (Nube::_idSeguro(viejo) != Nube::_idSeguro(codigo)) QVERIFY(!m_e.doc("materiales", Nube::_idSeguro(viejo)));
        // The photo's id is built from the document id of the code, as in mat_A-B_0, while its
        // codigo field holds the code itself.
        const auto foto = m_e.doc("fotos", S("mat_") + Nube::_idSeguro(codigo) + S("_0"));
        QVERIFY(foto);
        QCOMPARE(foto->value(S("codigo")).toString(), codigo);
    }

    // A material deleted on another device while its dialog is open is not written back.
    void materialBorradoMientrasAbierto() {
        // This pointer keeps the object alive after the list has dropped it, so _retirado can
        // still be asked about it.
        const auto m = porCodigo(S("PP-1"));
        Dialogo* d = abrir(m);
        // init ended the subscription; without a new one the deletion in the store would not reach
        // the model.
        Nube::escuchar([] {});
        // Deletes directly in the store, as another device would, without going through Nube.
        QVERIFY(QCoro::waitFor(m_e.store->remove(docstore::Store::doc(m_e.col("materiales"), S("PP-1")))).ok());
        QTRY_VERIFY(Nube::_retirado(m.get()));
        m_e.escrituras.clear();
        // Changing the code as well shows that the material does not come back under a new
        // document either.
        escribir(d, "campoCodigo", S("PP-9"));
        QVERIFY(Entorno::pulsar(d, S("Save")));
        QVERIFY(terminada());
        QCOMPARE(m_e.aviso(), S("That material no longer exists"));
        m_e.esperarEscrituras();
        QCOMPARE(m_e.escrituras, QStringList{});
        QVERIFY(!m_e.doc("materiales", S("PP-9")));
    }

    // The main screen's floating button opens the dialog; the new material shows when it ends.
    void desdePantallaPrincipal() {
        auto* p = new PantallaInventario(prueba::cuenta(S("ana"), S("Material Handler")));
        // The main screen subscribes again and may refill the lists while the case runs, so the
        // checks on them are polled.
        navegador()->replaceAll(p);
        QTRY_VERIFY(p->botonNuevoMaterial() && p->botonNuevoMaterial()->isVisible());
        QTest::mouseClick(p->botonNuevoMaterial(), Qt::LeftButton);
        Dialogo* d = m_e.esperarDialogo(S("dialogoMaterial"));
        QVERIFY(d);
        escribir(d, "campoNombre", S("acetal"));
        escribir(d, "campoGrado", S("POM"));
        escribir(d, "campoTempSecado", S("180"));
        QVERIFY(Entorno::pulsar(d, S("Save")));
        // The three materials of init plus the new one.
        QTRY_COMPARE(p->listaMateriales()->model()->rowCount(), 4);
        QTRY_VERIFY(!m_e.dialogo());
        QTRY_VERIFY(porCodigo(S("AC0001")));
        QCOMPARE(porCodigo(S("AC0001"))->creadoPor, S("ana"));
    }
};

// Entry point for main.cpp, which does not see the class declared here.
int ejecutarPruebasDialogoMaterial(int argc, char** argv) {
    TestDialogoMaterial t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_dialogo.moc"
