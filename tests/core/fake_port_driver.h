#pragma once

#include <string>
#include <vector>

#include "core/ports/port_driver.h"

namespace tempovik::serial_testing {

// A port driver that opens or fails as the test says and logs every call to the same
// log as the recording window, so that the order across both shows.
class FakePortDriver : public PortDriver {
 public:
  explicit FakePortDriver(std::vector<std::string>& log) : log_(log) {}

  bool OpenPort() override {
    if (!open_) open_ = open_succeeds;
    log_.push_back(open_ ? "open COM" + PortDigit() : "open COM" + PortDigit() + " fails");
    return open_;
  }
  void ClosePort() override {
    if (open_) log_.push_back("close");
    open_ = false;
  }
  bool IsPortOpen() const override { return open_; }
  void SetComPort(TComPortNumber port) override {
    if (!open_) port_ = port;
  }
  TComPortNumber ComPort() const override { return port_; }
  void SetComPortStopBits(TComPortStopBits stop_bits) override {
    stop_bits_ = stop_bits;
    log_.push_back(stop_bits == TComPortStopBits::sb1BITS ? "stop bits 1" : "stop bits 2");
  }
  TComPortStopBits ComPortStopBits() const override { return stop_bits_; }
  std::string LastOpenError() const override { return open_error; }
  PortOpenError LastOpenErrorKind() const override { return open_error_kind; }
  std::string DeviceGroup() const override { return device_group; }

  bool open_succeeds = true;
  std::string open_error;
  PortOpenError open_error_kind = PortOpenError::None;
  std::string device_group;

 private:
  std::string PortDigit() const { return std::to_string(static_cast<int>(port_) + 1); }

  std::vector<std::string>& log_;
  bool open_ = false;
  TComPortNumber port_ = TComPortNumber::pnCOM2;
  TComPortStopBits stop_bits_ = TComPortStopBits::sb2BITS;
};

}  // namespace tempovik::serial_testing
