// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dialogue/date_time.h"

namespace tempovik {

// One reading of the computer's clock, local and UTC.
ComputerTime ReadComputerClock();

}  // namespace tempovik
