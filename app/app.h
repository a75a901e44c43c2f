#pragma once

class QMainWindow;

namespace app {

// Start-up of the application inside the host's window: reads the services from the
// registry and shows the first screen. False when the application cannot start (the
// reason has been told on stderr and in the window).
bool main(QMainWindow& ventana);

// Ends the application's work before the host drops its services.
void shutdown();

} // namespace app
