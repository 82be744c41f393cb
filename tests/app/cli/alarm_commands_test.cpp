// SPDX-License-Identifier: GPL-3.0-or-later
// tempovik-cli archive alarms and archive acknowledge end to end: a read-out of tempovik-sim
// on a real pseudo-terminal breaks an alarm rule, and the built program lists and
// acknowledges the alarm in a temporary archive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "tests/support/simulator_process.h"

namespace tempovik {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The longest one run of the program may take, in milliseconds. Past it the wait in Run gives up
// and the test fails instead of hanging.
constexpr int kRunTimeoutMs = 60'000;

// The second record is beyond the alarm rule.
constexpr char kRecords[] =
    "14:05 21/03/04 21.5C\n"
    "14:35 21/03/04 22.0C\n"
    "14:40 21/03/04 21.0C\n";

// The status stays -1 unless a run fills it in, which matches none of the statuses the test
// expects.
struct Finished {
  int exit_status = -1;
  std::string out;
  std::string err;
};

// Gives each test a temporary directory with its own settings, logger link and archive, so that
// the commands of a test build on one another and on nothing else.
class AlarmCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("config/tempovik"));
    // Run sets no environment of its own, so the child programs inherit these variables. They must
    // be in place before the first run.
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
    qputenv("HOME", dir_.path().toUtf8());
    WriteFile("records.txt", kRecords);
    // The port path is the link ReadLogger gives the simulator. Of the readings 21.5, 22.0 and
    // 21.0, just 22.0 is above the rule's 21.8, so one read-out raises exactly one alarm.
    WriteFile("config/tempovik/KVT.INI",
              "[Configuration]\nDirectory=" + dir_.path().toUtf8() +
                  "\n[Ports]\nCOM2=" + dir_.filePath("logger").toUtf8() +
                  "\n[Profiles]\n417=Warm room\n[Profile list]\nProfile1=Warm room\n"
                  "[Profile Warm room]\nRule1=alarm above 21.8 C instant\n");
  }

  void WriteFile(const QString& name, const QByteArray& content) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  // Failures are EXPECTs here because ASSERT needs a function that returns nothing. Closing the
  // write channel ends standard input at once, so a command that reads it cannot block.
  Finished Run(const QStringList& arguments) {
    QProcess cli;
    cli.setWorkingDirectory(dir_.path());
    cli.start(QStringLiteral(TEMPOVIK_CLI), arguments);
    EXPECT_TRUE(cli.waitForStarted());
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForFinished(kRunTimeoutMs)) << "tempovik-cli still running";
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    return {cli.exitCode(), cli.readAllStandardOutput().toStdString(),
            cli.readAllStandardError().toStdString()};
  }

  // A read-out of the simulated logger 417 into the archive.
  void ReadLogger() {
    // The simulator lives as long as this call. The commands that follow work from the archive,
    // with no logger attached.
    testing::SimulatorProcess sim(
        {"--link", dir_.filePath("logger"), "--no-pacing", "--records-file", "records.txt"},
        dir_.path());
    ASSERT_FALSE(sim.DevicePath().empty()) << "tempovik-sim did not start";
    const Finished read = Run({"read", "--fast"});
    ASSERT_EQ(read.exit_status, 0) << read.err;
  }

  QTemporaryDir dir_;
};

