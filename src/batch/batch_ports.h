// velkor-batch's two commands about the parallel port itself: ports lists what the
// machine has and which port velkor would use; porttest sees whether the port drives
// its data lines and how long its accesses take. Neither moves a clock line.
#pragma once

#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_run.h"
#include "core/context.h"
#include "ports/parport_facts.h"

// The port the options and CONFIG.VLK choose: --parport's device, else --port's base,
// else CONFIG.VLK's, else 378.
PortChoice ChosenPort(Context& ctx, const BatchOptions& options, const PpdevPaths& paths);

// ports: one line a port on standard output (device, base, base_hi, modes, drivers,
// the device file, and "used" on the one chosen), then status 0 when the chosen port
// can be used, else 2 with the cause (and its remedy) on standard error.
int PortsReport(const std::vector<ParportFacts>& ports, const PortChoice& choice,
                BatchOutput& output);
// The command, on this machine's /proc and /dev.
int ListParallelPorts(Context& ctx, const BatchOptions& options, BatchOutput& output);

// porttest: after the claim, writes 55, aa, ff and 00 to the data register and reads
// each back; then the time of a register access and what a 512 KiB read and an auto
// program of a 0.1 ms type would take. Status 0 when every byte read back, 1 when one
// did not (the port does not drive its data lines), 2 when the port cannot be used.
int TestPort(Context& ctx, const BatchOptions& options, BatchOutput& output);
