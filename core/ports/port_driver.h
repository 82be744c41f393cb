// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tempovik {

// Which of the four configured serial devices the driver uses.
enum class TComPortNumber { pnCOM1, pnCOM2, pnCOM3, pnCOM4 };

enum class TComPortStopBits { sb1BITS, sb1HALFBITS, sb2BITS };

// How the driver cuts what it receives into the chunks the dialogue reads.
enum class ReplyFraming {
  // Whatever has arrived, `ComPortPollingDelay` (450) ms after the last command went out and
  // every such interval after that: a reply shorter than the interval arrives whole.
  PollInterval,
  // Fast read-out: the replies as soon as their line end (LF) has arrived; bytes without
  // one once the line has been quiet for a few character times.
  LineEnd,
};

// Why the last OpenPort failed, as far as the operator can do something about it.
enum class PortOpenError { None, NoSuchDevice, Busy, PermissionDenied, Other };

// The serial driver's operations and the settings that change while the program runs.
// The Qt driver implements it; the port-choice and start-up logic use it.
class PortDriver {
 public:
  virtual ~PortDriver() = default;

  // Opens the device of `ComPort` with the line settings; true when open afterwards.
  // Already open: true, nothing else happens.
  virtual bool OpenPort() = 0;
  virtual void ClosePort() = 0;
  virtual bool IsPortOpen() const = 0;

  // Ignored while the port is open.
  virtual void SetComPort(TComPortNumber port) = 0;
  virtual TComPortNumber ComPort() const = 0;

  // Applied at once when the port is open.
  virtual void SetComPortStopBits(TComPortStopBits stop_bits) = 0;
  virtual TComPortStopBits ComPortStopBits() const = 0;

  // Takes effect at once, open or closed.
  virtual void SetFraming(ReplyFraming framing) = 0;
  virtual ReplyFraming Framing() const = 0;

  // The system's reason why the last OpenPort failed ("No such file or directory", ...).
  virtual std::string LastOpenError() const = 0;
  virtual PortOpenError LastOpenErrorKind() const { return PortOpenError::Other; }

  // The group that owns the device of `ComPort` ("dialout"); empty when unknown.
  virtual std::string DeviceGroup() const { return {}; }
};

}  // namespace tempovik
