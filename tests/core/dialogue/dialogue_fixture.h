// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue/dialogue.h"
#include "tests/support/recording_fakes.h"

namespace tempovik::testing {

// A dialogue on recording fakes, with the clock fixed at `now`: what it sends, what it tells
// and what it asks land in one log. The dialogue's values are reached the way the program
// reaches them: by commands and replies.
class DialogueTest : public ::testing::Test {
 protected:
  DialogueTest() { dialogue.Listen(listener); }

  void Receive(std::string_view chunk) {
    dialogue.Comm1Rx(chunk.data(), static_cast<std::int32_t>(chunk.size()));
  }

  // Runs a read-out up to the record replies: Read/Start, serial number and clock.
  void StartReadoutUpToRecords() {
    dialogue.Getdata();
    Receive("417\r\n");
    Receive("09:41 15/06/04\r\n");
  }

  // The version reply of a logger whose version word is `version`; the dialogue then waits
  // for the sets and stations.
  void ReadVersion(std::string_view version) {
    dialogue.PromptVersion();
    Receive(std::string(version) + " 682\r\n");
  }

  // A logger of firmware `level` that reports `sets_and_stations` ("a3:25", or the station
  // count alone from older loggers).
  void ReadConfiguration(int level, std::string_view sets_and_stations) {
    ReadVersion(std::to_string(level) + ":00");
    Receive(std::string(sets_and_stations) + "\r\n");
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

  void ForgetLogAndSends() {
    TakeLog();
    TakeSent();
  }

  Log log;
  RecordingLine line{log};
  RecordingListener listener{log};
  RecordingQuestions questions{log};
  ComputerTime now{.local = {2026, 12, 14, 9, 5, 30}, .utc_ms = 1'797'238'730'000};
  Dialogue::ClockReading clock = [this] { return now; };
  Dialogue dialogue{line, questions, clock};
};

}  // namespace tempovik::testing
