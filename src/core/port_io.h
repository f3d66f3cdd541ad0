// A port as the program holds it: the register port it works through, the emergency
// path the crash handler uses and the observer of the notices, all three of one
// backend or of the outermost wrapper of a chain over one. A wrapper derives from
// ForwardingPort (core/forwarding_port.h), so that whatever it does not record still
// reaches the port it wraps.
#pragma once

#include "core/emergency_port.h"
#include "core/port_observer.h"
#include "core/register_port.h"

class PortIo : public RegisterPort, public EmergencyPort, public PortObserver {};
