/*
 * Checks the table of help manuals: the shape and bilingual texts of each manual, the order of the
 * list, and the role that leads to each manual. The `_data` slots feed rows to the slots of the
 * same name, and each row looks its manual up by key. No screen is built, so a failure here points
 * at the manuals' data or lookups.
 */
#include <general/manuales.h>

#include <QTest>

class TestManuales : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every manual has two sections with the fixed number of steps, and its can / cannot lists.
    void forma_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("tituloEn");
        QTest::addColumn<int>("pasos1");
        QTest::addColumn<int>("pasos2");
        QTest::addColumn<int>("puede");
        QTest::addColumn<int>("noPuede");
        QTest::newRow("principal") << "principal" << "Main manual" << 4 << 6 << 3 << 1;
        QTest::newRow("administrador") << "administrador" << "Administrator" << 4 << 4 << 4 << 2;
        QTest::newRow("editor") << "editor" << "Editor" << 4 << 5 << 3 << 3;
        QTest::newRow("operador") << "operador" << "Operator" << 5 << 5 << 4 << 4;
        QTest::newRow("mecanico") << "mecanico" << "Mechanic" << 3 << 4 << 2 << 3;
        QTest::newRow("qc") << "qc" << QString::fromUtf8("QC — Quality Control") << 5 << 4 << 3 << 3;
        QTest::newRow("consulta") << "consulta" << "Viewer & Materials" << 3 << 4 << 2 << 2;
    }
    void forma() {
        QFETCH(QString, clave);
        QFETCH(QString, tituloEn);
        QFETCH(int, pasos1);
        QFETCH(int, pasos2);
        QFETCH(int, puede);
        QFETCH(int, noPuede);
        const ManualM& m = manualPorClave(clave);
        // An unknown key gives the main manual instead of failing (see ordenDeLaLista), so for the
        // other six keys this comparison is what shows that the right manual was found.
        QCOMPARE(m.clave, clave);
        QCOMPARE(m.tituloEn, tituloEn);
        QCOMPARE(m.secciones.size(), 2);
        QCOMPARE(m.secciones[0].pasos.size(), pasos1);
        QCOMPARE(m.secciones[1].pasos.size(), pasos2);
        QCOMPARE(m.puede.size(), puede);
        QCOMPARE(m.noPuede.size(), noPuede);
        // A text left untranslated, with the same words in both languages, counts as a failure, as
        // does an empty one.
        auto bilingue = [](const PasoM& p) { return !p.en.isEmpty() && !p.es.isEmpty() && p.en != p.es; };
        for (const SeccionM& s : m.secciones)
            for (const PasoM& p : s.pasos) QVERIFY2(bilingue(p), qPrintable(p.en));
        for (const PasoM& p : m.puede + m.noPuede) QVERIFY2(bilingue(p), qPrintable(p.en));
    }

    void ordenDeLaLista() {
        QStringList claves;
        for (const ManualM& m : manualesAyuda()) claves << m.clave;
        // The comparison covers order as well as content, so a new manual must be added here in
        // its place.
        QCOMPARE(claves, (QStringList{"principal", "administrador", "editor", "operador", "mecanico", "qc", "consulta"}));
        QCOMPARE(manualPorClave(QStringLiteral("nada")).clave, QStringLiteral("principal"));
    }

    void manualPorRol_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("clave");
        QTest::newRow("Admin") << "Admin" << "administrador";
        QTest::newRow("Super Admin") << "Super Admin" << "administrador";
        QTest::newRow("Editor") << "Editor" << "editor";
        QTest::newRow("Operator") << "Operator" << "operador";
        QTest::newRow("Mechanic") << "Mechanic" << "mecanico";
        QTest::newRow("QC") << "QC" << "qc";
        QTest::newRow("Viewer") << "Viewer" << "consulta";
        QTest::newRow("Material Handler") << "Material Handler" << "consulta";
        QTest::newRow("empty") << "" << "principal";
        // The role is matched with its exact capitals: "admin" is not "Admin" and falls back to
        // the main manual, as an empty role does.
        QTest::newRow("other case") << "admin" << "principal";
    }
    void manualPorRol() {
        QFETCH(QString, rol);
        QFETCH(QString, clave);
        QCOMPARE(claveManualDeRol(rol), clave);
    }
};

int correrManuales(int argc, char** argv) {
    TestManuales t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_manuales.moc"
