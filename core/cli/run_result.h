// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "core/ports/port_driver.h"

namespace tempovik {

// How a run of the command-line program ended. Each end has its own exit status, after
// the convention of sysexits.h; the manual page lists them.
enum class RunEnd {
  Done,      // 0
  Declined,  // 1: the question on the terminal was answered "no"; nothing sent
  // 2: --check-limits found a rule of alarm level broken; the run itself was done
  LimitsAlarm,
  // 5: clear-memory did not clear: the read-out before it did not reach the logger's end of
  // records, or not every record of it reached the archive
  ClearRefused,
  UsageError,  // EX_USAGE (64): the command line asks for something it cannot do
  // EX_DATAERR (65): ports --udev-rule's device is no USB adapter, or its serial number
  // cannot tell it from others of its kind
  AdapterNotIdentifiable,
  // EX_DATAERR (65): archive verify FILE: the archive records no export with the file's bytes
  NotAnExport,
  // EX_DATAERR (65): archive acknowledge: the alarm is unknown, or acknowledged already
  AlarmNotAcknowledged,
  NoSuchDevice,       // EX_NOINPUT (66): the port's device does not exist
  ArchiveUnreadable,  // EX_NOINPUT (66): the archive to list or export cannot be read
  LoggerSilent,       // EX_UNAVAILABLE (69): nothing came from the logger for --timeout
  PortFailed,         // EX_OSERR (71): the port could not be opened for another reason
  OutputFailed,       // EX_CANTCREAT (73): the output file could not be created or written
  ArchiveFailed,      // EX_CANTCREAT (73): the read-out went to the output but not the archive
  ConnectionLost,     // EX_IOERR (74): the device failed during the exchange
  PortBusy,           // EX_TEMPFAIL (75): another program has the port open
  PermissionDenied,   // EX_NOPERM (77): the user may not open the device
  NoLimitsSet,        // EX_CONFIG (78): --check-limits, and a logger has no limits to check
  Interrupted,        // 128 + the signal's number (130 for Ctrl-C, 143 for SIGTERM)
  // 3: archive verify found a read-out whose content changed, or a break in the chain
  ArchiveAltered,
  // 4: archive verify found everything sealed intact, but read-outs never sealed
  ArchiveUnsealed,
};

struct RunResult {
  RunEnd end = RunEnd::Done;
  int signal_number = 0;     // the signal that interrupted the run
  std::int32_t records = 0;  // record lines read and written
};

int ExitCode(const RunResult& result);

// The end for a port that did not open.
RunEnd PortOpenFailureEnd(PortOpenError kind);

// Whether the output keeps what the run wrote: every run that finished, and any run that
// read at least one record, keeps its records. A failed run with nothing read leaves an
// existing output file as it was.
bool KeepsOutput(const RunResult& result);

}  // namespace tempovik
