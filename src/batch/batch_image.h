// FILE of a velkor-batch run as the run holds it: its bytes as they were read (from
// the file system, or standard input for "-"), the bus image they stand for, and the
// chip's bytes the range takes from it; and for read, the bytes to write. The chip
// bytes go into the image buffer at index 0 for the range's start, as a load puts
// them; velkor's own load and save are not used, so the interactive program keeps its
// placement.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "batch/batch_options.h"
#include "batch/bus_image.h"
#include "buffer/checksums.h"
#include "core/context.h"
#include "files/data_file_format.h"

// Standard input read to its end; nothing when it cannot be read.
using StandardInput = std::function<std::optional<std::string>()>;

struct BatchImage {
  DataFileFormat form = DataFileFormat::Raw;  // the form FILE is taken in
  std::string content;    // a raw FILE's first bytes, as many as the run can use
  int64_t fileBytes = 0;  // the bytes FILE holds
  ImageSums fileSums;     // of all of FILE's bytes as they are (for sums only)
  BusImage bus;           // the bus image FILE stands for
  uint64_t base = 0;      // the window base taken off a record file's addresses
};

// Reads FILE into image in the form it is taken in, checked against what FILE begins
// with: a raw FILE's bytes as far as the range takes them (all of an existing FILE that
// read keeps lanes of), a record FILE's records; its size, and for sums its sums whole.
// Only what is kept is read of a regular raw FILE, so its size may be any. False with
// error (the load's texts).
bool ReadBatchImage(Context& ctx, const BatchOptions& options, const StandardInput& input,
                    BatchImage& image, std::string& error);

// The placement the options and the range make.
Placement PlacementOf(const ProgramState& s, const BatchOptions& options);

// False with error when --repeat cannot fill the range with whole copies of the image;
// true without --repeat.
bool RepeatFitsRange(const ProgramState& s, const BatchOptions& options,
                     const BatchImage& image, std::string& error);

// Puts the chip's bytes into the image buffer, the rest FF, and ends as a load does:
// lastMessage, and the outcome with the first chip address outside the range at which
// a record file gives the chip's lane a byte.
void LoadChipBytes(Context& ctx, const BatchOptions& options, const BatchImage& image);

// The bytes read writes: the chip's bytes of the range in their lane of image's bus
// image (the FILE kept, or a new one), raw or as records at their addresses.
std::string SavedBytes(const ProgramState& s, const BatchOptions& options, BatchImage& image);
