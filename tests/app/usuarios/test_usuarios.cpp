// The users screen on a real store: who may do what to which account, the New User dialog,
// and writes that fail.
#include "entorno.h"

#include <model/contrasena.h>

#include <sodium.h>
#include <general/usuarios.h>
#include <top/login.h>

#include <QComboBox>
#include <QDir>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>

using docstore::Map;

namespace {

// Drives the screen through simulated clicks, typing and dialog buttons, then compares what is in
// listaUsuarios, what the list view shows and what the store holds. Before each case init() resets
// the environment and sembrar() stores four accounts, so the cases share one test object but not
// each other's changes. A case normally picks the signed-in user with abrirComo(), clicks a card
// with tocar() and chooses an action with elegir(), in that order, since each step needs the
// widget the one before it opened. m_e.escrituras is emptied at the end of the seeding, so a case
// can compare the whole write log with what it alone should have caused.
QString S(const char* s) { return QString::fromUtf8(s); }

// The password is the plain text "x", not a hash. That is enough for accounts whose password is
// only compared before and after; cases that verify a password set a new one first.
Map docUsuario(const QString& nombre, const QString& rol) {
    return Map{{S("nombre"), nombre}, {S("contrasena"), S("x")}, {S("rol"), rol}, {S("idioma"), S("en")},
               {S("ultimaMaquina"), QString()}};
}

// Matches the exact name, case included, and gives null when there is none. The result is the
// record held by the list, not a copy, so a case that keeps it can see changes the screen makes to
// that object.
std::shared_ptr<Usuario> buscar(const QString& nombre) {
    for (const auto& u : listaUsuarios)
        if (u->nombre == nombre) return u;
    return nullptr;
}

// Keeps the order of listaUsuarios, so comparing the result checks the order as well as the
// content.
QStringList nombres() {
    QStringList r;
    for (const auto& u : listaUsuarios) r << u->nombre;
    return r;
}

// The options of a choice dialog, by object name, in order.
QStringList opciones(Dialogo* d) {
    // Only buttons whose object name starts with "opcion" count, which leaves out the dialog's
    // other buttons. Names are compared rather than labels, so the texts shown do not matter.
    QStringList r;
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->objectName().startsWith(S("opcion"))) r << b->objectName();
    return r;
}

// Reads the entries in display order, so a comparison also fails when the right roles come in the
// wrong order.
QStringList items(QComboBox* c) {
    QStringList r;
    for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
    return r;
}

} // namespace

// One object runs all the cases, and init() and cleanup() surround each data row, not just each
// function. Whatever a row changes in the members or in the globals must therefore be put back
// before the next row starts.
class TestUsuarios : public QObject {
    Q_OBJECT

    prueba::Entorno m_e;
    // A QPointer turns null when the widget is destroyed, so it does not dangle once the
    // navigator's screens are taken down between cases.
    QPointer<PantallaUsuarios> m_pantalla;

