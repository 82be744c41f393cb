// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/output_template.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/cli/watch_settings.h"
#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

// Checks how an output file gets its name from a template, and how the watch settings survive a
// trip through a settings file. A template goes through OutputTemplateProblem, which yields no
// value when the template is usable; ExpandOutputTemplate then fills it from an OutputNameFacts,
// and NumberedName derives another name when one is taken. The watch settings tests match
// configured devices against a link name or USB ids, then write, commit and read the settings on
// an in-memory file.
TEST(OutputTemplateTest, PlaceholdersBecomeTheReadoutsFactsAndASerialNeverAFolder) {
  struct Case {
    const char* text;
    const char* serial;
    std::optional<std::int64_t> readout;
    const char* expected;
  };
  const LocalDateTime started{2026, 5, 4, 10, 30, 5};
  for (const Case& c : std::vector<Case>{
           {"/out/{serial}-{date}-{time}.csv", "417", 42, "/out/417-2026-05-04-103005.csv"},
           {"{readout}.txt", "417", 42, "42.txt"},
           {"{readout}.txt", "417", std::nullopt, "unarchived.txt"},
           {"/out/{serial}.csv", "../../etc/x", 1, "/out/.._.._etc_x.csv"},
           {"/out/{serial}.csv", "..", 1, "/out/_..csv"},
           {"/out/{serial}.csv", "", 1, "/out/unknown.csv"},
           {"/out/{serial}.csv", "A\xe9\x1b", 1, "/out/A__.csv"},
           {"{date}{date}", "1", 1, "2026-05-042026-05-04"},
       }) {
    EXPECT_FALSE(OutputTemplateProblem(c.text)) << c.text;
    const OutputNameFacts facts{
        .serial_number = c.serial, .started = started, .readout = c.readout};
    // Each byte of the serial number that may not stand in a name becomes one underscore: the
    // slashes of "../../etc/x" give ".._.._etc_x", and the two bytes after "A" give "A__". A
    // serial of ".." loses its first dot, so it cannot name the parent folder, and an empty one
    // becomes "unknown".
    EXPECT_EQ(ExpandOutputTemplate(c.text, facts), c.expected) << c.text;
  }
}

TEST(OutputTemplateTest, ATemplateThatCannotNameAFileIsRefusedWithWhy) {
  EXPECT_EQ(OutputTemplateProblem(""), "the output template is empty");
  EXPECT_EQ(OutputTemplateProblem("/out/"), "the output template \"/out/\" names no file");
  EXPECT_EQ(OutputTemplateProblem("/out/{name}.csv"),
            "the output template has \"{name}\", which is none of {serial}, {date}, {time}, "
            "{readout}");
}

TEST(OutputTemplateTest, ATakenNameIsNumberedBeforeItsExtension) {
  EXPECT_EQ(NumberedName("/out/417.csv", 2), "/out/417-2.csv");
  // The dot belongs to the folder, so the number goes at the end. In ".hidden" below, a leading
  // dot starts no extension either.
  EXPECT_EQ(NumberedName("/out.d/417", 3), "/out.d/417-3");
  EXPECT_EQ(NumberedName(".hidden", 2), ".hidden-2");
}

TEST(WatchSettingsTest, DevicesMatchByTheirLinkOrTheAdaptersKind) {
  const std::optional<UsbIds> ftdi = UsbIds{"0403", "6001"};
  EXPECT_TRUE(WatchedDeviceMatches("usb-FTDI_A50-if00-port0", "usb-FTDI_A50-if00-port0", ftdi));
  EXPECT_TRUE(WatchedDeviceMatches("0403:6001", "usb-FTDI_A50-if00-port0", ftdi));
  // A pair of ids decides by itself, whatever the link is called; without known ids, as for the
  // pty link, it cannot match. A link must match in full, so a mere prefix is refused.
  EXPECT_TRUE(WatchedDeviceMatches("0403:6001", "anything", UsbIds{"0403", "6001"}));
  EXPECT_FALSE(WatchedDeviceMatches("0403:6015", "usb-FTDI_A50-if00-port0", ftdi));
  EXPECT_FALSE(WatchedDeviceMatches("0403:6001", "pty-link", std::nullopt));
  EXPECT_FALSE(WatchedDeviceMatches("usb-FTDI_A50", "usb-FTDI_A50-if00-port0", ftdi));
}

TEST(WatchSettingsTest, WhatTheWindowWritesWatchReadsAndNonsenseGivesTheDefaults) {
  testing::MemorySettingsFile file;
  EXPECT_EQ(ReadWatchSettings(file), WatchSettings{});
  WatchSettings chosen;
  chosen.devices = {"usb-FTDI_A50-if00-port0", "067b:2303"};
  chosen.folder = "/srv/loggers";
  chosen.file_template = "{serial}/{readout}.txt";
  chosen.format = RecordFormat::Text;
  chosen.retry_seconds = 3;
  chosen.retry_for_seconds = 60;
  WriteWatchSettings(file, chosen);
  ASSERT_FALSE(file.Commit());
  EXPECT_EQ(ReadWatchSettings(file), chosen);

  // One device replaces two, so an entry left over from the first write would show up in the list
  // read back.
  chosen.devices = {"067b:2303"};
  WriteWatchSettings(file, chosen);
  ASSERT_FALSE(file.Commit());
  EXPECT_EQ(ReadWatchSettings(file).devices, chosen.devices);

  // Written straight to the section, because WatchSettings cannot hold such values. The valid
  // values from the earlier write differ from the defaults, so the expectations show a bad key
  // giving its default, not its last good value: "0" gives 5, not 3.
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"Format", "pdf"}, {"RetrySeconds", "0"}, {"RetryForSeconds", "x"}, {"Template", ""}}) {
    file.WriteString(kAutomaticReadoutSection, key, value);
  }
  ASSERT_FALSE(file.Commit());
  const WatchSettings read = ReadWatchSettings(file);
  EXPECT_EQ(read.format, RecordFormat::Csv);
  EXPECT_EQ(read.retry_seconds, 5);
  EXPECT_EQ(read.retry_for_seconds, 120);
  EXPECT_EQ(read.file_template, "{serial}-{date}-{time}.csv");
}

}  // namespace
}  // namespace tempovik
