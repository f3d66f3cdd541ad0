// The tests' reader of Value Change Dumps.
#include "support/vcd_reader.h"

#include <set>
#include <sstream>

namespace {

// The tokens of a section up to its $end; false when the text ends first.
bool SectionTokens(std::istringstream& in, std::vector<std::string>& tokens) {
  // Callers reuse one vector for many sections, so the last section's tokens must go first.
  tokens.clear();
  std::string token;
  while (in >> token) {
    if (token == "$end") return true;
    tokens.push_back(token);
  }
  return false;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// Parses in one pass: Header and Body share the stream, so Body starts right after
// $enddefinitions. Header collects the declared identifiers that Change later checks against, and
// Body keeps the current time that Change stamps on each value. The caller's dump is filled as
// reading goes on, so after a failure it holds whatever came before the fault.
class Reader {
 public:
  Reader(const std::string& text, VcdDump& dump) : in_(text), dump_(dump) {}

  bool Read(std::string& error) {
    if (!Header(error)) return false;
    return Body(error);
  }

 private:
  bool Header(std::string& error) {
    std::string keyword;
    std::vector<std::string> tokens;
    std::vector<std::string> scope;
    while (in_ >> keyword) {
      // The whole section is read before its keyword is judged, so an unknown keyword that is also
      // unclosed is reported as lacking its $end.
      if (!SectionTokens(in_, tokens)) return Fail(error, keyword + " without $end");
      if (keyword == "$timescale") {
        dump_.timescale = Joined(tokens, "");
      } else if (keyword == "$scope") {
        if (tokens.size() != 2) return Fail(error, "$scope needs a type and a name");
        scope.push_back(tokens[1]);
        // Each entry is the full path: opening SignalLatch inside programmer adds
        // "programmer.SignalLatch".
        dump_.scopes.push_back(Joined(scope, "."));
      } else if (keyword == "$upscope") {
        if (scope.empty()) return Fail(error, "$upscope outside a scope");
        scope.pop_back();
      } else if (keyword == "$var") {
        if (!Variable(tokens, scope, error)) return false;
      } else if (keyword == "$enddefinitions") {
        if (!scope.empty()) return Fail(error, "a scope left open");
        return true;
      } else if (keyword != "$version" && keyword != "$comment" && keyword != "$date") {
        return Fail(error, "unknown header keyword " + keyword);
      }
    }
    return Fail(error, "no $enddefinitions");
  }

  bool Variable(const std::vector<std::string>& tokens, std::vector<std::string> scope,
                std::string& error) {
    if (tokens.size() != 4 && tokens.size() != 5) return Fail(error, "a $var of wrong form");
    VcdVariable variable{tokens[0], std::stoi(tokens[1]), tokens[2], ""};
    // The scope list is a copy, so adding the name leaves Header's stack alone. A bit index may
    // stand as a fifth token: "dataLatch" and "[7]" join to "dataLatch[7]", the form BusWire
    // gives.
    scope.push_back(tokens[3] + (tokens.size() == 5 ? tokens[4] : ""));
    variable.name = Joined(scope, ".");
    // One identifier stands for one variable here, which lets ValuesAt look values up by
    // identifier.
    if (!ids_.insert(variable.id).second) return Fail(error, "identifier used twice");
    dump_.variables.push_back(variable);
    return true;
  }

  bool Body(std::string& error) {
    std::string token;
    std::vector<std::string> tokens;
    bool timed = false;
    while (in_ >> token) {
      if (token[0] == '#') {
        const uint64_t time = std::stoull(token.substr(1));
        // An equal time is refused too. The timed flag lets the first time be 0, which is also
        // what time_ starts as.
        if (timed && time <= time_) return Fail(error, "time " + token + " does not grow");
        time_ = time;
        timed = true;
        dump_.times.push_back(time);
      } else if (token == "$comment") {
        if (!SectionTokens(in_, tokens)) return Fail(error, "$comment without $end");
      } else if (token == "$dumpvars" || token == "$end") {
        continue;
      } else if (!timed) {
        return Fail(error, "a value before the first time");
      } else if (!Change(token, error)) {
        return false;
      }
    }
    return true;
  }

  bool Change(const std::string& token, std::string& error) {
    VcdChange change{time_, "", ""};
    // A vector's identifier is a token of its own, as in "b101 %", while a single bit has it
    // attached, as in "1%".
    if (token[0] == 'b' || token[0] == 'B') {
      change.value = token.substr(1);
      if (!(in_ >> change.id)) return Fail(error, "a vector without identifier");
    } else if (std::string("01xXzZ").find(token[0]) != std::string::npos && token.size() > 1) {
      change.value = token.substr(0, 1);
      change.id = token.substr(1);
    } else {
      return Fail(error, "unreadable value change " + token);
    }
    if (ids_.count(change.id) == 0) return Fail(error, "undeclared identifier " + change.id);
    dump_.changes.push_back(change);
    return true;
  }

  bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
  }

  std::istringstream in_;
  VcdDump& dump_;
  std::set<std::string> ids_;
  uint64_t time_ = 0;
};

}  // namespace

// The pointer leads into variables, so it holds only until that vector is changed or destroyed.
const VcdVariable* VcdDump::Find(const std::string& name) const {
  for (const VcdVariable& variable : variables) {
    if (variable.name == name) return &variable;
  }
  return nullptr;
}

std::map<std::string, std::string> VcdDump::ValuesAt(uint64_t time) const {
  std::map<std::string, std::string> byId;
  for (const VcdChange& change : changes) {
    // Stopping here relies on the changes being in time order. Those at exactly the asked time
    // still count, and the last one for an identifier wins.
    if (change.time > time) break;
    byId[change.id] = change.value;
  }
  std::map<std::string, std::string> byName;
  for (const VcdVariable& variable : variables) {
    // An event marks a moment and has no level to hold.
    if (variable.type == "event") continue;
    auto found = byId.find(variable.id);
    // "?" means no value written yet, as distinct from a written "x".
    byName[variable.name] = found == byId.end() ? "?" : found->second;
  }
  return byName;
}

// Results are appended to dump without clearing it, so pass an empty one. On success error is left
// as it was.
bool ReadVcd(const std::string& text, VcdDump& dump, std::string& error) {
  return Reader(text, dump).Read(error);
}
