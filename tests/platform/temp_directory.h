// A fresh directory under /tmp for one test, removed with everything in it afterwards,
// and small helpers to lay out and inspect files in it.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

class TempDirectory {
 public:
  TempDirectory() {
    char pattern[] = "/tmp/velkor-test-XXXXXX";
    char* made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& relative) const { return path_ + "/" + relative; }

  void WriteFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(PathOf(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(PathOf(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(PathOf(relative));
  }
  void MakeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(PathOf(relative));
  }
  // Names of the entries directly in the directory (or in a subdirectory of it).
  std::set<std::string> Names(const std::string& relative = "") const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(relative.empty() ? path_
                                                                              : PathOf(relative)))
      names.insert(e.path().filename().string());
    return names;
  }
  // Sets the last change of an entry to a local date and time.
  void SetLocalTime(const std::string& relative, int year, int month, int day, int hour,
                    int minute, int second) const {
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    utimbuf times{when, when};
    utime(PathOf(relative).c_str(), &times);
  }

 private:
  std::string path_;
};
