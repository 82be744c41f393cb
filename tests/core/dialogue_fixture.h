#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue.h"
#include "tests/support/recording_fakes.h"

namespace tempovik::testing {

// A dialogue wired to recording fakes, with the clock fixed at `now`.
class DialogueTest : public ::testing::Test {
 protected:
  void Receive(std::string_view chunk) {
    dialogue.Comm1Rx(chunk.data(), static_cast<std::int32_t>(chunk.size()));
  }

  // Runs a read-out up to the record replies: Read/Start, serial number and clock.
  void StartReadoutUpToRecords() {
    dialogue.Getdata();
    Receive("417\r\n");
    Receive("09:41 15/06/04\r\n");
  }

  // The log since the last call, then forgets it.
  Log TakeLog() {
    Log taken;
    taken.swap(log);
    return taken;
  }

  std::vector<std::string> TakeSent() {
    std::vector<std::string> taken;
    taken.swap(line.sent);
    return taken;
  }

  Log log;
  RecordingLine line{log};
  RecordingWindow window{log};
  LocalDateTime now{2026, 12, 14, 9, 5};
  Dialogue dialogue{window, line, [this] { return now; }};
};

}  // namespace tempovik::testing
