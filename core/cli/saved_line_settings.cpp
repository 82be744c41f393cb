// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/saved_line_settings.h"

namespace tempovik {

// Carries the saved settings over to the line settings: without a saved port COM2 stays, and
// without a saved One two stop bits stay.
SavedLineSettings ReadSavedLineSettings(SettingsFile& settings) {
  const SavedSettings saved = ReadSavedSettings(settings);
  SavedLineSettings line;
  if (saved.port) line.port = *saved.port;
  line.devices = saved.port_devices;
  if (saved.stop_bits == StopBitsSetting::One) line.stop_bits = TComPortStopBits::sb1BITS;
  line.date_order = saved.date_mode;
  return line;
}

}  // namespace tempovik
