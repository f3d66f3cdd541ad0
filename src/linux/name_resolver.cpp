// The name resolver: program names to Linux paths, matching each component without
// regard to case when its exact spelling does not exist.
#include "linux/name_resolver.h"
#include "platform/letter_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

namespace {


// The components of a name, split at either separator, empty ones dropped.
std::vector<std::string> Components(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string Join(const std::string& directory, const std::string& component) {
  if (directory.empty()) return component;
  if (directory.back() == '/') return directory + component;
  return directory + "/" + component;
}

bool EntryExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The entry of directory that equals component without regard to case, the first in
// byte order when there are several; nothing when there is none.
std::optional<std::string> CaseOnlyMatch(const std::string& directory,
                                         const std::string& component) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (!SameIgnoringCase(candidate, component)) continue;
    if (!best || candidate < *best) best = std::string(candidate);
  }
  closedir(dir);
  return best;
}

}  // namespace

std::string ResolveName(std::string_view base, std::string_view name) {
  if (name.empty()) return std::string();
  const bool absolute = name.front() == '\\' || name.front() == '/';
  std::string path = absolute ? "/" : std::string(base);
  bool found = true;  // false once a component matched nothing
  for (const std::string& component : Components(name)) {
    std::string exact = Join(path, component);
    if (!found || component == "." || component == ".." || EntryExists(exact)) {
      path = std::move(exact);
      continue;
    }
    std::optional<std::string> match = CaseOnlyMatch(path, component);
    found = match.has_value();
    path = Join(path, match ? *match : component);
  }
  return path;
}
