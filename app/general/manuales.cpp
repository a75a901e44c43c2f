/*
 * Holds the bilingual text of the help screen and finds the right manual by role or by key. Three
 * small helpers turn UTF-8 literals into steps, sections and manuals, and construir nests their
 * calls to build the whole list. manualesAyuda runs construir once, on first use, and then hands
 * out the same constant list. A caller goes from a role to a key with claveManualDeRol and from
 * the key to the text with manualPorClave. Both lookups end at the main manual when nothing
 * matches, so that manual has to stay the first entry.
 */
#include "manuales.h"

namespace {

// Makes one step from its English and Spanish text, in that order. Both parameters have the same
// type, so swapped texts still compile and would show up only as the wrong language on screen. The
// literals hold accents and signs such as "ñ" and "¿", so they are decoded as UTF-8; a Latin-1
// conversion would turn each of those into two wrong characters.
PasoM p(const char* en, const char* es) { return PasoM{QString::fromUtf8(en), QString::fromUtf8(es)}; }

// Makes a section from its two titles and its steps. The braced list of p calls at each use
// becomes the QList, so a section takes as many steps as are written there, and they keep the
// order in which they are written.
SeccionM s(const char* en, const char* es, QList<PasoM> pasos) {
    // The list came in by value and is moved on, so the steps go into the section without another
    // copy being taken.
    return SeccionM{QString::fromUtf8(en), QString::fromUtf8(es), std::move(pasos)};
}

// Makes a whole manual. The last two lists have the same type and are told apart only by position:
// first what the role may do, then what it may not. Swapping them compiles without a warning and
// would tell the reader the opposite of the truth, so check the order whenever a manual is added
// or edited.
ManualM m(const char* clave, const char* en, const char* es, QList<SeccionM> secciones, QList<PasoM> puede,
          QList<PasoM> noPuede) {
    // Plain aggregate initialization, filled by position: the values must follow the field order
    // of ManualM. If a field is added or moved in the struct, this line and the two helpers above
    // are the places to adapt, since the text below reaches the structs through them alone.
    return ManualM{QString::fromUtf8(clave), QString::fromUtf8(en),   QString::fromUtf8(es),
                   std::move(secciones),     std::move(puede),        std::move(noPuede)};
}

// Builds the full list from the literals. The order of the appends is the order of the list, and
// so the order in which the help screen gets its manuals. Each key has to be unique, because the
// lookup stops at the first match and a second manual with the same key could never be reached. It
// also has to equal a key returned by claveManualDeRol, otherwise no role opens that manual first.
QList<ManualM> construir() {
    QList<ManualM> l;
    // The main manual must be appended first: manualPorClave returns the first entry when a key is
    // not found, whatever its key is. Its text is meant for every role, so it describes the system
    // as a whole and leaves permissions to the other manuals. Figures such as the 20% of the
    // restock warning are plain words inside the sentences; nothing here calculates them, so a
    // changed threshold has to be rewritten by hand in both languages. The six tab names listed
    // here are the ones the role manuals refer to.
    l << m("principal", "Main manual", "Manual principal",
           {s("Getting started", "Para empezar",
              {p("Sign in with your user and password. The user name does not care about capital letters; the "
                 "password must be exact.",
                 "Entra con tu usuario y contraseña. El usuario no distingue mayúsculas; la contraseña debe ser "
                 "exacta."),
               p("Change the language any time with the EN | ES switch on the sign-in screen or in the top bar. The "
                 "app remembers your language.",
                 "Cambia el idioma cuando quieras con el interruptor EN | ES en la pantalla de inicio o en la barra "
                 "de arriba. La app recuerda tu idioma."),
               p("Open Help with the ? button: it shows the manual of YOUR role. You can also read the other manuals "
                 "and print them.",
                 "Abre Ayuda con el botón ?: muestra el manual de TU rol. También puedes leer los demás manuales e "
                 "imprimirlos."),
               p("The tabs are Materials, Summary, By Machine, Molds, Orders and Machines. Each role sees only what it "
                 "needs.",
                 "Las pestañas son Materiales, Resumen, Por máquina, Moldes, Órdenes y Máquinas. Cada rol ve solo lo "
                 "que necesita.")}),
            s("The system in short", "El sistema en corto",
              {p("Materials: stock with colors (green, yellow, red), how much is in the warehouse and how much is at "
                 "each machine, and a restock warning when 20% or less of what an order still needs is left.",
                 "Materiales: existencia con colores (verde, amarillo, rojo), cuánto hay en el almacén y cuánto en "
                 "cada máquina, y aviso de reposición cuando queda 20% o menos de lo que una orden aún necesita."),
               p("Machines: each machine shows its order, material, mold and registered operator, and its status "
                 "(working, paused, waiting, stopped).",
                 "Máquinas: cada máquina muestra su orden, material, molde y operador registrado, y su estado "
                 "(trabajando, en pausa, en espera, detenida)."),
               p("Orders: the supervisor registers the full order once and sends it to the machine. History is kept "
                 "by date.",
                 "Órdenes: el supervisor registra la orden completa una vez y la envía a la máquina. El historial se "
                 "guarda por fecha."),
               p("Production: every shift records shots, accepted pieces and scrap with its cause. The material is "
                 "discounted automatically.",
                 "Producción: cada turno registra shots, piezas aceptadas y scrap con su causa. El material se "
                 "descuenta solo."),
               p("Molds: photos, rack and position, and status In rack, On machine or Maintenance.",
                 "Moldes: fotos, rack y posición, y estado En rack, En máquina o Mantenimiento."),
               p("Everything syncs between Windows, Android, iPhone web and the team page. The installed app also "
                 "works without internet and syncs when it comes back.",
                 "Todo se sincroniza entre Windows, Android, iPhone web y la página del equipo. La app instalada "
                 "también trabaja sin internet y sincroniza cuando vuelve.")})},
           {p("Read the manual of your role and the main manual.", "Leer el manual de tu rol y el manual principal."),
            p("Print any manual or save it as PDF.", "Imprimir cualquier manual o guardarlo como PDF."),
            p("Work in English or Spanish.", "Trabajar en inglés o español.")},
           {p("This main manual does not replace your role manual: your permissions depend on your role.",
              "Este manual principal no reemplaza el de tu rol: tus permisos dependen de tu rol.")});

    // Read first by both Admin and Super Admin, so a sentence that holds for just one of them
    // names it, as the note on Change permission does. The user part follows the rules of
    // PantallaUsuarios: the permission option is offered to Super Admin roles, protected accounts
    // open for the main Super Admin alone, and deleting one's own user is refused. The button
    // names repeat the labels of that screen, for example "Add user" and "Agregar usuario", so a
    // renamed button needs both strings changed here too.
    l << m("administrador", "Administrator", "Administrador",
           {s("Users and access log", "Usuarios y registro de accesos",
              {p("Open Users from the top bar. Add user creates an account with a name, a password and a permission "
                 "(role).",
                 "Abre Usuarios desde la barra de arriba. Agregar usuario crea una cuenta con nombre, contraseña y "
                 "permiso (rol)."),
               p("Use Change password on a user's card (a Super Admin also sees Change permission); Delete user removes "
                 "the account. You cannot delete your own user.",
                 "Usa Cambiar contraseña en la tarjeta del usuario (un Super Admin también ve Cambiar permiso); "
                 "Eliminar usuario borra la cuenta. No puedes eliminar tu propio usuario."),
               p("Only the main super administrator creates, promotes or edits Super Admin accounts.",
                 "Solo el super administrador principal crea, asciende o edita cuentas Super Admin."),
               p("Open the Access log to see the newest 100 sign-ins, with user, role, date and where they came from.",
                 "Abre el Registro de accesos para ver los 100 ingresos más recientes, con usuario, rol, fecha y de "
                 "dónde vinieron.")}),
            s("Operators and machine states", "Operadores y estados de máquina",
              {p("On a machine, Authorize operator lets an operator register on a free machine and load its run; "
                 "Change operator and Remove operator fix the operator on a running machine.",
                 "En una máquina, Autorizar operador deja que un operador se registre en una máquina libre y cargue "
                 "su corrida; Cambiar operador y Quitar operador corrigen el operador de una máquina en marcha."),
               p("Mark in use, Pause machine, Stop machine, Release machine and Complete order move the machine "
                 "through its run.",
                 "Marcar en uso, Pausar máquina, Detener máquina, Liberar máquina y Completar orden llevan la máquina "
                 "por su corrida."),
               p("Edit shift corrects a shift record; only administrators can change its date and shift. Every "
                 "correction is kept in the edit history.",
                 "Editar turno corrige un registro de turno; solo los administradores pueden cambiar su fecha y "
                 "turno. Cada corrección queda en el historial de ediciones."),
               p("Deleting a material, machine or mold asks for the name and password of an administrator.",
                 "Eliminar un material, máquina o molde pide el nombre y la contraseña de un administrador.")})},
           {p("Manage users and read the access log.", "Administrar usuarios y leer el registro de accesos."),
            p("Do everything an Editor does with materials, machines, molds and orders.",
              "Hacer todo lo que hace un Editor con materiales, máquinas, moldes y órdenes."),
            p("Correct the date and shift of a shift record.", "Corregir la fecha y el turno de un registro de turno."),
            p("Delete materials, machines and molds.", "Eliminar materiales, máquinas y moldes.")},
           {p("An Admin cannot create, promote or edit Super Admin accounts.",
              "Un Admin no puede crear, ascender ni editar cuentas Super Admin."),
            p("You cannot delete your own user.", "No puedes eliminar tu propio usuario.")});

    // The administrator manual says that an administrator can do everything an Editor does, so
    // this text also counts as part of that one: a right added here is promised to administrators
    // as well. The list of things not allowed mirrors the administrator's own rights, namely users
    // and access log, date and shift of a record, and deleting materials, machines or molds. When
    // one of those rights moves between the roles, change both manuals together. "Shift
    // production" stays in English in the Spanish step, while "Edit shift" is given there as
    // "Editar turno".
    l << m("editor", "Editor", "Editor",
           {s("Materials and molds", "Materiales y moldes",
              {p("On the Materials tab, New Material adds a resin with its code, grade, lot, supplier and minimum "
                 "stock in pounds.",
                 "En la pestaña Materiales, Nuevo material agrega una resina con su código, grado, lote, proveedor y "
                 "stock mínimo en libras."),
               p("Open a material to record a Stock In or a Stock Out to a machine; the stock changes at once.",
                 "Abre un material para registrar una Entrada o una Salida a una máquina; la existencia cambia al "
                 "momento."),
               p("Import materials from an .xlsx or .csv file, and download the backup as a file.",
                 "Importa materiales desde un archivo .xlsx o .csv, y descarga el respaldo como archivo."),
               p("On the Molds tab, New Mold registers a mold with its rack and position; change its status between "
                 "In rack, On machine and Maintenance.",
                 "En la pestaña Moldes, Nuevo molde registra un molde con su rack y posición; cambia su estado entre "
                 "En rack, En máquina y Mantenimiento.")}),
            s("Orders and production", "Órdenes y producción",
              {p("On the Orders tab, New order registers the order once: customer, part, PO, lot, pieces, mold and "
                 "material.",
                 "En la pestaña Órdenes, Nueva orden registra la orden una vez: cliente, parte, PO, lote, piezas, "
                 "molde y material."),
               p("Send to machine loads the order on a free machine; Mark in use does the same from the machine.",
                 "Enviar a máquina carga la orden en una máquina libre; Marcar en uso hace lo mismo desde la "
                 "máquina."),
               p("Follow each machine on the Machines tab: working, paused, waiting or stopped.",
                 "Sigue cada máquina en la pestaña Máquinas: trabajando, en pausa, en espera o detenida."),
               p("Register the shift production with Shift production, or correct a shift with Edit shift.",
                 "Registra la producción del turno con Shift production, o corrige un turno con Editar turno."),
               p("Complete order or Release machine when the run ends, and print the production sheet or the work "
                 "order.",
                 "Completa la orden o libera la máquina cuando termina la corrida, e imprime la hoja de producción o "
                 "la orden de trabajo.")})},
           {p("Create and edit materials, machines, molds and orders.",
              "Crear y editar materiales, máquinas, moldes y órdenes."),
            p("Record stock in and stock out, import materials and download the backup.",
              "Registrar entradas y salidas, importar materiales y descargar el respaldo."),
            p("Register and correct shift production.", "Registrar y corregir la producción de los turnos.")},
           {p("You cannot manage users or read the access log.",
              "No puedes administrar usuarios ni leer el registro de accesos."),
            p("You cannot change the date or shift of a shift record.",
              "No puedes cambiar la fecha ni el turno de un registro de turno."),
            p("You cannot delete materials, machines or molds.", "No puedes eliminar materiales, máquinas ni moldes.")});

    // The rights here can be checked against the main manual: it names six tabs, and the first
    // line of the last list excludes five of them, Materials, Summary, By Machine, Orders and
    // Molds. That leaves Machines, the one tab the sections send the operator to. The rule that a
    // machine held by an operator of the same shift is not available appears twice, once as a step
    // and once among the things not allowed, so a change to it needs both places and both
    // languages.
    l << m("operador", "Operator", "Operador",
           {s("Your machine and your registration", "Tu máquina y tu registro",
              {p("Sign in at the start of your shift. The app asks which machine you are on today: tap it.",
                 "Entra al empezar tu turno. La app pregunta en qué máquina estás hoy: tócala."),
               p("You are registered as the machine's operator and its screen opens. Next time your last machine "
                 "comes up by itself.",
                 "Quedas registrado como operador de la máquina y se abre su pantalla. La próxima vez tu última "
                 "máquina aparece sola."),
               p("The Machines tab shows only your machine of the day.",
                 "La pestaña Máquinas muestra solo tu máquina del día."),
               p("A machine that already has an operator of your own shift is not offered. Ask an administrator when your "
                 "machine is missing.",
                 "Una máquina que ya tiene un operador de tu mismo turno no se ofrece. Pregunta a un administrador "
                 "cuando falta tu máquina."),
               p("When the machine is paused, Continue work lets you carry on working on it.",
                 "Cuando la máquina está en pausa, Continuar trabajo te deja seguir trabajando en ella.")}),
            s("Register your shift", "Registra tu turno",
              {p("On your machine, tap Shift production.", "En tu máquina, toca Shift production."),
               p("Enter the shots of the shift; the good pieces and the pounds used are worked out from the run.",
                 "Escribe los shots del turno; las piezas buenas y las libras usadas se calculan de la corrida."),
               p("Enter the scrap and choose or write its cause.", "Escribe el scrap y elige o escribe su causa."),
               p("The shift and the date are automatic; only an administrator can correct them.",
                 "El turno y la fecha son automáticos; solo un administrador puede corregirlos."),
               p("Tap Save shift and wait for the confirmation. If it is not confirmed, your data stays in the form: "
                 "check the connection and tap Save shift again.",
                 "Toca Guardar turno y espera la confirmación. Si no se confirma, tus datos siguen en el formulario: "
                 "revisa la conexión y toca Guardar turno otra vez.")})},
           {p("Choose your machine of the day.", "Elegir tu máquina del día."),
            p("Register yourself as the operator of a machine.", "Registrarte como operador de una máquina."),
            p("Record the production of your shift.", "Registrar la producción de tu turno."),
            p("Continue work on a paused machine.", "Continuar el trabajo en una máquina en pausa.")},
           {p("You cannot see the Materials, Summary, By Machine, Orders or Molds tabs.",
              "No puedes ver las pestañas Materiales, Resumen, Por máquina, Órdenes ni Moldes."),
            p("You cannot create or edit machines, orders, molds or materials.",
              "No puedes crear ni editar máquinas, órdenes, moldes ni materiales."),
            p("You cannot correct a shift record.", "No puedes corregir un registro de turno."),
            p("You cannot take a machine that an operator of your shift already has.",
              "No puedes tomar una máquina que ya tiene un operador de tu turno.")});

    // Of the six tabs in the main manual four are excluded here, which leaves Machines and Molds;
    // the steps keep to those two, so a step that sends the mechanic to another tab would
    // contradict the list. The three mold states, In rack, On machine and Maintenance, are written
    // the same way in the main and editor manuals. Keep the wording equal in all three, because
    // the reader has to find the same word on the screen.
    l << m("mecanico", "Mechanic", "Mecánico",
           {s("Machines and molds", "Máquinas y moldes",
              {p("Sign in: you start on the Machines tab. Open a machine to see its order, mold, material and status.",
                 "Entra: empiezas en la pestaña Máquinas. Abre una máquina para ver su orden, molde, material y "
                 "estado."),
               p("Set a machine's waiting status (Waiting for) with the reason and a note, and clear it when the work "
                 "is done.",
                 "Pon el estado de espera de una máquina (En espera de) con el motivo y una nota, y quítalo cuando "
                 "termine el trabajo."),
               p("On the Molds tab, find the mold and open it to see its rack, position and status.",
                 "En la pestaña Moldes, busca el molde y ábrelo para ver su rack, posición y estado.")}),
            s("Quick mold status change", "Cambio rápido de estado del molde",
              {p("Open the mold and tap Change status.", "Abre el molde y toca Cambiar estado."),
               p("Choose Maintenance when the mold goes to repair.",
                 "Elige Mantenimiento cuando el molde va a reparación."),
               p("Choose In rack when it is repaired and stored; a machine stopped for that mold starts again when "
                 "its operator registers.",
                 "Elige En rack cuando está reparado y guardado; una máquina detenida por ese molde arranca de nuevo "
                 "cuando su operador se registra."),
               p("Choose On machine when it is mounted on a machine.", "Elige En máquina cuando se monta en una máquina.")})},
           {p("Set and clear the waiting status of machines.", "Poner y quitar el estado de espera de las máquinas."),
            p("Change the status of molds.", "Cambiar el estado de los moldes.")},
           {p("You cannot see the Materials, Summary, By Machine or Orders tabs.",
              "No puedes ver las pestañas Materiales, Resumen, Por máquina ni Órdenes."),
            p("You cannot record shift production or register operators.",
              "No puedes registrar producción de turno ni registrar operadores."),
            p("You cannot create, edit or delete machines, molds or orders.",
              "No puedes crear, editar ni eliminar máquinas, moldes ni órdenes.")});

    // This role only looks, so the list of rights holds nothing but seeing, printing and reading,
    // and the second section ends with telling somebody else instead of correcting. The correction
    // it mentions, Edit shift, is described in the editor and administrator manuals. A step that
    // lets QC change data would need the line "QC is view only" changed as well. The dash in both
    // titles is a non-ASCII character and depends on the UTF-8 decoding in m.
    l << m("qc", "QC — Quality Control", "QC — Control de Calidad",
           {s("Review the production", "Revisar la producción",
              {p("Sign in: you start on the Machines tab.", "Entra: empiezas en la pestaña Máquinas."),
               p("Open a machine to see its run: pieces made, scrap and the latest shift records.",
                 "Abre una máquina para ver su corrida: piezas hechas, scrap y los últimos registros de turno."),
               p("Open the Production sheet of a machine to see every shift of the order.",
                 "Abre la Hoja de producción de una máquina para ver cada turno de la orden."),
               p("On the Orders tab, open an order to see its production and its shift lines.",
                 "En la pestaña Órdenes, abre una orden para ver su producción y sus líneas de turno."),
               p("Use Summary and By Machine to see the material delivered to and used by each machine.",
                 "Usa Resumen y Por máquina para ver el material entregado y usado por cada máquina.")}),
            s("Report a difference", "Reportar una diferencia",
              {p("A shift that does not square is marked with an alert on the machine.",
                 "Un turno que no cuadra se marca con una alerta en la máquina."),
               p("Compare its shots, pieces and scrap with what you counted.",
                 "Compara sus shots, piezas y scrap con lo que contaste."),
               p("Tell an Editor or an administrator the machine, the order and the shift.",
                 "Avisa a un Editor o a un administrador la máquina, la orden y el turno."),
               p("They correct it with Edit shift; the change stays in the edit history.",
                 "Ellos lo corrigen con Editar turno; el cambio queda en el historial de ediciones.")})},
           {p("See every tab and screen of the production.", "Ver todas las pestañas y pantallas de la producción."),
            p("Print the production sheet and the manuals.", "Imprimir la hoja de producción y los manuales."),
            p("Read the edit history of shift records.", "Leer el historial de ediciones de los registros de turno.")},
           {p("You cannot change any data: QC is view only.", "No puedes cambiar ningún dato: QC es solo consulta."),
            p("You cannot record or correct shift production.", "No puedes registrar ni corregir producción de turno."),
            p("You cannot move stock in or out.", "No puedes hacer entradas ni salidas de material.")});

    // Shared by two roles, since claveManualDeRol gives this key for Viewer and for Material
    // Handler. Their rights differ, so each section title and each line of the first list starts
    // with the role it is for, and the last list speaks of neither role. Keep that prefix on new
    // lines: without it a Viewer would read that stock can be moved. The role names stay in
    // English in the Spanish text too, as they are the values stored in the account.
    l << m("consulta", "Viewer & Materials", "Consulta y Materiales",
           {s("Viewer: read only", "Viewer: solo lectura",
              {p("Sign in and browse the Materials, Summary, By Machine, Molds, Orders and Machines tabs.",
                 "Entra y revisa las pestañas Materiales, Resumen, Por máquina, Moldes, Órdenes y Máquinas."),
               p("Search a material and open it to see where it is and its movements.",
                 "Busca un material y ábrelo para ver dónde está y sus movimientos."),
               p("A Viewer sees everything but cannot change anything.", "Un Viewer ve todo pero no puede cambiar nada.")}),
            s("Material Handler: movements", "Material Handler: movimientos",
              {p("Open a material and tap Stock In to record what arrives at the warehouse.",
                 "Abre un material y toca Entrada para registrar lo que llega al almacén."),
               p("Tap Stock Out to send material to a machine with its order; the stock goes down at once.",
                 "Toca Salida para mandar material a una máquina con su orden; la existencia baja al momento."),
               p("Add photos, print the dryer label or ask for the drying temperature from the material screen.",
                 "Agrega fotos, imprime la etiqueta del secador o pide la temperatura de secado desde la pantalla "
                 "del material."),
               p("Watch the restock warning and the low-stock colors, and create or import materials when new resins "
                 "arrive.",
                 "Atiende el aviso de reposición y los colores de stock bajo, y crea o importa materiales cuando "
                 "llegan resinas nuevas.")})},
           {p("Viewer: read every tab.", "Viewer: consultar todas las pestañas."),
            p("Material Handler: create and edit materials and record stock in and out.",
              "Material Handler: crear y editar materiales y registrar entradas y salidas.")},
           {p("Neither role can change machines, molds or orders.",
              "Ninguno de los dos roles puede cambiar máquinas, moldes ni órdenes."),
            p("Neither role can delete materials or manage users.",
              "Ninguno de los dos roles puede eliminar materiales ni administrar usuarios.")});
    // The list holds seven manuals at this point, with the main one at index 0 and this last one
    // at index 6. It is never empty, which manualPorClave relies on.
    return l;
}

} // namespace

