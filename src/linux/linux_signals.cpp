// The signal interface over the process's signal mask and its emergency handler.
#include "linux/linux_signals.h"

#include "linux/process_signals.h"

void LinuxSignals::HoldStops() { ::HoldStops(); }

void LinuxSignals::ReleaseStops() { ::ReleaseStops(); }

void LinuxSignals::SetEmergencyAction(EmergencyAction action) { ::SetEmergencyAction(action); }
