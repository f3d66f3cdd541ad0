// The files a run writes or reads, named by different settings, must be different files:
// a trace written into the chip file, or a data file read from the trace, would corrupt
// one with the other. Checked at start-up, before any of them is opened.
#pragma once

#include <string>
#include <vector>

// A file as one setting names it: the setting's name for the message ("VELKOR_TRACE",
// "FILE") and the path it gives.
struct NamedFile {
  std::string setting;
  std::string path;
};

// Whether two paths name one file: the same device and inode when both exist, the same
// path (made absolute, links and dots resolved as far as it exists) when neither does.
bool SameFile(const std::string& a, const std::string& b);

// Empty when no two of files name the same file; else one line naming the first two
// that do: "VELKOR_TRACE (trace.log) and VELKOR_SIM_CHIP (./trace.log) name the same file".
std::string SameFileClash(const std::vector<NamedFile>& files);