TEST_F(AlarmCommandsTest, AnAlarmIsListedUntilAcknowledgedWithAComment) {
  ASSERT_NO_FATAL_FAILURE(ReadLogger());

  const Finished listed = Run({"archive", "alarms"});
  ASSERT_EQ(listed.exit_status, 0) << listed.err;
  // Dropping empty parts removes the one after the last line break, so two lines are the header
  // and one alarm.
  const QStringList lines = QString::fromStdString(listed.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << listed.out;
  EXPECT_EQ(lines[0],
            "alarm\tserial-number\tlogger\treadout\treadout-started\tmessage\tstate\t"
            "acknowledged-by\tacknowledged-utc\tcomment");
  const QStringList fields = lines[1].split('\t');
  ASSERT_EQ(fields.size(), 10) << lines[1].toStdString();
  const QString id = fields[0];
  // An alarm's id is its read-out's id, a dot and a number: the first alarm of read-out 1 is 1.1.
  EXPECT_EQ(id, fields[3] + ".1");
  EXPECT_EQ(fields[1], "417");
  EXPECT_THAT(fields[5].toStdString(),
              AllOf(StartsWith("Alarm of limit profile Warm room: alarm above 21.8"),
                    HasSubstr("first broken at 2004-03-21 14:35")));
  EXPECT_EQ(fields.mid(6), (QStringList{"unacknowledged", "", "", ""}));

  // Reads the last column of the first logger's row. Taking the last field keeps this right even
  // if an earlier field held a comma.
  const auto unacknowledged_of_417 = [this] {
    const Finished loggers = Run({"archive", "loggers", "--format", "csv"});
    const QStringList rows = QString::fromStdString(loggers.out).split("\r\n");
    EXPECT_TRUE(rows.size() >= 2 && rows[0].endsWith(",unacknowledged-alarms")) << loggers.out;
    return rows.size() >= 2 ? rows[1].split(',').last() : QString();
  };
  EXPECT_EQ(unacknowledged_of_417(), "1");

  const Finished as_csv = Run({"archive", "alarms", "--unacknowledged", "--format", "csv"});
  ASSERT_EQ(as_csv.exit_status, 0) << as_csv.err;
  EXPECT_THAT(as_csv.out, AllOf(StartsWith("alarm,serial-number,logger,readout,"),
                                HasSubstr("\r\n" + id.toStdString() + ",417,")));
  EXPECT_EQ(Run({"archive", "alarms", "--serial", "999"}).out.find('\n'), listed.out.find('\n'))
      << "another logger's listing holds the header alone";

  struct Refusal {
    QStringList arguments;
    int exit_status;
    std::string says;
  };
  // Status 64 answers a request that is malformed or incomplete, 65 a well-formed id that the
  // archive does not hold.
  const std::vector<Refusal> refusals = {
      {{"archive", "acknowledge", id, "--comment", " \t "}, 64, "needs a comment"},
      {{"archive", "acknowledge", id}, 64, "needs --comment TEXT"},
      {{"archive", "acknowledge", "12", "--comment", "ok"}, 64, "12 is no alarm's id"},
      {{"archive", "acknowledge", "99.1", "--comment", "ok"},
       65,
       "alarm 99.1 is not in the archive"},
  };
  // These run while the alarm is still open. That the acknowledgement below then succeeds shows
  // that no refusal closed it.
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.arguments.join(' ').toStdString());
    const Finished refused = Run(refusal.arguments);
    EXPECT_EQ(refused.exit_status, refusal.exit_status);
    EXPECT_THAT(refused.err, HasSubstr(refusal.says));
  }

  const Finished acknowledged =
      Run({"archive", "acknowledge", id, "--comment", "Door left open; vials checked, fine."});
  ASSERT_EQ(acknowledged.exit_status, 0) << acknowledged.err;
  // The first acknowledgement stands: a second one is refused and quotes the first comment, not
  // its own.
  const Finished again = Run({"archive", "acknowledge", id, "--comment", "again"});
  EXPECT_EQ(again.exit_status, 65);
  EXPECT_THAT(again.err,
              AllOf(HasSubstr("alarm " + id.toStdString() + " was acknowledged already, by "),
                    HasSubstr(": Door left open; vials checked, fine.")));

  // The first line break is also the last character, so the header is all that is listed.
  EXPECT_EQ(Run({"archive", "alarms", "--unacknowledged"}).out.find('\n') + 1,
            Run({"archive", "alarms", "--unacknowledged"}).out.size());
  EXPECT_EQ(unacknowledged_of_417(), "0");
  const Finished after = Run({"archive", "alarms"});
  EXPECT_THAT(after.out, AllOf(HasSubstr("\tacknowledged\t"),
                               HasSubstr("\tDoor left open; vials checked, fine.\n")));
  const Finished audit = Run({"archive", "audit", "--serial", "417"});
  EXPECT_THAT(audit.out,
              HasSubstr("\talarm-acknowledged\talarm " + id.toStdString() + " of read-out "));
  // The acknowledgement and its audit entry must leave the archive's own check passing.
  const Finished verified = Run({"archive", "verify"});
  EXPECT_EQ(verified.exit_status, 0) << verified.out << verified.err;
}

}  // namespace
}  // namespace tempovik
