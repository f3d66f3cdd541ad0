// The program's own temporary files: `.velkor-HOST-PID-N.tmp` beside the file a save
// replaces. The name carries the host and the process, so that temporaries left behind
// by a process that died can be told from those of one still running, and removed.
#pragma once

#include <string>

// The name (without a directory) of this process's temporary number n.
std::string TemporaryName(int n);

// Removes from directory the temporaries of this host, owned by the effective user,
// whose process no longer exists. With ownAreLeftOver, those bearing this process's
// own id count as left over too (true only before this process has made any).
void SweepStaleTemporaries(const std::string& directory, bool ownAreLeftOver);
