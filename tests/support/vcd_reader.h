// A reader of Value Change Dumps for the tests: the header's timescale, scopes and
// variables, and the value changes in time order. It checks
// what a viewer relies on (declared identifiers, times that only grow, every section
// closed) and says what it found wrong; comments are passed over.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VcdVariable {
  std::string type;  // "wire", "event", ...
  int width = 0;
  std::string id;
  std::string name;  // with its scopes: "programmer.SignalLatch.programLine"
};

struct VcdChange {
  uint64_t time = 0;
  std::string id;
  std::string value;  // "0", "1", "x", "z", or a vector's digits
};

struct VcdDump {
  std::string timescale;
  std::vector<std::string> scopes;  // in the order opened, with their parents' names
  std::vector<VcdVariable> variables;
  std::vector<VcdChange> changes;   // $dumpvars first, then the body, in time order
  std::vector<uint64_t> times;      // every time written, in order

  // The variable of a name, or nullptr.
  const VcdVariable* Find(const std::string& name) const;
  // Every variable's value (by name) once all changes up to time have been applied.
  std::map<std::string, std::string> ValuesAt(uint64_t time) const;
};

// Reads text; false and error set when it is not a well-formed dump.
bool ReadVcd(const std::string& text, VcdDump& dump, std::string& error);