// Returns a reference to the one shared list, so a caller may keep a pointer or reference to a
// manual for as long as the program runs. The list is const and is not rebuilt, hence a change of
// interface language needs no reload: each text already carries both languages.
const QList<ManualM>& manualesAyuda() {
    // A local static is built on the first call, not at program start, so the many string
    // conversions cost nothing until help is opened. The language guarantees that it is built once
    // even if two threads arrive together.
    static const QList<ManualM> manuales = construir();
    return manuales;
}

// The roles are compared exactly, with capital letters and spaces. "Operator" gives "operador",
// but "operator" or "Operator " would match nothing and give "principal". The names are the
// English values stored in the account, not the translated words of the screen. They cover the
// eight roles that the user screen can assign; a new role added there needs a line here, or its
// users start at the main manual.
QString claveManualDeRol(const QString& rol) {
    // Two roles lead to one manual here, and again for Viewer and Material Handler, so eight roles
    // share six role manuals.
    if (rol == QLatin1String("Admin") || rol == QLatin1String("Super Admin")) return QStringLiteral("administrador");
    if (rol == QLatin1String("Editor")) return QStringLiteral("editor");
    if (rol == QLatin1String("Operator")) return QStringLiteral("operador");
    if (rol == QLatin1String("Mechanic")) return QStringLiteral("mecanico");
    if (rol == QLatin1String("QC")) return QStringLiteral("qc");
    if (rol == QLatin1String("Viewer") || rol == QLatin1String("Material Handler")) return QStringLiteral("consulta");
    // Reached with an empty role, as when nobody is signed in, and with a role not listed above.
    // The value is the key of the first manual, so the lookup that follows finds it directly and
    // does not need its own fallback.
    return QStringLiteral("principal");
}

// Looks through the list from the front and returns a reference into it, not a copy. Keys are
// compared exactly: "qc" is found at index 5 after six comparisons, while "QC" passes all seven
// entries and ends at the main manual. The caller gets no sign that the key was unknown, so code
// that has to know must compare the clave of the result with the one it asked for.
const ManualM& manualPorClave(const QString& clave) {
    const QList<ManualM>& l = manualesAyuda();
    // A linear search is enough for seven entries. The loop variable is a reference into the
    // static list; with a copy in its place, the returned reference would dangle as soon as the
    // loop ended.
    for (const ManualM& m : l)
        if (m.clave == clave) return m;
    // constFirst requires a list with at least one entry, which construir provides. It returns
    // whatever stands first, so a manual put in front of the main one would silently become the
    // answer for each unknown key, including an empty one.
    return l.constFirst();
}
