// The programmer's lines as a test reads them: the names of the waveform's wires, the
// levels of a whole run's state by wire name, and a decoder of the text trace's register
// lines written from the hardware's description of the latches, to hold the waveform
// trace against.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// The wires of one latch, by their bit in it.
struct LatchWires {
  const char* scope;
  const char* names[8];
  uint8_t masks[8];
};
extern const LatchWires kSignalWires;
extern const LatchWires kSocketWires;

// "programmer.dataLatch[7]" and the like.
std::string BusWire(const char* bus, int bit);

// Each wire's level, "0", "1" or "x", by its full name.
using Levels = std::map<std::string, std::string>;

// A latch or bus read back from levels: its value, -1 when any wire is x.
int LatchValue(const Levels& levels, const LatchWires& wires);
int64_t BusValue(const Levels& levels, const char* bus, int width);

// The programmer's lines from the text trace's register lines, by the hardware's rules:
// a latch takes the data register when its clock line rises at the connector (control
// bits 0 and 1 inverted there, bit 2 not), the counter is 0 while counterReset is 1 and
// counts the rises of counterClock, programmerEnable is on while control bit 3 is 0, and
// the byte comes back on status bits 7 (inverted), 6, 5 and 4.
class TextDecoder {
 public:
  // Takes one register line; false for the other kinds of line.
  bool Take(const std::string& line);
  // The levels of every wire after the lines taken so far.
  Levels Values() const;

 private:
  void Control(bool write, int value);
  void Signal(int value);
  void Status(int value);

  // -1: not known yet.
  int data_ = -1, control_ = -1, signal_ = -1, socket_ = -1, dataLatch_ = -1;
  int upper_ = -1, byte_ = -1;
  int64_t counter_ = -1;
};
