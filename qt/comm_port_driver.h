// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSerialPort>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/port_driver.h"
#include "core/ports/serial_line.h"
#include "core/startup/settings_schema.h"

namespace tempovik {

enum class TComPortDataBits { db5BITS, db6BITS, db7BITS, db8BITS };

// The bytes of one chunk; valid only until the handler returns.
using TComPortReceiveDataEvent = std::function<void(const char* data, std::int32_t size)>;

// The serial link on QSerialPort, on the thread that owns the driver. It hands what the
// logger sends to `OnReceiveData` in chunks, framed as `Framing` says:
// - `PollInterval` (the default): a timer polls the open port every `ComPortPollingDelay`
//   ms and hands over everything that arrived since the last tick as one chunk. Each
//   command that goes out starts the interval again, so that a reply shorter than the
//   interval is never cut by the phase of the poll.
// - `LineEnd` (fast read-out): everything up to the last line end (LF) is handed over as
//   soon as it has arrived; bytes without one once the line has been quiet for a few
//   character times (`QuietTimeMs`). Nothing polls.
// Either way a chunk holds at most `ComPortInBufSize` bytes.
//
// `pnCOM1` to `pnCOM4` stand for four device paths, /dev/ttyS0 to /dev/ttyS3 unless
// `SetDevicePaths` says otherwise; any tty works (USB adapters, pseudo-terminals).
class TCommPortDriver : public PortDriver, public SerialLine {
 public:
  using DevicePathMap = std::array<std::string, 4>;

  TCommPortDriver();
  ~TCommPortDriver() override;
  TCommPortDriver(const TCommPortDriver&) = delete;
  TCommPortDriver& operator=(const TCommPortDriver&) = delete;

  // Opens the device exclusively, applies the line settings, discards what waits in
  // either direction and starts polling. Fails, with the reason in `LastOpenError`, when the
  // device cannot be claimed exclusively or refuses a line setting. A pseudo-terminal has no
  // wire: its refusal of parity, DTR and RTS changes no byte and is ignored.
  bool OpenPort() override;
  // Stops polling and closes the device. Nothing is discarded.
  void ClosePort() override;
  bool IsPortOpen() const override;

  // Queues the bytes and returns their count at once; they go out as the device takes them,
  // after what was queued before. With `PollInterval` framing the poll interval starts again
  // once all of them have gone. When none has gone for `OutputTimeout` ms, what still waits
  // is dropped and `OnSendTimedOut` is called; when the device fails, `OnConnectionLost`.
  // 0 while the port is closed.
  std::int32_t SendBytes(const char* data, std::int32_t count) override;

  void SetComPort(TComPortNumber port) override;  // ignored while open
  TComPortNumber ComPort() const override { return com_port_; }
  void SetDevicePaths(const DevicePathMap& paths);  // taken at the next open
  const DevicePathMap& DevicePaths() const { return device_paths_; }
  std::string DevicePath() const override;  // the path of `ComPort`
  std::string LineSettings() const override;

  // Line settings: the speed and parity are the logger's, with no flow control. The others
  // are applied at once while open, which also discards both queues; a setting the open
  // device refuses closes the port and is reported through `OnConnectionLost`.
  void SetComPortDataBits(TComPortDataBits data_bits);
  void SetComPortStopBits(TComPortStopBits stop_bits) override;
  TComPortStopBits ComPortStopBits() const override { return stop_bits_; }

  // Ignored while open: the receive buffer keeps its size until the port is closed.
  void SetComPortInBufSize(std::uint16_t size);
  std::uint16_t ComPortInBufSize() const { return in_buf_size_; }
  // While open a new value restarts the timer with it.
  void SetComPortPollingDelay(std::uint16_t delay_ms);
  // Takes effect at once; bytes not yet handed over go with the next chunk of the new way.
  void SetFraming(ReplyFraming framing) override;
  ReplyFraming Framing() const override { return framing_; }
  // How long the line must be quiet before `LineEnd` framing hands over bytes without a
  // line end, at the current line settings.
  int QuietTimeMs() const;
  void SetOutputTimeout(std::uint16_t timeout_ms) { output_timeout_ms_ = timeout_ms; }

  std::string LastOpenError() const override { return last_open_error_; }
  PortOpenError LastOpenErrorKind() const override { return last_open_error_kind_; }
  std::string DeviceGroup() const override;

  // The line settings in QSerialPort's terms, for checks that a pseudo-terminal cannot
  // show (it ignores parity).
  const QSerialPort& Port() const { return port_; }

  TComPortReceiveDataEvent OnReceiveData;
  // The open device failed (removed, hung up, I/O error) or refused a line setting changed
  // while open. The port is closed already; `reason` says what happened.
  std::function<void(std::string_view reason)> OnConnectionLost;
  // Bytes waiting to go out were dropped after `OutputTimeout` ms without progress: `sent`
  // of the `count` bytes queued since the output was last empty had gone. Called once each
  // time; the port stays open.
  std::function<void(std::int32_t sent, std::int32_t count)> OnSendTimedOut;

 private:
  std::optional<std::string> ApplyLineSettings();
  void ApplyLineSettingsWhileOpen();
  std::optional<std::string> SetPortLineSettings();
  void FailOpen(const std::string& reason);
  void PurgePort();
  void PollReceive();
  void TakeLineEnds();
  void HandOverAfterQuiet();
  bool ReadArrived();
  bool MoreOnTheWay() const;
  void HandOver(std::size_t length);
  void TakeBytesWritten();
  void GiveUpWriting();
  void ForgetOutput();
  void HandlePortError(QSerialPort::SerialPortError error);
  void LoseConnection(const std::string& reason);
  void RecordOpenFailure();

  QSerialPort port_;
  QTimer poll_timer_;
  QTimer quiet_timer_;   // `LineEnd`: runs while bytes without a line end wait
  QTimer output_timer_;  // runs while bytes wait to go out, restarted when some go
  // Bytes read and not yet handed over, the first `received_size_` of the buffer; a chunk
  // is copied out before it is handed over, so that the handler may send, and the reply
  // come in, while it runs.
  std::vector<char> receive_buffer_;
  std::size_t received_size_ = 0;
  std::vector<char> chunk_buffer_;
  // Set while `OnReceiveData` runs: `LineEnd` framing then leaves what arrives (a send
  // may read it) for after the handler, so that chunks keep their order.
  bool handing_over_ = false;

  TComPortNumber com_port_ = TComPortNumber::pnCOM2;
  DevicePathMap device_paths_ = DefaultPortDevices();
  TComPortDataBits data_bits_ = TComPortDataBits::db8BITS;
  TComPortStopBits stop_bits_ = TComPortStopBits::sb2BITS;
  std::uint16_t in_buf_size_ = 2048;
  std::uint16_t polling_delay_ms_ = 450;
  ReplyFraming framing_ = ReplyFraming::PollInterval;
  std::uint16_t output_timeout_ms_ = 4000;

  bool on_pseudo_terminal_ = false;  // of the open device
  std::string last_open_error_;
  PortOpenError last_open_error_kind_ = PortOpenError::None;

  // The bytes queued since the output was last empty.
  std::int64_t output_queued_ = 0;
};

}  // namespace tempovik
