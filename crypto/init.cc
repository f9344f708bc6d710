// Toolkit initialisation and clean-up of one opener. Clean-up runs at the
// opener's last Close; the stages it undoes are added with their subsystems.
#include "frame/toolkit_hooks.h"

extern "C" void KORVANE_cleanup(void) {}
