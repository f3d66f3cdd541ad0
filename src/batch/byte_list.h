// The one printer of the lists velkor-batch writes on standard error: one entry a line,
// each as its EntryLine gives it. A byte is "address wanted read", six, two and two
// lower-case hexadecimal digits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "core/bounded_list.h"
#include "core/operation_outcome.h"

// The line of one byte, ended by '\n'.
std::string EntryLine(const FailedByte& byte);

// The line that ends a list cut at its limit: "... and N more", with the remedy that
// lists the rest in parentheses when there is one.
inline std::string CutListLine(int64_t more, std::string_view remedy = {}) {
  if (more <= 0) return {};
  std::string line = "... and " + std::to_string(more) + " more";
  if (!remedy.empty()) line += " (" + std::string(remedy) + ")";
  return line + "\n";
}

// The lines of the first count entries of list (fewer when it keeps fewer), by
// EntryLine.
template <typename Entry>
std::string ListLines(const BoundedList<Entry>& list,
                      size_t count = std::numeric_limits<size_t>::max()) {
  std::string lines;
  const size_t shown = std::min(count, list.size());
  for (size_t i = 0; i < shown; ++i) lines += EntryLine(list[i]);
  return lines;
}
