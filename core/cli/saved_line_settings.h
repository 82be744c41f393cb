// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dialogue/record_reply.h"
#include "core/ports/port_driver.h"
#include "core/ports/settings_file.h"
#include "core/startup/settings_schema.h"

namespace tempovik {

// The line settings the window keeps in the settings file between runs: the chosen port
// and the four devices behind COM1 to COM4, the stop bits and the date order. Values read
// as the window's start-up reads them: exact texts, anything else gives the default.
struct SavedLineSettings {
  TComPortNumber port = TComPortNumber::pnCOM2;
  PortDevicePaths devices = DefaultPortDevices();
  TComPortStopBits stop_bits = TComPortStopBits::sb2BITS;
  DateOrder date_order = DateOrder::DDMM;
};

// Reads the settings; writes nothing.
SavedLineSettings ReadSavedLineSettings(SettingsFile& settings);

}  // namespace tempovik
