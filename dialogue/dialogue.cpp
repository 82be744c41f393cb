/*
 * Builds a dialogue from its window, serial line and moved-in clock reading.
 */
#include "dialogue/dialogue.h"

#include <utility>

namespace tempovik {

Dialogue::Dialogue(WindowInterface& window, SerialLine& line, ClockReading clock)
    : window_(window), line_(line), clock_(std::move(clock)) {}

}  // namespace tempovik
