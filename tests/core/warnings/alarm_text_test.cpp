// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/warnings/alarm_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tempovik {
namespace {

// Each text is parsed, and a row that expects an id also writes that id back, so parser and writer
// must agree on one spelling. A row with nullopt stops after the refusal.
TEST(AlarmTextTest, AnAlarmsIdReadsBackAsWrittenAndNothingElseReadsAsOne) {
  struct Case {
    std::string text;
    std::optional<AlarmId> id;
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so an id must stay an integer
  // throughout. 0.1 and 1.0 are refused because both parts count from 1.
  const Case cases[] = {
      {"12.2", AlarmId{12, 2}},
      {"9007199254740993.1", AlarmId{9007199254740993, 1}},
      {"12", std::nullopt},
      {"12.", std::nullopt},
      {".2", std::nullopt},
      {"0.1", std::nullopt},
      {"1.0", std::nullopt},
      {"-1.2", std::nullopt},
      {"1.-2", std::nullopt},
      {"+1.2", std::nullopt},
      {"1.2.3", std::nullopt},
      {" 1.2", std::nullopt},
      {"1.2 ", std::nullopt},
      {"1,2", std::nullopt},
      {"1.99999999999", std::nullopt},  // beyond a position's range
      {"99999999999999999999.1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseAlarmId(c.text), c.id);
    if (c.id) {
      EXPECT_EQ(AlarmIdText(*c.id), c.text);
    }
  }
}

TEST(AlarmTextTest, ACommentOfBlanksIsRefusedAndAnyWordIsEnough) {
  for (const char* blank : {"", " ", "\t\r\n\f\v "}) {
    EXPECT_TRUE(AcknowledgementCommentRefusal(blank)) << '"' << blank << '"';
  }
  // The last comment is a lone degree sign in UTF-8: bytes beyond ASCII count as a word, not as
  // blanks.
  for (const char* comment : {"ok", " \tchecked ", "\xc2\xb0"}) {
    EXPECT_FALSE(AcknowledgementCommentRefusal(comment)) << comment;
  }
}

}  // namespace
}  // namespace tempovik
