// Telling whether two settings name the same file, by stat or, for files not yet made,
// by their resolved paths.
#include "linux/distinct_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

// The path made absolute with its existing part resolved; the path itself on failure.
std::filesystem::path Resolved(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  const bool firstExists = stat(a.c_str(), &first) == 0;
  const bool secondExists = stat(b.c_str(), &second) == 0;
  if (firstExists && secondExists) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  if (firstExists || secondExists) return false;
  return Resolved(a) == Resolved(b);
}

std::string SameFileClash(const std::vector<NamedFile>& files) {
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      if (!SameFile(files[i].path, files[j].path)) continue;
      return files[i].setting + " (" + files[i].path + ") and " + files[j].setting + " (" +
             files[j].path + ") name the same file";
    }
  }
  return {};
}
