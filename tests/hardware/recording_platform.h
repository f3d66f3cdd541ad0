// A test platform whose port is a RecordingPort, at base 0x378 with zero shadows.
#pragma once

#include <memory>

#include "testing/recording_port.h"
#include "testing/test_platform.h"

struct RecordingPlatform {
  RecordingPlatform()
      : platform(nullptr, std::make_unique<RecordingPort>()),
        port(static_cast<RecordingPort&>(*platform.port)),
        ctx(platform.ctx) {
    platform.state.portBase = 0x378;
    platform.state.ColorScheme = {15, 15, 9, 7, 11, 14};
  }
  ProgramState& state() { return platform.state; }

  TestPlatform platform;
  RecordingPort& port;
  Context& ctx;
};

using Kind = PortEvent::Kind;
