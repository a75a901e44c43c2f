#pragma once

class QMainWindow;
class QString;

namespace app {

// Start-up of the application inside the host's window: shows a loading state, opens the
// store from the deployment settings (without blocking), reads the device's company
// identifier ("--empresa ID" on the command line replaces it and is kept), then puts MyApp
// into the window. A failed store start is shown in the window and on stderr.
// False when the application cannot start at all (no services registered).
bool main(QMainWindow& ventana);

// Ends the application's work before the host drops its services and closes the store (within
// seconds). Answers what to tell the person quitting: how many changes could not be sent yet
// and are kept for the next start (empty when none).
QString shutdown();

// Puts every process-wide value of the application back to its start value (tests).
void reiniciarEstado();

} // namespace app
