// Finding the type library: a file named by the setting must be there and readable,
// since the operator asked for it by name; the current directory's TYPEFILE.VLK (in
// any case) comes next; the installed standard library only when neither is there.
#include "devicetypes/type_library_source.h"

#include "devicetypes/type_library.h"

namespace {

// Why a named library cannot be read, or nothing when it can.
std::optional<std::string> Unreadable(FileSystem& files, const std::string& name) {
  switch (files.Kind(name)) {
    case EntryKind::Missing:
      return "no such file";
    case EntryKind::Directory:
    case EntryKind::Other:
      return "not a regular file";
    case EntryKind::File:
      break;
  }
  if (!files.OpenForReading(name)) return "cannot be read";
  return std::nullopt;
}

}  // namespace

TypeLibrarySource FindTypeLibrary(FileSystem& files, const std::optional<std::string>& setting,
                                  const std::optional<std::string>& installedFile) {
  TypeLibrarySource source;
  if (setting) {
    source.origin = TypeLibraryOrigin::Named;
    source.file = *setting;
    if (std::optional<std::string> why = Unreadable(files, *setting)) {
      source.error = "VELKOR_TYPEFILE: " + *setting + ": " + *why;
    }
    return source;
  }
  if (files.Kind(kTypeFileName) == EntryKind::File || !installedFile) return source;
  if (files.Kind(*installedFile) == EntryKind::File) {
    source.origin = TypeLibraryOrigin::Installed;
    source.file = *installedFile;
    return source;
  }
  source.origin = TypeLibraryOrigin::Nowhere;
  source.lookedFor = {files.CurrentDirectory() + "/" + kTypeFileName, *installedFile};
  return source;
}

std::string NoTypeLibraryText(const TypeLibrarySource& source) {
  std::string text = "no type library: looked for";
  for (size_t k = 0; k < source.lookedFor.size(); ++k) {
    text += (k == 0 ? " " : " and ") + source.lookedFor[k];
  }
  return text;
}
