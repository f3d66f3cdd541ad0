// Where a device operation stands, for the services that behave differently while one
// runs: the clock (no drawing from inside its waits, real-time scheduling) and the
// trace (no file writes while a byte is being programmed).
#pragma once

enum class OperationPoint {
  Start,         // the programmer is about to be set up for an operation
  BetweenBytes,  // one byte is done and the next has not begun: nothing is timed here
  End,           // the operation has put the programmer back and is reporting
};
