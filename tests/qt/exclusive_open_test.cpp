// SPDX-License-Identifier: GPL-3.0-or-later
// A device that cannot be claimed exclusively. The kernel takes TIOCEXCL on every terminal
// it has opened, so this program answers that request itself: its own `ioctl` refuses
// TIOCEXCL while a test asks it to, and hands every other request, and every request
// otherwise, to the C library's. The driver, Qt and the pseudo-terminal are the real ones.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdarg>
#include <string>
#include <vector>

#include "qt/comm_port_driver.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pty_sent.h"

namespace {

int exclusive_claim_error = 0;  // the errno TIOCEXCL fails with; 0 while it goes through

}  // namespace

extern "C" int ioctl(int descriptor, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == TIOCEXCL && exclusive_claim_error != 0) {
    errno = exclusive_claim_error;
    return -1;
  }
  using Ioctl = int (*)(int, unsigned long, ...);
  static const auto system_ioctl = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
  return system_ioctl(descriptor, request, argument);
}

namespace tempovik {
namespace {

using ::testing::HasSubstr;
using testing::PtyPair;
using ::testing::StartsWith;

class ExclusiveOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    driver.SetDevicePaths({pty.SlavePath(), "/dev/tempovik-missing-2", "/dev/tempovik-missing-3",
                           "/dev/tempovik-missing-4"});
    driver.SetComPort(TComPortNumber::pnCOM1);
  }
  void TearDown() override { exclusive_claim_error = 0; }

  PtyPair pty;
  TCommPortDriver driver;
};

TEST_F(ExclusiveOpenTest, RefusedExclusiveClaimFailsTheOpenWithTheReason) {
  exclusive_claim_error = EIO;
  EXPECT_FALSE(driver.OpenPort());
  EXPECT_FALSE(driver.IsPortOpen());
  EXPECT_EQ(driver.LastOpenErrorKind(), PortOpenError::Other);
  EXPECT_THAT(driver.LastOpenError(),
              StartsWith(pty.SlavePath() + ": cannot be opened exclusively"));
  EXPECT_THAT(driver.LastOpenError(), HasSubstr("Input/output error"));

  // Nothing of the failed open lingers: the next open claims the device.
  exclusive_claim_error = 0;
  EXPECT_TRUE(driver.OpenPort());
  EXPECT_TRUE(driver.SendText("N"));
  EXPECT_EQ(testing::SentOn(pty, 1), "N");
}

}  // namespace
}  // namespace tempovik
