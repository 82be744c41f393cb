// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tempovik {
namespace {

// Sections of other parts of the program, as a technician writes them, that must outlive
// whatever is wrong before them.
const std::string kArchiveSection =
    "[Archive]\n"
    "; where the read-outs go\n"
    "Driver = QSQLITE\n"
    "File=\"/srv/lab data/archive.sqlite\"\n";

// A value passed to SetValue and the text expected after the equals sign. The same value must come
// back from a fresh parse unless read_back says otherwise.
struct WrittenValue {
  std::string value;
  std::string line;  // as the file holds it
  // What reads back when the file cannot hold the value as it is; else the value.
  std::optional<std::string> read_back = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failure messages then show the written line.
void PrintTo(const WrittenValue& written, std::ostream* out) { *out << written.line; }

class WrittenValueTest : public ::testing::TestWithParam<WrittenValue> {};

TEST_P(WrittenValueTest, IsWrittenAsEarlierVersionsWroteItAndReadsBack) {
  // Starting from nothing, SetValue has to create the section header as well as the key line.
  IniText text = IniText::Parse("");
  text.SetValue("Configuration", "Directory", GetParam().value);
  ASSERT_EQ(text.Bytes(), "[Configuration]\nDirectory=" + GetParam().line + "\n");

  // Parsing the bytes anew proves that the value survives in the written form, not just in the
  // memory of the first object.
  const IniText read = IniText::Parse(text.Bytes());
  EXPECT_TRUE(read.ReadWhole()) << read.Faults();
  EXPECT_EQ(read.Value("Configuration", "Directory"),
            GetParam().read_back.value_or(GetParam().value));
}

// Commas, semicolons, equals signs and outer spaces put the value in quotes, control characters
// become escapes, and a leading @ gains one more. In the rows with \x1F, the letters a and F are
// hex digits after a code, so they are written as \x61 and \x46. The C++ literals are split for
// the same reason: the compiler would otherwise read the next digit into the code. The last row
// gives its length of 6 because a plain literal would end at the NUL, which is then missing from
// the file.
INSTANTIATE_TEST_SUITE_P(
    AwkwardValues, WrittenValueTest,
    ::testing::Values(
        WrittenValue{"C:\\", "C:\\\\"}, WrittenValue{"/srv/a,b", "\"/srv/a,b\""},
        WrittenValue{" leading space", "\" leading space\""},
        WrittenValue{"trailing ", "\"trailing \""}, WrittenValue{"50%", "50%"},
        WrittenValue{"@at", "@@at"}, WrittenValue{"@@twice", "@@@twice"},
        WrittenValue{"semi;colon", "\"semi;colon\""}, WrittenValue{"x=y", "\"x=y\""},
        WrittenValue{"\"quoted\"", "\\\"quoted\\\""}, WrittenValue{"caf\xC3\xA9", "caf\xC3\xA9"},
        WrittenValue{"", ""}, WrittenValue{"tab\there", "tab\\there"},
        WrittenValue{"two\nlines", "two\\nlines"}, WrittenValue{"cr\rhere", "cr\\rhere"},
        // A hex digit after a control character's code is escaped too, so
        // that it does not lengthen the code.
        WrittenValue{"\x01"
                     "0 control",
                     "\\x1\\x30 control"},
        WrittenValue{"\x1F"
                     "a\x7F"
                     "F",
                     "\\x1f\\x61\\x7f\\x46"},
        WrittenValue{"#hash", "#hash"},
        // The file holds UTF-8 text without NUL: a value that is not comes back as near as
        // it can, and never leaves a line that would not read.
        WrittenValue{"bad \xFF byte", "bad \xEF\xBF\xBD byte", "bad \xEF\xBF\xBD byte"},
        WrittenValue{std::string("nul\0\x01"
                                 "0",
                                 6),
                     "nul\\x1\\x30",
                     "nul\x01"
                     "0"}));

// The reverse check: spellings that a person may type, of which several can mean the same value,
// so only reading is tested.
struct HandWrittenValue {
  std::string line;  // after "Directory="
  std::string value;
};

void PrintTo(const HandWrittenValue& written, std::ostream* out) { *out << written.line; }

class HandWrittenValueTest : public ::testing::TestWithParam<HandWrittenValue> {};

TEST_P(HandWrittenValueTest, Reads) {
  const IniText text = IniText::Parse("[Configuration]\nDirectory=" + GetParam().line + "\n");
  EXPECT_TRUE(text.ReadWhole()) << text.Faults();
  EXPECT_EQ(text.Value("Configuration", "Directory"), GetParam().value);
}

// Spaces around the value are dropped unless quoted, and quotes may open in the middle of it.
// Escape codes name characters, not bytes: \x41 is A, octal \102 is 66 and so B, while \xe9
// becomes the two bytes C3 A9 and \x20AC three bytes of UTF-8. A lone surrogate reads as the
// replacement character EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Escapes, HandWrittenValueTest,
    ::testing::Values(HandWrittenValue{"  /srv/lab  ", "/srv/lab"},
                      HandWrittenValue{"\"  spaced  \"", "  spaced  "},
                      HandWrittenValue{"/srv/\"lab data\"/x", "/srv/lab data/x"},
                      HandWrittenValue{"@@at", "@at"}, HandWrittenValue{"\\x41\\102", "AB"},
                      HandWrittenValue{"caf\\xe9", "caf\xC3\xA9"},
                      HandWrittenValue{"\\x20AC", "\xE2\x82\xAC"},
                      HandWrittenValue{"\\a\\b\\f\\v\\'\\?", "\a\b\f\v'?"},
                      // A surrogate is no character of its own.
                      HandWrittenValue{"\\xd800", "\xEF\xBF\xBD"}));

// A line that cannot be read and the wording Faults must use for it after naming the place.
struct UnreadableLine {
  const char* name;  // the case's stable test name
  std::string line;  // the third line of [Configuration]
  std::string fault;
};

// Printing the name keeps raw bytes and the line of more than 16 KB out of the test output.
void PrintTo(const UnreadableLine& unreadable, std::ostream* out) { *out << unreadable.name; }

class UnreadableLineTest : public ::testing::TestWithParam<UnreadableLine> {};

TEST_P(UnreadableLineTest, LosesItsSectionAndKeepsTheOthers) {
  const IniText text =
      IniText::Parse("[Configuration]\nPort=COM4\n" + GetParam().line + "\n\n" + kArchiveSection);
  EXPECT_FALSE(text.ReadWhole());
  EXPECT_EQ(text.Faults(), "line 3 in [Configuration]: " + GetParam().fault);
  // Port stood on a good line before the fault, but a section is lost as a whole.
  EXPECT_EQ(text.Value("Configuration", "Port"), std::nullopt);
  EXPECT_EQ(text.Value("Archive", "File"), "/srv/lab data/archive.sqlite");
  // The header, both lines and the blank line after them are gone, and the following section is
  // kept byte for byte.
  EXPECT_EQ(text.Bytes(), kArchiveSection);
}

// C0 AF is a two-byte form of the slash, which UTF-8 forbids because a shorter one exists. The
// long line is 10 + 16384 = 16394 bytes, past the limit of 16384. A code of zero, as in \x0, is
// refused in the same words as a missing one.
INSTANTIATE_TEST_SUITE_P(
    Lines, UnreadableLineTest,
    ::testing::Values(
        UnreadableLine{"Latin1",
                       "Directory=/home/op/donn\xE9"
                       "es",
                       "not UTF-8 text"},
        UnreadableLine{"Overlong", "Directory=\xC0\xAF", "not UTF-8 text"},
        UnreadableLine{"NulByte",
                       std::string("Port=COM\0"
                                   "4",
                                   9),
                       "holds a NUL byte"},
        UnreadableLine{"ControlCharacter", "Port=CO\x1BM4", "holds control characters"},
        UnreadableLine{"TooLong", "Directory=" + std::string(16 * 1024, 'a'),
                       "longer than 16384 bytes"},
        UnreadableLine{"HeaderWithoutBracket", "[Ports", "has no ] after the section name"},
        UnreadableLine{"HeaderWithoutName", "[ ]", "names no section"},
        UnreadableLine{"NoEquals", "COM1", "is neither key=value, [section] nor a ; comment"},
        UnreadableLine{"NoKey", " = COM1", "has no key before ="},
        UnreadableLine{"TrailingBackslash", "Directory=C:\\", "ends in a backslash"},
        UnreadableLine{"EmptyHexEscape", "Directory=\\xg", "has \\x without a character code"},
        UnreadableLine{"NulEscape", "Directory=\\x0", "has \\x without a character code"},
        UnreadableLine{"UnknownEscape", "Directory=C:\\data",
                       "has \\d, which is no escape (write \\\\ for \\)"},
        UnreadableLine{"OpenQuote", "Directory=\"/home/op", "has a quote that is not closed"}),
    [](const ::testing::TestParamInfo<UnreadableLine>& unreadable) {
      // GoogleTest allows only letters, digits and underscores here and needs each name to be
      // unique. Named cases keep their test names when rows are added or moved, which numbered
      // ones would not.
      return std::string(unreadable.param.name);
    });

TEST(IniTextTest, FaultsNameTheFirstLineOfFiveSectionsAndCountTheRest) {
  // This key comes before any header, so its fault names a line but no section.
  std::string file = "Port\n";
  for (int section = 1; section <= 7; ++section) {
    file += "[S" + std::to_string(section) + "]\nkey\n";
  }
  EXPECT_EQ(IniText::Parse(file).Faults(),
            "line 1: is neither key=value, [section] nor a ; comment\n"
            "line 3 in [S1]: is neither key=value, [section] nor a ; comment\n"
            "line 5 in [S2]: is neither key=value, [section] nor a ; comment\n"
            "line 7 in [S3]: is neither key=value, [section] nor a ; comment\n"
            "line 9 in [S4]: is neither key=value, [section] nor a ; comment\n"
            "and 3 more sections");
}

TEST(IniTextTest, HandEditedNamesMatchWithoutLetterCaseAndKeepTheirSpelling) {
  IniText text = IniText::Parse("[configuration]\nport=COM4\nDirectory=/srv/a,b\n");
  EXPECT_EQ(text.Value("Configuration", "Port"), "COM4");
  EXPECT_EQ(text.Value("CONFIGURATION", "directory"), "/srv/a,b");

  text.SetValue("Configuration", "Port", "COM1");
  // The line is found whatever its letter case and keeps its own spelling of the key. Directory
  // stays without quotes, although SetValue would quote a comma, because untouched lines are not
  // rewritten.
  EXPECT_EQ(text.Bytes(), "[configuration]\nport=COM1\nDirectory=/srv/a,b\n");
}

TEST(IniTextTest, ByteOrderMarksBeforeTheFirstLineAreLeftOut) {
  // One mark and then two in a row. A mark left in place would stand before the bracket and hide
  // the section header.
  for (const std::string marks : {"\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF"}) {
    // A mark is three bytes long, so this shows how many there were.
    SCOPED_TRACE(marks.size() / 3);
    const IniText text = IniText::Parse(marks + "[Configuration]\nPort=COM4\n");
    EXPECT_TRUE(text.ReadWhole()) << text.Faults();
    EXPECT_EQ(text.Value("Configuration", "Port"), "COM4");
    EXPECT_EQ(text.Bytes(), "[Configuration]\nPort=COM4\n");
  }
}

TEST(IniTextTest, SettingValuesChangesOnlyTheLinesOfTheirKeys) {
  // The text mixes CRLF and LF line ends, holds both kinds of comment and has no line end after
  // its last line.
  IniText text = IniText::Parse(
      "; tempovik settings\r\n"
      "[Configuration]\r\n"
      "Port = COM4\r\n"
      "# the lab's folder\r\n"
      "Directory=/srv/lab\r\n"
      "\r\n"
      "[Ports]\n"
      "COM1=/dev/ttyUSB0\n"
      "\n" +
      kArchiveSection + "[Unknown]\nkey=\"  spaced  \"");
  ASSERT_TRUE(text.ReadWhole()) << text.Faults();

  // The four calls cover the different cases: a key that exists, new keys in two sections that
  // exist, and a section that does not.
  text.SetValue("Configuration", "Port", "COM1");
  text.SetValue("Configuration", "Bits", "1");
  text.SetValue("Ports", "COM2", "/dev/ttyS1");
  text.SetValue("Statistics", "Unit", "C");

  // The rewritten Port line loses the spaces around its equals sign but keeps its CRLF, while
  // added lines end in LF even among CRLF lines. New keys go before the blank line that closes
  // their section. The last old line gains its missing line end, and a blank line sets off the new
  // section.
  EXPECT_EQ(text.Bytes(),
            "; tempovik settings\r\n"
            "[Configuration]\r\n"
            "Port=COM1\r\n"
            "# the lab's folder\r\n"
            "Directory=/srv/lab\r\n"
            "Bits=1\n"
            "\r\n"
            "[Ports]\n"
            "COM1=/dev/ttyUSB0\n"
            "COM2=/dev/ttyS1\n"
            "\n" +
                kArchiveSection +
                "[Unknown]\n"
                "key=\"  spaced  \"\n"
                "\n"
                "[Statistics]\n"
                "Unit=C\n");
}

}  // namespace
}  // namespace tempovik
