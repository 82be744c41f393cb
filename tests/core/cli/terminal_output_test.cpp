// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/terminal_output.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cli/readout_listing.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/text_sinks.h"

namespace tempovik {
namespace {

// A serial number with ESC, TAB, CR and CSI (0x9B) in it.
constexpr char kHostileSerial[] = "41\x1b[2J\t7\r\x9b";

// A TAB or CR inside the serial number is escaped for both outputs, since a raw one would add a
// column or break the line. ESC and 0x9B are escaped only for a terminal; a file or pipe gets them
// as they came. An empty field still keeps its column, hence the two TABs before "complete".
TEST(ReadoutListingTest, AFieldNeverAddsAColumnAndStaysInertOnATerminal) {
  ReadoutSummary readout;
  readout.id = 12;
  readout.serial_number = kHostileSerial;
  readout.started.local = {2026, 5, 4, 10, 30, 7};
  readout.records = 3;
  readout.new_records = 2;
  readout.state = ReadoutState::Complete;
  const struct {
    ListingOutput output;
    const char* serial_shown;
  } cases[] = {
      {ListingOutput::FileOrPipe, "41\x1b[2J\\t7\\r\x9b"},
      {ListingOutput::Terminal, "41\\x1b[2J\\t7\\r\\x9b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial_shown);
    EXPECT_EQ(ReadoutListLine(readout, c.output),
              std::string("12\t") + c.serial_shown + "\t2026-05-04T10:30:07\t3\t2\t\tcomplete");
  }
}

TEST(TerminalOutputTest, RecordLinesKeepTheirTabsAndLoseTheirControls) {
  testing::Log log;
  testing::RecordingSink terminal(log);
  TerminalRecordSink lines(terminal);
  // The ESC ] 0 sequence would set a terminal's window title. Its ESC and BEL become codes, while
  // the TABs stay because they separate the columns of a record.
  EXPECT_TRUE(lines.WriteLine("14:05\t21/03/2004\t21.5\t\x1b]0;owned\a\x9b"));
  EXPECT_EQ(terminal.lines,
            std::vector<std::string>{"14:05\t21/03/2004\t21.5\t\\x1b]0;owned\\x07\\x9b"});
  EXPECT_EQ(lines.Name(), "records.txt");
}

TEST(TerminalOutputTest, CsvRowsKeepTheirEndsAndLoseTheirControls) {
  testing::StringSink terminal;
  TerminalCsvSink csv(terminal);
  // The CR LF pairs end rows and must stay. Inside the quoted field a CR without LF is escaped,
  // and so is a TAB, which separates nothing in CSV.
  EXPECT_TRUE(csv.Write("Serial number,Unit\r\n\"41\x1b[2J\t7\r\xc2\x9b\",C\r\n"));
  EXPECT_EQ(terminal.text, "Serial number,Unit\r\n\"41\\x1b[2J\\t7\\r\\x9b\",C\r\n");
}

}  // namespace
}  // namespace tempovik
