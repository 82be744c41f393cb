#pragma once

#include "core/date_time.h"

namespace tempovik {

// One reading of the computer's clock, local and UTC.
ComputerTime ReadComputerClock();

}  // namespace tempovik
