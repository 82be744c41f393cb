// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace tempovik {

// What archiving has to tell the operator, for the window's status line.
class ArchiveNotices {
 public:
  virtual ~ArchiveNotices() = default;

  // The archive stopped taking this read-out's records; said once per read-out.
  virtual void ArchivingFailed(std::string_view message) = 0;
  // After a read-out whose logger's clock is two minutes or more off the computer's.
  virtual void LoggerClockOff(std::string_view message) = 0;
};

}  // namespace tempovik