    // The accounts of every case besides the two built-in ones.
    void sembrar() {
        // The entry load has to finish before the accounts are stored.
        QVERIFY(prueba::Entorno::esperarCargaDeEntrada());
        QVERIFY(m_e.poner("usuarios", S("ana"), docUsuario(S("ana"), S("Editor"))));
        QVERIFY(m_e.poner("usuarios", S("sup2"), docUsuario(S("sup2"), S("Super Admin"))));
        QVERIFY(m_e.poner("usuarios", S("j-doe"), docUsuario(S("j-doe"), S("Viewer"))));
        // "Boss" is not among the preset roles; listaDeRoles() uses this account to see where the
        // role box starts for an unknown role.
        QVERIFY(m_e.poner("usuarios", S("rara"), docUsuario(S("rara"), S("Boss"))));
        QCoro::waitFor(Nube::cargarTodo());
        QVERIFY(nubeLista);
        // The sign-in screen below loads and listens from its start, so snapshots taken while
        // the accounts were being stored may still be on their way: once its load has ended,
        // listen afresh and wait for the first snapshots, which hold them all.
        auto* login = qobject_cast<PantallaLogin*>(navegador()->actual());
        QVERIFY(login);
        QTRY_VERIFY(!login->estado()._cargando);
        // Stopping comes before the counter is cleared, and the new listener starts last. The
        // counter is a member that outlives a case, so without the reset the wait below could be
        // met by snapshots counted in an earlier one.
        Nube::dejarDeEscuchar();
        m_instantaneas = 0;
        Nube::escuchar([this] { ++m_instantaneas; });
        QTRY_VERIFY(m_instantaneas >= 10);
        // Ascending document id, with the two built-in accounts, admin and vemrik, among the four
        // stored here. This pins the starting point that later comparisons of names build on.
        QCOMPARE(nombres(), (QStringList{S("admin"), S("ana"), S("j-doe"), S("rara"), S("sup2"), S("vemrik")}));
        // Must stay last: the four accounts stored above would otherwise count as writes of the
        // case.
        m_e.escrituras.clear();
    }
    int m_instantaneas = 0;
    // Sets the global current user as well as the account given to the screen, so the two agree.
    // The name must be in listaUsuarios, because an unknown one would hand the screen a null
    // account.
    PantallaUsuarios* abrirComo(const QString& nombre) {
        auto u = buscar(nombre);
        usuarioActual = nombre;
        m_pantalla = new PantallaUsuarios(u);
        navegador()->push(RutaAnimada(m_pantalla));
        return m_pantalla;
    }
    // Null when the screen was built without a list, which soloAdministradores() relies on.
    QListView* lista() const { return m_pantalla->findChild<QListView*>(S("listaUsuarios")); }
    // Finds the row through mostrados(), the accounts as the screen shows them, and clicks the
    // middle of that card. The click goes to the viewport because visualRect() is given in
    // viewport coordinates. A name that is not shown gives row -1 and fails here.
    void tocar(const QString& nombre) {
        const int fila = int(m_pantalla->mostrados().indexOf(buscar(nombre)));
        QVERIFY(fila >= 0);
        QListView* v = lista();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(fila, 0)).center());
    }
    // Returns null on failure instead of asserting, because QVERIFY contains a bare return and
    // cannot be used in a function with a result. Callers use the pointer only as a yes or no, as
    // the click may already have ended the dialog.
    Dialogo* elegir(const QString& opcion) {
        Dialogo* d = m_e.esperarDialogo(S("dialogoAcciones"));
        if (!d) return nullptr;
        auto* b = d->findChild<QPushButton*>(opcion);
        if (!b) return nullptr;
        b->click();
        return d;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_e.abrir()); }
    void init() {
        m_e.reiniciar();
        sembrar();
    }
    void cleanup() {
        // Repeated here because a failed check leaves claveQueNoSePuedeCifrar() before its own
        // reset, and later cases need hashing to work.
        _memoriaHashPrueba = 0;
        m_e.terminar();
    }

    // Compares row i with listaUsuarios[i], so the view must follow the order of the list, with
    // the name as the main text and the role as the subtitle.
    void laListaMuestraCadaCuenta() {
        abrirComo(S("admin"));
        QListView* v = lista();
        QVERIFY(v);
        QCOMPARE(v->model()->rowCount(), int(listaUsuarios.size()));
        for (int i = 0; i < listaUsuarios.size(); ++i) {
            const QModelIndex idx = v->model()->index(i, 0);
            QCOMPARE(idx.data(Qt::DisplayRole).toString(), listaUsuarios[i]->nombre);
            QCOMPARE(idx.data(ModeloTarjetas::RolSubtitulo).toString(), listaUsuarios[i]->rol);
        }
        QVERIFY(m_pantalla->findChild<QToolButton*>(S("botonAccesos")));
        QVERIFY(m_pantalla->findChild<QPushButton*>(S("botonFlotante")));
    }

    // Each signed-in user against each kind of account and action: the options offered,
    // then the refusal or the stored change.
    void accionesPorUsuario_data() {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<QString>("objetivo");
        QTest::addColumn<QString>("accion"); // opcionPermiso, opcionContrasena, opcionEliminar
        QTest::addColumn<QString>("rolNuevo");
        QTest::addColumn<QStringList>("ofrecidas"); // none: refused before the choice
        QTest::addColumn<QString>("rechazo");        // empty: done
        // The role option is offered to sup2 and vemrik but not to admin, who gets only these two.
        const QStringList sinPermiso{S("opcionContrasena"), S("opcionEliminar")};
        const QStringList todas{S("opcionPermiso"), S("opcionContrasena"), S("opcionEliminar")};
        const QString protegida = S("Only the main Super Admin can edit that account");
        const QString propio = S("You cannot delete your own user");

        // Rows with no offered options leave the action empty too, since the refusal comes on the
        // click itself and there is no dialog to choose from.
        QTest::newRow("admin: main super admin") << "admin" << "vemrik" << "" << "" << QStringList() << protegida;
        QTest::newRow("admin: other super admin") << "admin" << "sup2" << "" << "" << QStringList() << protegida;
        QTest::newRow("admin: password") << "admin" << "ana" << "opcionContrasena" << "" << sinPermiso << "";
        QTest::newRow("admin: delete") << "admin" << "ana" << "opcionEliminar" << "" << sinPermiso << "";
        QTest::newRow("admin: delete self") << "admin" << "admin" << "opcionEliminar" << "" << sinPermiso << propio;
        QTest::newRow("super: own account") << "sup2" << "sup2" << "" << "" << QStringList() << protegida;
        QTest::newRow("super: main super admin") << "sup2" << "vemrik" << "" << "" << QStringList() << protegida;
        QTest::newRow("super: role") << "sup2" << "ana" << "opcionPermiso" << "QC" << todas << "";
        QTest::newRow("super: password") << "sup2" << "admin" << "opcionContrasena" << "" << todas << "";
        // The option is offered here but refused once chosen, before any role dialog opens. That
        // is why the new role is empty.
        QTest::newRow("main: own role") << "vemrik" << "vemrik" << "opcionPermiso" << "" << todas
                                        << "The main Super Admin role cannot be changed";
        QTest::newRow("main: delete self") << "vemrik" << "vemrik" << "opcionEliminar" << "" << todas << propio;
        QTest::newRow("main: own password") << "vemrik" << "vemrik" << "opcionContrasena" << "" << todas << "";
        QTest::newRow("main: grant super admin") << "vemrik" << "ana" << "opcionPermiso" << "Super Admin" << todas << "";
        QTest::newRow("main: demote super admin") << "vemrik" << "sup2" << "opcionPermiso" << "Admin" << todas << "";
        QTest::newRow("main: delete super admin") << "vemrik" << "sup2" << "opcionEliminar" << "" << todas << "";
    }
    void accionesPorUsuario() {
        QFETCH(QString, quien);
        QFETCH(QString, objetivo);
        QFETCH(QString, accion);
        QFETCH(QString, rolNuevo);
        QFETCH(QStringList, ofrecidas);
        QFETCH(QString, rechazo);
        // Held before anything is clicked, so the same object can be checked at the end even when
        // a deletion has taken it out of the list.
        const auto registro = buscar(objetivo);
        const QString rolAntes = registro->rol;
        const QString claveAntes = registro->contrasena;
        const QStringList antes = nombres();
        abrirComo(quien);
        tocar(objetivo);

        if (ofrecidas.isEmpty()) {
            QTRY_COMPARE(m_e.aviso(), rechazo);
            QVERIFY(!m_e.dialogo());
        } else {
            Dialogo* d = m_e.esperarDialogo(S("dialogoAcciones"));
            QVERIFY(d);
            QCOMPARE(opciones(d), ofrecidas);
            QVERIFY(elegir(accion));
            // A refused role change opens no second dialog, so the role box is filled in only on
            // rows that expect success.
            if (accion == S("opcionPermiso") && rechazo.isEmpty()) {
                Dialogo* p = m_e.esperarDialogo(S("dialogoPermiso"));
                QVERIFY(p);
                p->findChild<QComboBox*>()->setCurrentText(rolNuevo);
                QVERIFY(prueba::Entorno::pulsar(p, S("Save")));
            } else if (accion == S("opcionContrasena")) {
                Dialogo* c = m_e.esperarDialogo(S("dialogoContrasena"));
                QVERIFY(c);
                QCOMPARE(c->findChild<QLabel*>(S("tituloDialogo"))->text(), S("New password for ") + objetivo);
                auto* campo = c->findChild<QLineEdit*>(S("campoContrasena"));
                QCOMPARE(campo->echoMode(), QLineEdit::Password);
                QVERIFY(prueba::Entorno::pulsar(c, S("Save"))); // empty: nothing happens
                // Gives the event loop time to close the dialog if the empty password were
                // accepted; without the wait the next check could pass too early.
                QTest::qWait(20);
                QVERIFY(m_e.dialogo() == c); // still open
                // The blanks are deliberate: the checks at the end accept " nueva " and reject
                // "nueva", which together show that nothing was trimmed.
                QTest::keyClicks(campo, S(" nueva "));
                QVERIFY(prueba::Entorno::pulsar(c, S("Save")));
            }
            if (!rechazo.isEmpty()) QTRY_COMPARE(m_e.aviso(), rechazo);
        }
        // The order matters: the dialog goes first, the short wait lets the screen resume and
        // start its write, and only then are pending writes awaited. Reading the document earlier
        // could find the old one.
        QTRY_VERIFY(!m_e.dialogo());
        QTest::qWait(20);
        m_e.esperarEscrituras();
        const std::optional<Map> guardado = m_e.doc("usuarios", objetivo);

        // A refusal must leave every side untouched: the list, the record in memory and the write
        // log.
        if (!rechazo.isEmpty()) {
            QCOMPARE(nombres(), antes);
            QCOMPARE(registro->rol, rolAntes);
            QCOMPARE(registro->contrasena, claveAntes);
            QVERIFY(m_e.escrituras.isEmpty());
            return;
        }
        // Success is silent, so any notice here means the change was refused or failed.
        QVERIFY(m_e.aviso().isEmpty());
        if (accion == S("opcionEliminar")) {
            QVERIFY(!nombres().contains(objetivo)); // at once, without a question
            QVERIFY(!m_pantalla->mostrados().contains(registro));
            QVERIFY(!guardado);
        } else if (accion == S("opcionPermiso")) {
            QCOMPARE(registro->rol, rolNuevo);
            // Reads the role through the model as well, because a record changed in memory does
            // not prove that the card was refreshed.
            QCOMPARE(lista()->model()->index(int(m_pantalla->mostrados().indexOf(registro)), 0)
                         .data(ModeloTarjetas::RolSubtitulo).toString(), rolNuevo);
            QVERIFY(guardado);
            QCOMPARE(guardado->value(S("rol")).toString(), rolNuevo);
        } else {
            QVERIFY(guardado);
            const Usuario leido = Nube::_usuarioDe(objetivo, *guardado);
            QVERIFY(verificarContrasena(leido, S(" nueva ")) == Verificacion::Correcta); // kept exactly as typed
            QVERIFY(verificarContrasena(leido, S("nueva")) == Verificacion::Incorrecta);
        }
        // Exactly one write, to the target's document: deleting ana must log just "-usuarios/ana".
        // A second write or one to another account fails.
        QCOMPARE(m_e.escrituras, QStringList{(accion == S("opcionEliminar") ? S("-usuarios/") : S("+usuarios/")) + objetivo});
    }

    // The role list and where it starts, for a plain and the main super administrator.
    void listaDeRoles_data() {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<QString>("objetivo");
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<bool>("conSuper");
        QTest::newRow("super, preset role") << "sup2" << "ana" << "Editor" << false;
        // "Boss" is not in the list, so the box starts at its first entry: Admin for sup2, but
        // Super Admin for vemrik, whose list has that role in front.
        QTest::newRow("super, unknown role") << "sup2" << "rara" << "Admin" << false;
        QTest::newRow("main, preset role") << "vemrik" << "j-doe" << "Viewer" << true;
        QTest::newRow("main, unknown role") << "vemrik" << "rara" << "Super Admin" << true;
    }
    void listaDeRoles() {
        QFETCH(QString, quien);
        QFETCH(QString, objetivo);
        QFETCH(QString, inicial);
        QFETCH(bool, conSuper);
        abrirComo(quien);
        tocar(objetivo);
        QVERIFY(elegir(S("opcionPermiso")));
        Dialogo* p = m_e.esperarDialogo(S("dialogoPermiso"));
        QVERIFY(p);
        auto* combo = p->findChild<QComboBox*>();
        QStringList esperados{S("Admin"), S("Editor"), S("Operator"), S("Material Handler"), S("Mechanic"),
                              S("Viewer"), S("QC")};
        if (conSuper) esperados.prepend(S("Super Admin"));
        QCOMPARE(items(combo), esperados);
        QCOMPARE(combo->currentText(), inicial);
        // Opening the dialog and cancelling must write nothing, even for rara, whose box already
        // shows a role different from the stored one.
        QVERIFY(prueba::Entorno::pulsar(p, S("Cancel")));
        QTRY_VERIFY(!m_e.dialogo());
        QTest::qWait(20);
        m_e.esperarEscrituras();
        QVERIFY(m_e.escrituras.isEmpty());
    }

    void nuevoUsuario_data() {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("rol"); // empty: the preset
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("guardado"); // the stored name when saved
        const QString requeridos = S("User and password are required");
        const QString existe = S("That user already exists");
        QTest::newRow("blanks around the name") << "admin" << "  luis  " << "abc" << "" << "" << "luis";
        // Blanks are trimmed from names but not from passwords, so three spaces are a valid
        // password while a name of three spaces counts as empty.
        QTest::newRow("password of blanks") << "admin" << "mar" << "   " << "Operator" << "" << "mar";
        QTest::newRow("main creates a super admin") << "vemrik" << "jefa" << "k" << "Super Admin" << "" << "jefa";
        QTest::newRow("empty name") << "admin" << "" << "abc" << "" << requeridos << "";
        QTest::newRow("name of blanks") << "admin" << "   " << "abc" << "" << requeridos << "";
        QTest::newRow("empty password") << "admin" << "luis" << "" << "" << requeridos << "";
        // Trimmed and compared without regard to case, " ANA " is the existing ana.
        QTest::newRow("same name, other case") << "admin" << " ANA " << "abc" << "" << existe << "";
        // The names differ, but "j/doe" would be stored under the id that j-doe already has, so
        // saving it would overwrite that account.
        QTest::newRow("same document id") << "admin" << "j/doe" << "abc" << "" << existe << "";
    }
    void nuevoUsuario() {
        QFETCH(QString, quien);
        QFETCH(QString, nombre);
        QFETCH(QString, clave);
        QFETCH(QString, rol);
        QFETCH(QString, error);
        QFETCH(QString, guardado);
        const QStringList antes = nombres();
        abrirComo(quien);
        m_pantalla->findChild<QPushButton*>(S("botonFlotante"))->click();
        Dialogo* d = m_e.esperarDialogo(S("dialogoNuevoUsuario"));
        QVERIFY(d);
        auto* combo = d->findChild<QComboBox*>();
        QCOMPARE(combo->currentText(), S("Viewer"));
        // Only vemrik is offered Super Admin for a new account; the check works both ways, so
        // admin must not see it.
        QCOMPARE(items(combo).contains(S("Super Admin")), quien == S("vemrik"));
        QCOMPARE(d->findChild<QLineEdit*>(S("campoContrasena"))->echoMode(), QLineEdit::Password);
        QTest::keyClicks(d->findChild<QLineEdit*>(S("campoUsuario")), nombre);
        QTest::keyClicks(d->findChild<QLineEdit*>(S("campoContrasena")), clave);
        if (!rol.isEmpty()) combo->setCurrentText(rol);
        QVERIFY(prueba::Entorno::pulsar(d, S("Save")));
        QTest::qWait(20);
        if (!error.isEmpty()) {
            QVERIFY2(m_e.dialogo() == d, "the dialog stays open");
            QCOMPARE(d->error(), error);
            QVERIFY(prueba::Entorno::pulsar(d, S("Cancel")));
            QTRY_VERIFY(!m_e.dialogo());
            QCOMPARE(nombres(), antes);
            m_e.esperarEscrituras();
            QVERIFY(m_e.escrituras.isEmpty());
            return;
        }
        QTRY_VERIFY(!m_e.dialogo());
        QCOMPARE(m_pantalla->mostrados().constLast()->nombre, guardado); // appended, then shown
        // The store's copy comes back through the live listener, which holds the accounts in the
        // order the store delivers them: ascending document id.
        QStringList enAlmacen = antes + QStringList{guardado};
        // Sorted by the id made from the name, not by the name itself, because the two can differ.
        // For luis the expected list is admin, ana, j-doe, luis, rara, sup2, vemrik, although the
        // new account was first appended at the end.
        std::sort(enAlmacen.begin(), enAlmacen.end(),
                  [](const QString& a, const QString& b) { return Nube::_idSeguro(a) < Nube::_idSeguro(b); });
        QTRY_COMPARE(nombres(), enAlmacen);
        m_e.esperarEscrituras();
        const std::optional<Map> doc = m_e.doc("usuarios", guardado);
        QVERIFY(doc);
        const Usuario u = Nube::_usuarioDe(guardado, *doc);
        QCOMPARE(u.nombre, guardado);
        QCOMPARE(u.rol, rol.isEmpty() ? S("Viewer") : rol);
        QCOMPARE(u.idioma, S("en"));
        QVERIFY(u.ultimaMaquina.isEmpty());
        QVERIFY(verificarContrasena(u, clave) == Verificacion::Correcta);
        // Verifying the password is not enough on its own: this makes sure the stored value is a
        // hash and not the typed text.
        QVERIFY(esHashContrasena(u.contrasena));
    }

    // A new account or a new password whose hash cannot be made now is refused with a message:
    // nothing is added, changed or written.
    void claveQueNoSePuedeCifrar_data() {
        QTest::addColumn<bool>("cuentaNueva");
        QTest::newRow("new account") << true;
        QTest::newRow("new password") << false;
    }
    void claveQueNoSePuedeCifrar() {
        QFETCH(bool, cuentaNueva);
        const auto ana = buscar(S("ana"));
        const QString claveAntes = ana->contrasena;
        const QStringList antes = nombres();
        abrirComo(S("admin"));
        // One byte above the largest memory limit libsodium accepts, so hashing fails whatever
        // memory the machine has. It is set before Save is pressed, as that is when the hash is
        // needed.
        _memoriaHashPrueba = std::size_t(crypto_pwhash_MEMLIMIT_MAX) + 1;
        Dialogo* d = nullptr;
        if (cuentaNueva) {
            m_pantalla->findChild<QPushButton*>(S("botonFlotante"))->click();
            d = m_e.esperarDialogo(S("dialogoNuevoUsuario"));
            QVERIFY(d);
            QTest::keyClicks(d->findChild<QLineEdit*>(S("campoUsuario")), S("luis"));
        } else {
            tocar(S("ana"));
            QVERIFY(elegir(S("opcionContrasena")));
            d = m_e.esperarDialogo(S("dialogoContrasena"));
            QVERIFY(d);
        }
        QTest::keyClicks(d->findChild<QLineEdit*>(S("campoContrasena")), S("nueva"));
        QVERIFY(prueba::Entorno::pulsar(d, S("Save")));
        QTRY_COMPARE(m_e.aviso(), S("Could not check the password. Try again."));
        // Only after the message has appeared, since restoring it earlier could let the hash
        // succeed.
        _memoriaHashPrueba = 0;
        QTRY_VERIFY(!m_e.dialogo());
        QCOMPARE(nombres(), antes);
        QCOMPARE(ana->contrasena, claveAntes);
        m_e.esperarEscrituras();
        // The joined log becomes the failure text, so an unexpected write is named in the test
        // output.
        QVERIFY2(m_e.escrituras.isEmpty(), qPrintable(m_e.escrituras.join(u' ')));
    }

    // A new user, a deletion, a role or password change that the store does not take is told.
    void cambioNoGuardadoSeAvisa_data() {
        QTest::addColumn<QString>("accion");
        QTest::addColumn<bool>("sinStore");
        QTest::newRow("role, store not answered") << "opcionPermiso" << false;
        QTest::newRow("password, store not answered") << "opcionContrasena" << false;
        QTest::newRow("role, no store") << "opcionPermiso" << true;
        QTest::newRow("new user, store not answered") << "nuevo" << false;
        QTest::newRow("new user, no store") << "nuevo" << true;
        QTest::newRow("delete, store not answered") << "opcionEliminar" << false;
        QTest::newRow("delete, no store") << "opcionEliminar" << true;
    }
    void cambioNoGuardadoSeAvisa() {
        QFETCH(QString, accion);
        QFETCH(bool, sinStore);
        abrirComo(S("vemrik"));
        // Two ways for a write to be impossible: the service has no store at all, or the store is
        // there but counts as not ready. Both come after the screen is open, because the seeding
        // needs a working store.
        if (sinStore) m_e.servicio->s = nullptr;
        else nubeLista = false;
        if (accion == S("nuevo")) {
            m_pantalla->findChild<QPushButton*>(S("botonFlotante"))->click();
            Dialogo* d = m_e.esperarDialogo(S("dialogoNuevoUsuario"));
            QVERIFY(d);
            QTest::keyClicks(d->findChild<QLineEdit*>(S("campoUsuario")), S("luis"));
            QTest::keyClicks(d->findChild<QLineEdit*>(S("campoContrasena")), S("abc"));
            QVERIFY(prueba::Entorno::pulsar(d, S("Save")));
        } else {
            tocar(S("ana"));
            QVERIFY(elegir(accion));
        }
        if (accion == S("opcionPermiso")) {
            Dialogo* p = m_e.esperarDialogo(S("dialogoPermiso"));
            QVERIFY(p);
            p->findChild<QComboBox*>()->setCurrentText(S("QC"));
            QVERIFY(prueba::Entorno::pulsar(p, S("Save")));
        } else if (accion == S("opcionContrasena")) {
            Dialogo* c = m_e.esperarDialogo(S("dialogoContrasena"));
            QVERIFY(c);
            QTest::keyClicks(c->findChild<QLineEdit*>(), S("n"));
            QVERIFY(prueba::Entorno::pulsar(c, S("Save")));
        }
        QTRY_COMPARE(m_e.aviso(), S("Could not save the change. Check the connection."));
        // The store goes back before the checks, so the rest of the case and the next one do not
        // run without it. For rows that never removed it this changes nothing.
        m_e.servicio->s = m_e.store;
        m_e.esperarEscrituras();
        QVERIFY(m_e.escrituras.isEmpty());
        // These look at the store, where ana must still be an Editor and luis must not exist,
        // whichever action was tried.
        QCOMPARE(m_e.doc("usuarios", S("ana"))->value(S("rol")).toString(), S("Editor"));
        QVERIFY(!m_e.doc("usuarios", S("luis")));
    }


    // The list once it overflows: no sideways scrolling, cards beside the vertical scroll bar,
    // and the last card clear of the floating "+".
    void disposicionDeLaLista() {
        abrirComo(S("admin"));
        QVERIFY(QTest::qWaitForWindowExposed(m_e.ventana.get()));
        QListView* v = lista();
        QTRY_VERIFY(v->isVisible());
        QVERIFY(!v->verticalScrollBar()->isVisible()); // six accounts fit
        // Added straight to the list in memory, with no store involved, which is why refrescar()
        // has to be called by hand. The six seeded accounts become 26 rows.
        for (int i = 0; i < 20; ++i) listaUsuarios.append(prueba::cuenta(S("usuario%1").arg(i), S("Viewer")));
        m_pantalla->refrescar();
        QTRY_VERIFY(v->verticalScrollBar()->isVisible());
        QTest::qWait(50);
        QVERIFY(!v->horizontalScrollBar()->isVisible());
        // A hidden bar alone would not prove it, since a view can still scroll sideways without
        // showing one. A maximum of 0 means there is nowhere to scroll.
        QCOMPARE(v->horizontalScrollBar()->maximum(), 0);
        const QModelIndex primera = v->model()->index(0, 0);
        // right() is left plus width minus 1, so in a viewport 300 wide it may be at most 299. The
        // next check allows the card to be one pixel narrower than the viewport, 299 or 300 here,
        // so the card fills the space without going under the bar.
        QVERIFY(v->visualRect(primera).right() < v->viewport()->width());
        QVERIFY(v->visualRect(primera).width() >= v->viewport()->width() - 1);
        v->scrollToBottom();
        QTest::qWait(50);
        const QModelIndex ultima = v->model()->index(v->model()->rowCount() - 1, 0);
        // visualRect() is relative to the viewport, so the card's corner is mapped to the screen
        // widget before it is compared with the button's geometry.
        const QRect tarjeta(v->viewport()->mapTo(m_pantalla, v->visualRect(ultima).topLeft()), v->visualRect(ultima).size());
        auto* mas = m_pantalla->findChild<QPushButton*>(S("botonFlotante"));
        QVERIFY(mas->isVisible());
        QVERIFY2(!tarjeta.intersects(mas->geometry()), "the + covers the last card");
        QTest::qWait(400); // the push's fade has ended
        // The picture is for a person to look at; it is not compared with anything, and the case
        // does not depend on it being saved.
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        m_e.ventana->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/usuarios-lista.png"));
    }

    // A name of 300 characters: its dialog's title ends in an ellipsis within the card, and
    // the whole name is in the tooltip.
    void nombreLargoEnElTitulo() {
        const QString largo = QString(300, u'N');
        QVERIFY(m_e.poner("usuarios", largo, docUsuario(largo, S("Viewer"))));
        // Loaded by hand so the account is in listaUsuarios before the screen opens and tocar()
        // looks for it.
        QCoro::waitFor(Nube::cargarTodo());
        abrirComo(S("vemrik"));
        QVERIFY(QTest::qWaitForWindowExposed(m_e.ventana.get()));
        tocar(largo);
        Dialogo* d = m_e.esperarDialogo(S("dialogoAcciones"));
        QVERIFY(d);
        auto* titulo = d->findChild<QLabel*>(S("tituloDialogo"));
        // Retried because the cut depends on the width the title gets once the dialog is laid out.
        // Character 0x2026 is the single ellipsis, not three dots.
        QTRY_VERIFY(titulo->text().endsWith(QChar(0x2026)));
        QCOMPARE(titulo->toolTip(), largo);
        // The first check keeps the shortened text inside the label, the next one keeps the label
        // inside the dialog. Either could hold while the other fails.
        QVERIFY(titulo->fontMetrics().horizontalAdvance(titulo->text()) <= titulo->contentsRect().width());
        QVERIFY(QRect(QPoint(0, 0), d->size()).contains(titulo->geometry()));
        QVERIFY(d->width() <= 560);
        QTest::qWait(400);
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        m_e.ventana->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/usuarios-nombre-largo.png"));
        d->cerrarSinRespuesta();
    }

    // A screen opened for a user who is no administrator shows nothing to act on.
    void soloAdministradores() {
        abrirComo(S("ana"));
        QVERIFY(m_pantalla->findChild<QLabel*>(S("sinPermiso")));
        QVERIFY(!lista());
        QVERIFY(!m_pantalla->findChild<QPushButton*>(S("botonFlotante")));
        QVERIFY(!m_pantalla->findChild<QToolButton*>(S("botonAccesos")));
        // With no list or "+" to click, the handlers are called directly. They must refuse by
        // themselves and not rely on the missing widgets.
        m_pantalla->_tocarUsuario(buscar(S("j-doe")));
        m_pantalla->_agregarUsuario();
        // A dialog could open a moment later, so its absence is checked only after the event loop
        // has run.
        QTest::qWait(30);
        QVERIFY(!m_e.dialogo());
    }

    // An account deleted on another device while its dialog was open is not written back.
    void cuentaBorradaEnOtroEquipo() {
        // The removal below has to reach listaUsuarios through the live listener. The callback is
        // empty because the case watches the list itself.
        Nube::escuchar([] {});
        abrirComo(S("vemrik"));
        const auto ana = buscar(S("ana"));
        tocar(S("ana"));
        QVERIFY(elegir(S("opcionContrasena")));
        Dialogo* c = m_e.esperarDialogo(S("dialogoContrasena"));
        QVERIFY(c);
        // Goes to the store directly, past the screen, as a deletion from elsewhere would.
        QVERIFY(QCoro::waitFor(m_e.store->remove(docstore::Store::doc(m_e.col("usuarios"), S("ana")))).ok());
        // Compares pointers, so it waits until this very record has left the list. Saving before
        // that would not test the deleted account.
        QTRY_VERIFY(!listaUsuarios.contains(ana));
        // Cleared after the removal, so that the deletion's own entry is not taken for a write by
        // the screen.
        m_e.escrituras.clear();
        QTest::keyClicks(c->findChild<QLineEdit*>(), S("n"));
        QVERIFY(prueba::Entorno::pulsar(c, S("Save")));
        QTRY_COMPARE(m_e.aviso(), S("That user no longer exists"));
        m_e.esperarEscrituras();
        QVERIFY(m_e.escrituras.isEmpty());
        QVERIFY(!m_e.doc("usuarios", S("ana")));
    }

    void abreElRegistroDeAccesos() {
        abrirComo(S("admin"));
        m_pantalla->findChild<QToolButton*>(S("botonAccesos"))->click();
        // Both moves are retried because the navigator may need event loop turns to change
        // screens. Going back must show the same users screen object, not a new one.
        QTRY_COMPARE(navegador()->actual()->objectName(), S("pantallaAccesos"));
        navegador()->actual()->findChild<QToolButton*>(S("botonVolver"))->click();
        QTRY_COMPARE(navegador()->actual(), m_pantalla.data());
    }
};

// The result is the one from qExec: 0 when every case passed, otherwise nonzero.
int ejecutarPruebasUsuarios(int argc, char** argv) {
    TestUsuarios t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_usuarios.moc"
