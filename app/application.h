// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "app/program_end.h"
#include "app/window_program.h"
#include "core/archive/readout_archiver.h"
#include "core/audit/audit_recorder.h"
#include "core/warnings/readout_warning_monitor.h"
#include "core/warnings/warning_archive.h"
#include "qt/archive_opening.h"
#include "qt/comm_port_driver.h"
#include "qt/ini_settings_file.h"
#include "qt/sql_alarm_acknowledgements.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"
#include "qt/sql_history_readings.h"
#include "qt/sql_logger_registry.h"
#include "qt/warning_notifier.h"

namespace tempovik {

// Everything one run of the windowed program owns: the serial driver `Comm1`, the settings
// file, the working directory, the archive and the window with the core behind it, wired
// together. The archive is opened on a thread of its own while the window shows. Needs a
// QApplication. Members are destroyed in reverse order: the archive's opening and the
// archiving first, then the window and the core, the archive, and last the driver closes
// the port.
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Tkvtint& kvtint() { return program_.window(); }
  TCommPortDriver& Comm1() { return comm1_; }
  WindowProgram& program() { return program_; }

  // Where the read-outs are archived, as messages name it: the SQLite file's path, or e.g.
  // `PostgreSQL database "tempovik" on lab-pc port 5432`. Known also when the archive could
  // not be opened.
  const std::string& ArchiveLocation() const { return archive_location_; }
  // Why nothing is archived in this run; empty while the archive is open or being opened.
  const std::string& ArchiveProblem() const { return archive_problem_; }

  // The program's exit status once its event loop returned `loop_status`: 1 when the
  // window closed without the settings written, whose reason the operator or the log has.
  int ExitStatus(int loop_status) const;

 private:
  // Says at start-up which loggers' calibrations are due within three months or overdue.
  void WarnOfCalibrationsDue();
  // Starts opening the archive that the settings name, or notes why it cannot be.
  void OpenArchive();
  // Keeps the archive opened, or why it could not be and, for a file, a copy for browsing.
  void ArchiveOpened(const ArchiveSettings& settings, Result<std::unique_ptr<SqlArchive>> opened);
  // The archive is open or given up: the records read meanwhile go on, and the operator
  // hears when there is none.
  void ArchiveSettled();
  // The warnings of each read-out, after the archive has it: kept with it, shown, notified.
  void WatchReadouts();

  TCommPortDriver comm1_;
  IniSettingsFile settings_;
  ProcessWorkingDirectory directory_;
  // The archive outlives the window: its dialog and the read-out the closing window ends
  // both use it.
  std::unique_ptr<SqlArchive> archive_;
  // The same archive for browsing only, when it cannot be written.
  std::unique_ptr<SqlArchive> archive_for_reading_;
  // The loggers of whichever of the two is open.
  std::unique_ptr<SqlLoggerRegistry> logger_registry_;
  std::unique_ptr<SqlHistoryReadings> history_readings_;
  // The audit trail in the writable archive, for as long as it is open.
  std::unique_ptr<SqlAuditTrail> audit_trail_;
  // The alarms of whichever archive is open, on its audit trail.
  std::unique_ptr<SqlAlarmAcknowledgements> alarms_;
  std::string archive_location_;
  std::string archive_problem_;
  WindowProgram program_;
  std::unique_ptr<ReadoutArchiver> archiver_;
  std::unique_ptr<ArchivedClockReadings> clock_history_;
  std::unique_ptr<WarningArchiver> warning_archiver_;
  std::unique_ptr<WarningNotifier> notifier_;
  std::unique_ptr<ReadoutWarningMonitor> warnings_;
  std::unique_ptr<AuditRecorder> audit_recorder_;
  bool archive_connecting_ = false;
  // Made last and taken down first: its result is handed to the parts above.
  std::unique_ptr<ArchiveOpening> opening_;
  ProgramEnd program_end_;
};

}  // namespace tempovik
