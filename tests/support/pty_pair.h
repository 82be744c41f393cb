// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tempovik::testing {

// A pseudo-terminal whose slave side the driver opens by path and whose master side the
// test plays the device with. A slave descriptor stays open so that the master neither
// reads EIO nor loses writes while the driver has the port closed.
class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_path_ = ::ptsname(master_);
    held_slave_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
    // Raw, and at 9600 8N1 rather than the logger's line, so that the settings found after
    // the driver's open are the driver's doing.
    termios settings{};
    ::tcgetattr(held_slave_, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B9600);
    ::tcsetattr(held_slave_, TCSANOW, &settings);
  }
  ~PtyPair() { Hangup(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Ok() const { return master_ >= 0 && held_slave_ >= 0; }
  const std::string& SlavePath() const { return slave_path_; }

  termios SlaveSettings() const {
    termios settings{};
    ::tcgetattr(held_slave_, &settings);
    return settings;
  }

  // As the device's last user leaves them.
  void SetSlaveSettings(const termios& settings) const {
    ::tcsetattr(held_slave_, TCSANOW, &settings);
  }

  void Write(std::string_view bytes) const {
    if (::write(master_, bytes.data(), bytes.size()) < 0) std::abort();
  }

  // What the driver sent, gathered until `expected` bytes came or `timeout` passed.
  std::string Read(std::size_t expected,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < expected) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // The device goes away: both of the test's descriptors close.
  void Hangup() {
    if (held_slave_ >= 0) ::close(held_slave_);
    if (master_ >= 0) ::close(master_);
    held_slave_ = -1;
    master_ = -1;
  }

 private:
  int master_ = -1;
  int held_slave_ = -1;
  std::string slave_path_;
};

}  // namespace tempovik::testing
