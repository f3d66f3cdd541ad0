// Building the programmer port from the environment, once, at start-up:
//   VELKOR_PORT      unset, empty or "parport": the machine's parallel port (ppdev);
//                    "sim": the simulated programmer.
//   VELKOR_SIM_CHIP  FILE: the simulated EPROM's raw image; a missing FILE is created
//                    blank (0xFF) with VELKOR_SIM_SIZE bytes, an existing one gives the
//                    size. Programmed bytes are written through to FILE.
//   VELKOR_SIM_SIZE  8K 16K 32K 64K 128K 256K 512K (default 512K).
//   VELKOR_SIM_PULSES N >= 1: pulses at one address before a cell takes the data (1).
//   VELKOR_SIM_BAD   ADDR[,ADDR...]: hex device addresses of cells that never change.
//   VELKOR_SIM_WEAK  ADDR[,ADDR...]: hex device addresses of weak cells, programmed
//                    without enough margin: one reads its value at 5 V but FF at 6 V
//                    until it has had VELKOR_SIM_PULSES more pulses after the one that
//                    set it. Named cells of the starting chip start weak. So a verify
//                    (6 V) fails on a weak cell that a compare (5 V) passes.
//   VELKOR_SIM_FLAKY ADDR[,ADDR...]: hex device addresses of flaky cells: each reads
//                    its value with bit 7 inverted at every second read of it.
//   VELKOR_SIM_BASE  HEX: the only base address with a simulated port (378).
//   VELKOR_SIM_VCC   5 or 6: the only supply the simulated chip programs at (either).
//   VELKOR_SIM_STRICT 1: a run in which the simulator saw any violation of the
//                    hardware's rules ends with exit status 3 (0: no, the default).
//   VELKOR_TRACE     FILE: every port event and beep appended to FILE, one line each;
//                    FILE.vcd: the programmer's lines as a waveform (a Value Change Dump
//                    written afresh, without the beeps).
//   VELKOR_RT        1: device operations on the simulator run as real-time tasks too
//                    (on the parallel port they always ask for it).
// The VELKOR_SIM_* settings are read only with VELKOR_PORT=sim.
//
// Wiring in main():
//   PortSetup setup = CreatePortFromEnvironment(clock, tone, ProcessEnvironment());
//   if (!setup.error.empty()) { std::fprintf(stderr, "%s\n", setup.error.c_str());
//                               return 2; }             // before the screen starts
//   terminal.clock.UseRealTime(setup.realTime);
//   Context ctx{..., /*tone*/ *setup.tone, ..., /*port*/ *setup.port};
//   ... run ...
//   ReportSimViolations(setup, stderr);                  // after the screen is gone
//   setup.port.reset(); setup.tone.reset();              // flushes chip file and trace
// Creating the port touches no hardware: ppdev opens its device at the first access.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/distinct_files.h"
#include "platform/clock.h"
#include "core/port_io.h"
#include "ports/ppdev_port.h"
#include "ports/sim_port.h"
#include "platform/tone.h"

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
EnvironmentLookup ProcessEnvironment();

struct PortSetup {
  std::unique_ptr<PortIo> port;  // never null on success
  std::unique_ptr<Tone> tone;    // never null on success: the real tone, traced or not
  std::string error;             // one line naming the bad setting; empty on success
  // Whether device operations ask for real-time scheduling and locked memory: always on
  // the parallel port; on the simulator only with VELKOR_RT=1, so that tests and
  // demonstrations never busy-wait as real-time tasks.
  bool realTime = false;
  SimPort* sim = nullptr;        // the simulator inside port, when it is one
  PpdevPort* ppdev = nullptr;    // the parallel port inside port, when it is one
  bool strict = false;           // VELKOR_SIM_STRICT=1
  // VELKOR_TRACE as given, and how the trace's writes went, to be told once port and
  // tone, which hold the trace file, are gone.
  std::string tracePath;
  std::shared_ptr<const int> traceWriteError;
};

// The port and tone the environment asks for. realTone must outlive the result.
PortSetup CreatePortFromEnvironment(Clock& clock, Tone& realTone,
                                    const EnvironmentLookup& environment,
                                    const PpdevPaths& ppdevPaths = {});

// At the program's end: checks that the simulated programmer was left idle, then lists
// the simulator's violations, if any, on out, each line led by the program's name;
// returns their number (0 without a simulator). With VELKOR_SIM_STRICT a nonzero
// number makes the exit status 3.
int64_t ReportSimViolations(const PortSetup& setup, std::FILE* out,
                            const char* program = "velkor");
// The same lines into text instead, for a caller that writes them its own way; the
// number of violations.
int64_t ReportSimViolations(const PortSetup& setup, std::string& text, const char* program);

// The files the port set-up opens, by the setting that names each: VELKOR_TRACE, and
// VELKOR_SIM_CHIP on the simulator. Touches no file.
std::vector<NamedFile> PortFiles(const EnvironmentLookup& environment);

// At the program's end, once port and tone are gone (and the trace file with them):
// "VELKOR_TRACE: FILE: REASON" when any write to the trace failed, empty when all went
// through or there is no trace.
std::string TraceFailure(const PortSetup& setup);

// The VELKOR_SIM_* settings; false and a one-line error naming the setting when one is
// bad. Touches no file.
bool ReadSimSettings(const EnvironmentLookup& environment, SimSettings& settings,
                     std::string& error);
