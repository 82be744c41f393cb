// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "core/cli/watch_settings.h"
#include "qt/ini_settings_file.h"

namespace tempovik {

// Set in the environment of a read-out that watch tries again when the logger does not
// answer: that try's silence is archived, and said (journal, desktop, hook) by the last try only.
inline constexpr char kRetriedVariable[] = "TEMPOVIK_READOUT_RETRIED";

// What `tempovik-cli watch` is asked on its command line, beside the settings.
struct WatchRequest {
  std::vector<std::string> devices;  // --device, besides the settings' devices
  // The folder that stands for /dev/serial/by-id: --by-id-folder, else the environment's
  // TEMPOVIK_BY_ID_FOLDER, else /dev/serial/by-id.
  std::string by_id_folder;
  // Options handed on to each read-out as they were given: --fast, --stop-bits, --timeout ...
  QStringList read_options;
  // False with --no-archive: no read-out is archived, and no calibration looked at.
  bool archive = true;
  bool quiet = false;
};

// Waits for the watched serial devices to appear in the by-id folder (inotify: no polling)
// and reads each logger out as `tempovik-cli read` does, in a process of its own, so that
// two adapters are read at once and each read-out archives, warns and writes its file on
// its own. A logger that does not answer yet is tried again every few seconds for a while;
// a device that vanishes mid read-out has that read-out ended, keeping what was read.
// SIGTERM and SIGINT end the running read-outs cleanly and then the program; SIGHUP reads
// the settings anew. Never writes the settings. Calibrations falling due are said to the
// notifier at the start, and after each read-out for the loggers it read, each logger and
// threshold once a run. Returns the exit status.
int RunWatch(const WatchRequest& request, IniSettingsFile& settings);

}  // namespace tempovik
