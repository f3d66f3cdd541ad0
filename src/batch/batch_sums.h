// sums FILE: the three checksums people compare a ROM against, of FILE's bytes as they
// are and of the range as a device command takes it (lane, placement, FF padding).
#pragma once

#include <string>

#include "batch/batch_image.h"
#include "buffer/checksums.h"
#include "core/program_state.h"

// "crc=xxxx\tcrc32=xxxxxxxx\tsum16=xxxx": the sums as the run's lines write them.
std::string SumsFields(const ImageSums& sums);

// Two lines: "file\tbytes=N\t" and "range SSSSSS-EEEEEE[ lane K/N]\tbytes=N\t", each
// followed by its sums; the range's sums are of the image buffer as loaded.
std::string SumsLines(const ProgramState& s, const BatchOptions& options,
                      const BatchImage& image);
