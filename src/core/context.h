// The one state record and the platform services, bundled. main() wires the real
// services; tests wire fakes. Every routine of the program takes a Context. The
// questions are asked through questions: velkor's screen, or velkor-batch's options.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "core/machine_ports.h"
#include "core/port_io.h"
#include "core/program_state.h"
#include "core/questions.h"
#include "platform/tone.h"
#include "platform/memory.h"
#include "platform/signals.h"

struct Context {
  ProgramState& state;
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  TickSource& ticks;
  Tone& tone;
  Memory& memory;
  FileSystem& files;
  PortIo& port;
  Signals& signals;
  Questions& questions;
  // The machine's own port bases; left null, H cycles the three classic bases only.
  MachinePorts* machinePorts = nullptr;
};
