// Where a save lands and how it may write there. A name is followed through its
// symbolic links to its final target; what that target is (a regular file, nothing, or
// anything else), and the rights the process has over it and its directory, decide
// whether the save may go ahead, and whether the old file can be replaced whole by a
// new one that keeps everything it had, or must be rewritten in place.
//
// Links are followed as the kernel's protected_symlinks rule allows: a link in a
// sticky, world-writable directory only when the process owns the link or the link's
// owner owns the directory.
#pragma once

#include <sys/stat.h>

#include <string>

enum class SaveWay {
  Refuse,   // not a regular file or nothing, or not writable: change nothing
  Create,   // nothing there yet; the directory takes a new file
  Replace,  // a regular file that a new one may replace whole, if it takes its identity
  InPlace,  // a regular file that only rewriting in place keeps whole
};

struct SaveTarget {
  SaveWay way = SaveWay::Refuse;
  std::string path;       // the final target, links followed
  std::string directory;  // the directory holding it
  struct stat info {};    // the old file, for Replace and InPlace
};

// Finds the final target of path and the way to save into it.
SaveTarget FindSaveTarget(const std::string& path);
