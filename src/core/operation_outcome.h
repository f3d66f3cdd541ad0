// What the last device operation or data file routine did, as a value a caller decides
// on: what happened, where it ended, and the bytes it lists. A plain record that
// grows with the figures later routines report; its texts are the routines' own
// messages in lastMessage, never stored here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bounded_list.h"

// What happened. Switches on it have no default, so a new kind is a compiler warning
// wherever it must be handled.
enum class OutcomeKind {
  None,               // nothing has ended yet since the record was cleared
  Done,               // ran to its end and all was well
  Declined,           // the operator (or a script) answered no to its question
  NotBlank,           // a byte of the blank check was not 0xFF
  Differs,            // a byte of the verify or compare differed from the buffer
  ByteFailedStopped,  // a byte would not program and the operator stopped
  BytesPassedOver,    // ran to its end, passing over bytes that would not program
  Stopped,            // stopped between bytes by Esc or a request to end the program
  NoDeviceType,       // no device type selected
  PortNotAvailable,   // no parallel port answers at portBase
  PortFailed,         // an access to the port failed; the operation ended at once
  RangeExceedsBuffer, // the address range does not fit the memory image
  NeedsErasing,       // a byte of the device needs a 0 turned to 1 to take the buffer
  NoFileOrDevice,     // no data file name or no device type for a file routine
  NotEnoughSpace,     // too little room on the drive
  FileNotFound,       // the data file to load does not exist
  FileOpenFailed,     // the data file could not be opened or created
  FileReadFailed,     // reading the data file failed
  FileBadRecords,     // a HEX or S-record file holds a record that cannot be taken
  FileWriteFailed,    // writing the data file failed; the old file is kept
  FileDamaged,        // writing failed and the old file could not be kept either
  PassesDiffer,       // reads of the range, repeated, did not all give the same bytes
};

// One byte that did not read back as wanted.
struct FailedByte {
  int32_t address = 0;
  uint8_t wanted = 0;
  uint8_t read = 0;
};

// The bytes an outcome lists.
using ByteList = BoundedList<FailedByte>;

// How many failed bytes an outcome keeps unless the operation makes its own list.
constexpr size_t kOutcomeFailedBytes = 16;

// Which bytes an outcome's list holds: the bytes that failed (the blank check's,
// verify's or compare's first, those that would not program), or the bytes a comparing
// walk lists, every differing byte or only those that need an erase, or the bytes that
// repeated reads gave differently (wanted: the first read, read: the other).
enum class ListedBytes { Failed, Differing, NeedingErase, DifferingBetweenPasses };

// The figures of a walk that compares every byte of the range with the buffer and goes
// on past the differences. A bit the device holds at 1 where the buffer wants 0 can be
// programmed; one it holds at 0 where the buffer wants 1 only an erase restores.
struct ComparisonCounts {
  int32_t bytesDiffering = 0;
  int32_t bitsToProgram = 0;      // 1 on the device where 0 was wanted
  int32_t bitsToErase = 0;        // 0 on the device where 1 was wanted
  int32_t bytesNeedingErase = 0;  // bytes with at least one bit to erase
  int32_t firstDifference = -1;   // the address of the first differing byte; -1: none
  int32_t firstNeedingErase = -1; // the address of the first byte to erase; -1: none
};

struct OperationOutcome {
  OutcomeKind what = OutcomeKind::None;
  int32_t address = 0;          // the address it ended at (lastAddress)
  int32_t bytesPassedOver = 0;  // failed bytes that programming went on past
  // The bytes it lists, in address order, as listedBytes says: as many as the list
  // keeps, however many more there were.
  ByteList listed{kOutcomeFailedBytes};
  ListedBytes listedBytes = ListedBytes::Failed;
  // A data file load: the first image address past endAddress - startAddress that a
  // HEX or S-record file gave a byte, data the range leaves out; none for a raw file.
  std::optional<int32_t> dataBeyondRange;
  ComparisonCounts comparison;  // set by the walks that compare without stopping
};

// A fresh outcome: what happened, at address, no byte failed.
inline OperationOutcome OutcomeOf(OutcomeKind what, int32_t address) {
  OperationOutcome outcome;
  outcome.what = what;
  outcome.address = address;
  return outcome;
}

// Adds a failed byte to the list while it has room.
inline void NoteFailedByte(OperationOutcome& outcome, FailedByte byte) { outcome.listed.Note(byte); }
