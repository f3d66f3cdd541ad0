// The whole program from its entry routine over the simulated programmer, with a key
// script: an auto program of a 32 KiB chip whose program socket differs from its read
// socket, at the supply its type names (6 V, or 5 V with a weak cell), then Q. The
// program's own run breaks no rule of the hardware and leaves the programmer idle;
// each faulty copy of its sequences, put in as a port between program and simulator,
// fails the same journey on the simulator's violations, or on what it reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/device_type.h"
#include "testing/memory_file_system.h"
#include "ports/sim_port.h"
#include "testing/test_platform.h"
#include "shell/startup.h"
#include "support/mutant_port.h"

namespace {

constexpr int32_t kChipBytes = 32768;
constexpr uint8_t kSizeCode = 15;

std::vector<uint8_t> Image() {
  std::vector<uint8_t> image(kChipBytes);
  for (int32_t k = 0; k < kChipBytes; ++k) {
    image[k] = static_cast<uint8_t>((k * 7 + (k >> 8)) % 255);
  }
  return image;
}

// A 27C256 that programs with 0.1 ms pulses at vccVolts.
std::string TypeFile(int vccVolts) {
  DeviceType type;
  SetDescription(type, "27C256");
  type.sizeCode = kSizeCode;
  SetPulseWidth(type, 0);
  type.vccVolts = static_cast<uint8_t>(vccVolts);
  type.pulseRetries = 10;
  return std::string(reinterpret_cast<const char*>(&type), sizeof type);
}

// The chip the journey programs: its supply, which the type names too, and its weak
// cells, which a 5 V programming leaves weak.
struct JourneyChip {
  int vccVolts;
  std::vector<int32_t> weakCells;
};
const JourneyChip kSixVolts{6, {}};
const JourneyChip kFiveVoltsWeak{5, {0x123, 0x7FFF}};

// The chip that catches a mutant: a compare at 6 V shows only on weak cells.
const JourneyChip& ChipFor(Mutant mutant) {
  return mutant == Mutant::CompareAt6V ? kFiveVoltsWeak : kSixVolts;
}

struct Journey {
  Journey(const Mutant* mutant, const JourneyChip& chip) {
    SimSettings settings;
    settings.chipBytes = kChipBytes;
    settings.vccVolts = chip.vccVolts;
    settings.weakCells = chip.weakCells;
    std::string error;
    std::unique_ptr<SimPort> simPort = CreateSimPort(simClock, settings, error);
    sim = simPort.get();
    std::unique_ptr<PortIo> port = std::move(simPort);
    if (mutant) port = MakeMutant(*mutant, kSizeCode, std::move(port));
    auto files = std::make_unique<MemoryFileSystem>();
    files->SetFile("TYPEFILE.VLK", TypeFile(chip.vccVolts));
    files->SetFile("DATA.BIN", MemoryFileSystem::Bytes(Image()));
    files->SetFile("CONFIG.VLK", "888\r\n1\r\nDATA.BIN\r\n0\r\n");
    t = std::make_unique<TestPlatform>(std::move(files), std::move(port));
  }

  // Auto program, then quit; empty when everything came out right.
  std::string Run() {
    t->keyboard.Type("a");
    // Q only once the three walks have made their key tests, one per address.
    t->keyboard.HoldNextFor(3 * kChipBytes);
    t->keyboard.Type("q");
    RunOutcome outcome = RunVelkor(t->ctx, {});
    sim->CheckProgramEnd();
    if (sim->ViolationCount() > 0) {
      return std::to_string(sim->ViolationCount()) + " violations, the first: " +
             sim->Violations().front();
    }
    if (outcome.exitCode != 0) return "exit code " + std::to_string(outcome.exitCode);
    if (t->state.lastMessage != "Device Blank checked, Programmed and Compared OK") {
      return "ended with \"" + t->state.lastMessage + "\"";
    }
    if (sim->Chip() != Image()) return "the chip differs from the data file";
    return "";
  }

  VirtualClock simClock;
  SimPort* sim = nullptr;
  std::unique_ptr<TestPlatform> t;
};

TEST(StrictJourney, TheProgramsOwnAutoProgramBreaksNoRule) {
  for (const JourneyChip* chip : {&kSixVolts, &kFiveVoltsWeak}) {
    Journey journey(nullptr, *chip);
    EXPECT_EQ(journey.Run(), "") << chip->vccVolts << " V";
  }
}

TEST(StrictJourney, EveryFaultyCopyOfTheProgramFailsIt) {
  for (const MutantCase& m : kMutants) {
    Journey journey(&m.mutant, ChipFor(m.mutant));
    std::string verdict = journey.Run();
    if (m.flagged == nullptr) {
      EXPECT_EQ(verdict, "ended with \"Device does NOT compare with memory.\"") << m.name;
      EXPECT_EQ(journey.sim->ViolationCount(), 0) << m.name << ": " << verdict;
      continue;
    }
    EXPECT_NE(verdict.find("violations"), std::string::npos) << m.name << ": " << verdict;
    bool named = false;
    for (const std::string& line : journey.sim->Violations()) {
      named = named || line.find(m.flagged) != std::string::npos;
    }
    EXPECT_TRUE(named) << m.name << ": " << verdict;
  }
}

}  // namespace
