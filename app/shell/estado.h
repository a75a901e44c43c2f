#pragma once

// Puts every process-wide value of the shell back to its start value (tests).
void reiniciarShell();
