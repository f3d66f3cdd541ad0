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
#include "core/context.h"
#include "files/data_file_format.h"

// Standard input read to its end; nothing when it cannot be read.
using StandardInput = std::function<std::optional<std::string>()>;

struct BatchImage {
  std::string content;    // FILE's bytes as they are
  DataFileFormat form = DataFileFormat::Raw;  // the form the bytes are taken in
  BusImage bus;           // the bus image the content stands for
  uint64_t base = 0;      // the window base taken off a record file's addresses
};

// Reads FILE's bytes into image.content; false with error (the load's texts).
bool ReadBatchFile(Context& ctx, const BatchOptions& options, const StandardInput& input,
                   BatchImage& image, std::string& error);

// Takes the content in its form: the form FILE is taken in, checked against what the
// content begins with (as the file checks do), then the bus image, a record file's
// records read through; false with error.
bool TakeBatchImage(const ProgramState& s, const BatchOptions& options, BatchImage& image,
                    std::string& error);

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
