// FileExists: asks the file system what kind of entry a name stands for. The name is
// resolved there, relative to the current directory, so no second try with the
// directory's full name in front is needed.
#include "core/file_exists.h"

bool FileExists(Context& ctx, const std::string& name) {
  return !name.empty() && ctx.files.Kind(name) == EntryKind::File;
}
