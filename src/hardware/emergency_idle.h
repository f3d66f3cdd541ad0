// The idle state written in an emergency (a crash, std::terminate): the lines in the
// order ResetProgrammer changes them, after ending any pulse, but without its waits and
// through the port's emergency path, which uses system calls only. Nothing here
// allocates, waits or changes ProgramState, so it may run inside a signal handler.
#pragma once

#include <array>
#include <cstdint>

#include "core/context.h"
#include "core/program_state.h"
#include "core/port_io.h"

// One register write, by offset from the port base (0 data, 2 control).
struct RegisterWrite {
  uint16_t offset;
  uint8_t value;
  bool operator==(const RegisterWrite&) const = default;
};

// The writes that take the programmer to idle from the given latch shadows and control
// register: program line high (ending a pulse), nibbleSelect and counterClock low where
// a crash left them high, then 5 V, programming voltage off, counter reset, spare signal
// 0, write mode off, program line high, socket line 0 off, programmer enable off, data
// latch 0, and then the port parked as ParkPort parks it. Each latch write is the data
// register then the three-step clock pulse.
struct EmergencyIdlePlan {
  static constexpr int kMaxWrites = 64;
  std::array<RegisterWrite, kMaxWrites> writes{};
  int count = 0;
};
EmergencyIdlePlan PlanEmergencyIdle(uint8_t signalShadow, uint8_t socketShadow, uint8_t control);

// Flushes the port's records, then writes the plan for these shadows at base, then
// tells the port it is done.
void WriteEmergencyIdle(PortIo& port, uint16_t base, uint8_t signalShadow, uint8_t socketShadow);

// Makes the crash handler leave the context's programmer idle, from its port, latch
// shadows and port base as they are then, until DisarmEmergencyIdle.
void ArmEmergencyIdle(Context& ctx);
void DisarmEmergencyIdle(Context& ctx);
