// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_time.h"

namespace tempovik {

// One reading of the computer's clock, local and UTC.
ComputerTime ReadComputerClock();

}  // namespace tempovik
