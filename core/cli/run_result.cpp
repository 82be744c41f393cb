// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/run_result.h"

#include <sysexits.h>

namespace tempovik {
namespace {

// Shells report a process ended by signal N as 128 + N; a run that stops itself cleanly
// on that signal says the same.
constexpr int kSignalExitBase = 128;
// Outside sysexits.h's range: what verify found, not a failure to run.
constexpr int kArchiveAlteredStatus = 3;
constexpr int kArchiveUnsealedStatus = 4;
// Below the range of sysexits.h, which has no status for goods found out of their limits.
constexpr int kLimitsAlarmExit = 2;
// Beside 1 for "no": nothing was cleared either, for want of a whole read-out archived.
constexpr int kClearRefusedStatus = 5;

}  // namespace

int ExitCode(const RunResult& result) {
  switch (result.end) {
    case RunEnd::Done:
      return EX_OK;
    case RunEnd::Declined:
      return 1;
    case RunEnd::LimitsAlarm:
      return kLimitsAlarmExit;
    case RunEnd::ClearRefused:
      return kClearRefusedStatus;
    case RunEnd::UsageError:
      return EX_USAGE;
    case RunEnd::AdapterNotIdentifiable:
    case RunEnd::NotAnExport:
    case RunEnd::AlarmNotAcknowledged:
      return EX_DATAERR;
    case RunEnd::NoSuchDevice:
    case RunEnd::ArchiveUnreadable:
      return EX_NOINPUT;
    case RunEnd::LoggerSilent:
      return EX_UNAVAILABLE;
    case RunEnd::PortFailed:
      return EX_OSERR;
    case RunEnd::OutputFailed:
    case RunEnd::ArchiveFailed:
      return EX_CANTCREAT;
    case RunEnd::ConnectionLost:
      return EX_IOERR;
    case RunEnd::PortBusy:
      return EX_TEMPFAIL;
    case RunEnd::PermissionDenied:
      return EX_NOPERM;
    case RunEnd::ArchiveAltered:
      return kArchiveAlteredStatus;
    case RunEnd::ArchiveUnsealed:
      return kArchiveUnsealedStatus;
    case RunEnd::NoLimitsSet:
      return EX_CONFIG;
    case RunEnd::Interrupted:
      return kSignalExitBase + result.signal_number;
  }
  return EX_SOFTWARE;
}

RunEnd PortOpenFailureEnd(PortOpenError kind) {
  switch (kind) {
    case PortOpenError::NoSuchDevice:
      return RunEnd::NoSuchDevice;
    case PortOpenError::Busy:
      return RunEnd::PortBusy;
    case PortOpenError::PermissionDenied:
      return RunEnd::PermissionDenied;
    case PortOpenError::None:
    case PortOpenError::Other:
      return RunEnd::PortFailed;
  }
  return RunEnd::PortFailed;
}

bool KeepsOutput(const RunResult& result) {
  return result.end == RunEnd::Done || result.end == RunEnd::LimitsAlarm || result.records > 0;
}

}  // namespace tempovik
