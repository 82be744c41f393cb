// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/computer_clock.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace tempovik {

// Splits one sample of the system clock into local calendar fields and epoch milliseconds, so both
// describe the same instant even when a second or midnight passes meanwhile.
ComputerTime ReadComputerClock() {
  const QDateTime now = QDateTime::currentDateTime();
  // The local fields drop the fraction that `utc_ms` keeps: at 12:00:00.750 `second` is 0 and
  // `utc_ms` ends in 750.
  return ComputerTime{.local = LocalDateTime{.year = now.date().year(),
                                             .month = now.date().month(),
                                             .day = now.date().day(),
                                             .hour = now.time().hour(),
                                             .minute = now.time().minute(),
                                             .second = now.time().second()},
                      .utc_ms = now.toMSecsSinceEpoch()};
}

}  // namespace tempovik
