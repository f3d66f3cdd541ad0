// A test platform whose port is the simulated programmer, with a small programming
// sequence of the layer's own routines to drive it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "hardware/programmer_port.h"
#include "hardware/socket_config.h"
#include "hardware/timing.h"
#include "ports/sim_port.h"
#include "testing/test_platform.h"

// The loop counts a calibration at 1 us per iteration gives (0.1 ms and 5 us), told to
// the port as the calibration would tell it.
inline void CalibrateAtOneMicrosecond(ProgramState& state, PortIo& port) {
  state.pulseLoopCount = 100;
  state.settleLoopCount = 5;
  port.NoteLoopCalibration(1000.0);
}

// Puts a port of its own between the program and the simulator.
using PortWrapper = std::function<std::unique_ptr<PortIo>(std::unique_ptr<PortIo>)>;

struct SimPlatform {
  explicit SimPlatform(std::vector<uint8_t> image = std::vector<uint8_t>(8192, 0xFF),
                       SimSettings settings = {}, const PortWrapper& wrap = {})
      : platform(nullptr, MakePort(simClock, settings, std::move(image), wrap, simPort)),
        sim(*simPort),
        ctx(platform.ctx) {
    platform.state.portBase = 0x378;
    platform.state.ColorScheme = {15, 15, 9, 7, 11, 14};
    platform.state.sizeCode = 13;
    CalibrateAtOneMicrosecond(platform.state, *platform.port);
  }

  static std::unique_ptr<PortIo> MakePort(Clock& clock, const SimSettings& settings,
                                          std::vector<uint8_t> image, const PortWrapper& wrap,
                                          SimPort*& simPort) {
    auto port = std::make_unique<SimPort>(clock, settings, std::move(image));
    simPort = port.get();
    if (!wrap) return port;
    return wrap(std::move(port));
  }

  ProgramState& state() { return platform.state; }

  // The set-up of a device operation: idle, enable, write mode off, spare 0, socket.
  void StartOperation(bool program) {
    ResetProgrammer(ctx);
    SetProgrammerEnable(ctx, true);
    SetWriteMode(ctx, false);
    SetSpareSignal(ctx, 0);
    program ? ConfigureProgramSocket(ctx) : ConfigureReadSocket(ctx);
  }

  // One programming pulse of data at the counter's address, in the fixed line order.
  void Pulse() {
    SetVpp(ctx, true);
    SetWriteMode(ctx, true);
    SetSpareSignal(ctx, 0);
    SettleDelay(ctx);
    SetProgramLine(ctx, 0);
    PulseDelay(ctx);
    SetProgramLine(ctx, 1);
    SettleDelay(ctx);
    SetWriteMode(ctx, false);
  }

  // Pulses until the byte reads back right or attempts run out; true when it did.
  bool ProgramHere(uint8_t data, int attempts) {
    SetProgramLine(ctx, 1);
    WriteDataLatch(ctx, data);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      Pulse();
      if (ReadDeviceByte(ctx) == data) return true;
    }
    return false;
  }

  // Moves the counter to address (reset, then one clock per address).
  void GoTo(int32_t address) {
    ResetAddressCounter(ctx);
    for (int32_t a = 0; a < address; ++a) ClockAddress(ctx);
  }

  VirtualClock simClock;
  SimPort* simPort = nullptr;
  TestPlatform platform;
  SimPort& sim;
  Context& ctx;
};
