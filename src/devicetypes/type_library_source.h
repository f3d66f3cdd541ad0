// Which file the type library is read from at start-up: the file VELKOR_TYPEFILE names,
// else TYPEFILE.VLK in the current directory, else (for a program that falls back to
// it) the standard library installed with the program. Decided once, before the
// terminal or the port is touched; reads nothing but the names' kinds and, for a named
// file, whether it opens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

enum class TypeLibraryOrigin { Here, Named, Installed, Nowhere };

struct TypeLibrarySource {
  TypeLibraryOrigin origin = TypeLibraryOrigin::Here;
  // The name LoadTypeLibrary reads: empty for TYPEFILE.VLK in the current directory.
  std::string file;
  // A bad VELKOR_TYPEFILE, as one line: "VELKOR_TYPEFILE: FILE: reason".
  std::string error;
  // With no library anywhere: the files looked for, in the order they were.
  std::vector<std::string> lookedFor;
};

// setting is VELKOR_TYPEFILE's value (nothing when unset or empty); installedFile is
// the installed standard library when the program falls back to it, else nothing.
TypeLibrarySource FindTypeLibrary(FileSystem& files, const std::optional<std::string>& setting,
                                  const std::optional<std::string>& installedFile);

// The line for a run that needs a type library when there is none anywhere, naming
// the files looked for.
std::string NoTypeLibraryText(const TypeLibrarySource& source);
