// The whole program driven by a fuzzer's key stream over the test platform and the
// simulated programmer (an in-memory 8 KiB chip), with the invariants checked after
// every key and the programmer's idle state checked when the program has ended. The
// type library's first four types are 256-byte devices, so an operation walks few
// addresses; the fifth is an 8 KiB one. A run makes at most a fixed number of port
// accesses: then the program is asked to end, and must end soon after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The first byte picks the set-up (bit 0: too little memory for the full image, bit 1:
// the monochrome parameter "M", bit 2: a CONFIG.VLK that selects type 1 and DATA.BIN,
// bit 3: a chip cell that never programs, bits 4..5: pulses a cell needs, less one,
// bits 6..7: a terminal of 80 x 25, one resized every 16 keys, a large one, one resized
// at every key); the rest are keys as FuzzKeyboard reads them. Before every key the
// console is rendered to a mirror terminal, which must then show it exactly. Returns
// the first broken invariant.
std::string FuzzProgram(const uint8_t* data, size_t size);
