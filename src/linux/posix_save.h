// The two ways a save writes a file on Linux, behind OutputFile:
//
// - Atomic: a temporary in the target's own directory that takes the old file's owner,
//   group, mode and extended attributes (ACLs included), is written, fsynced and
//   renamed over the target, and the directory fsynced. Until the rename the old file
//   is untouched; a temporary not committed is removed.
// - In place, where a new file could not keep the old one's identity (other hard
//   links, an owner or attributes the process cannot give, a directory it cannot
//   write or a sticky one that forbids the rename): the old bytes are read first (at
//   most 64 MiB), the file is rewritten from its start without truncating, cut to the
//   new length and fsynced. A write that fails puts the old bytes back.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file_system.h"
#include "linux/save_target.h"

// The largest old file an in-place save keeps a copy of.
constexpr int64_t kMaxInPlaceBytes = 64 * 1024 * 1024;

// Opens the save of target, atomic where it keeps the old file's identity and in place
// otherwise; nullptr when neither can go ahead without harm.
std::unique_ptr<OutputFile> OpenSave(const SaveTarget& target);
