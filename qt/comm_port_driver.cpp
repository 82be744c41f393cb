// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/comm_port_driver.h"

#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/dialogue/reply_framing.h"
#include "core/startup/port_diagnosis.h"
#include "qt/serial_device_facts.h"

namespace tempovik {

namespace {

// The logger's line: 1200 baud, even parity, no flow control.
constexpr qint32 kBaudRate = 1200;
constexpr QSerialPort::Parity kParity = QSerialPort::EvenParity;

QSerialPort::DataBits ToQt(TComPortDataBits bits) {
  switch (bits) {
    case TComPortDataBits::db5BITS:
      return QSerialPort::Data5;
    case TComPortDataBits::db6BITS:
      return QSerialPort::Data6;
    case TComPortDataBits::db7BITS:
      return QSerialPort::Data7;
    case TComPortDataBits::db8BITS:
      return QSerialPort::Data8;
  }
  return QSerialPort::Data8;
}

QSerialPort::StopBits ToQt(TComPortStopBits bits) {
  switch (bits) {
    case TComPortStopBits::sb1BITS:
      return QSerialPort::OneStop;
    case TComPortStopBits::sb1HALFBITS:
      return QSerialPort::OneAndHalfStop;
    case TComPortStopBits::sb2BITS:
      return QSerialPort::TwoStop;
  }
  return QSerialPort::TwoStop;
}

std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }

// Start, data, parity and stop bits: what one character takes on the line.
double BitsPerCharacter(TComPortDataBits data_bits, QSerialPort::Parity parity,
                        TComPortStopBits stop_bits) {
  const double data = static_cast<double>(static_cast<int>(data_bits) + 5);
  const double parity_bit = parity == QSerialPort::NoParity ? 0.0 : 1.0;
  double stop = 2.0;
  switch (stop_bits) {
    case TComPortStopBits::sb1BITS:
      stop = 1.0;
      break;
    case TComPortStopBits::sb1HALFBITS:
      stop = 1.5;
      break;
    case TComPortStopBits::sb2BITS:
      stop = 2.0;
      break;
  }
  return 1.0 + data + parity_bit + stop;
}

// The settings as the open failure names them.
std::string Describe(TComPortDataBits bits) {
  switch (bits) {
    case TComPortDataBits::db5BITS:
      return "5 data bits";
    case TComPortDataBits::db6BITS:
      return "6 data bits";
    case TComPortDataBits::db7BITS:
      return "7 data bits";
    case TComPortDataBits::db8BITS:
      return "8 data bits";
  }
  return "the data bits";
}

std::string Describe(TComPortStopBits bits) {
  switch (bits) {
    case TComPortStopBits::sb1BITS:
      return "1 stop bit";
    case TComPortStopBits::sb1HALFBITS:
      return "1.5 stop bits";
    case TComPortStopBits::sb2BITS:
      return "2 stop bits";
  }
  return "the stop bits";
}

// Linux numbers the slave sides of Unix98 pseudo-terminals with the device majors 136 to
// 143 (the kernel's devices.txt).
bool IsPseudoTerminal(int descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned int device_major = major(info.st_rdev);
  return device_major >= 136 && device_major <= 143;
}

// Whatever the device's last user left (a program killed on it, stty), down to a known
// state: raw bytes at the logger's rate, the receiver on, modem lines ignored (the logger has
// none, and a carrier that drops must not hang the line up), no flow control, no parity
// checks or marks, no echo, no translation of either direction, and reads that return what
// has arrived. The line's own settings are applied on top of it (QSerialPort's parity adds
// IGNPAR: a garbled byte is dropped rather than turned into a NUL that cuts the reply).
bool ResetToRawLine(int descriptor) {
  termios raw{};
  raw.c_cflag = CS8 | CREAD | CLOCAL | HUPCL;
  raw.c_cc[VSTART] = 0x11;
  raw.c_cc[VSTOP] = 0x13;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::cfsetispeed(&raw, B1200);
  ::cfsetospeed(&raw, B1200);
  return ::tcsetattr(descriptor, TCSANOW, &raw) == 0;
}

// The diagnosis goes on a line of its own below the system's reason.
void AppendAdvice(std::string& reason, const std::string& advice) {
  if (!advice.empty()) reason.append("\n").append(advice);
}

}  // namespace

TCommPortDriver::TCommPortDriver() {
  receive_buffer_.assign(in_buf_size_, '\0');
  chunk_buffer_.assign(in_buf_size_, '\0');
  poll_timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&poll_timer_, &QTimer::timeout, &poll_timer_, [this] { PollReceive(); });
  quiet_timer_.setTimerType(Qt::PreciseTimer);
  quiet_timer_.setSingleShot(true);
  QObject::connect(&quiet_timer_, &QTimer::timeout, &quiet_timer_,
                   [this] { HandOverAfterQuiet(); });
  output_timer_.setSingleShot(true);
  QObject::connect(&output_timer_, &QTimer::timeout, &output_timer_, [this] { GiveUpWriting(); });
  QObject::connect(&port_, &QSerialPort::bytesWritten, &port_, [this] { TakeBytesWritten(); });
  QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] { TakeLineEnds(); });
  QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                   [this](QSerialPort::SerialPortError error) { HandlePortError(error); });
}

TCommPortDriver::~TCommPortDriver() { ClosePort(); }

bool TCommPortDriver::OpenPort() {
  if (IsPortOpen()) return true;
  last_open_error_.clear();
  last_open_error_kind_ = PortOpenError::None;

  port_.setPortName(QString::fromUtf8(DevicePath()));
  // QSerialPort applies the settings it keeps in one tcsetattr() as it opens. The C library
  // reads the terminal back after that call and fails it with EINVAL when it changed nothing
  // and the parity asked for is not there, which is what a pseudo-terminal does with parity
  // once a program killed on it has left every other setting as this open wants it. The open
  // therefore asks for whole bytes without parity, which every terminal takes; the line's
  // own settings follow on the open device.
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setReadBufferSize(in_buf_size_);
  if (!port_.open(QIODevice::ReadWrite)) {
    RecordOpenFailure();
    port_.clearError();
    return false;
  }
  const int descriptor = static_cast<int>(port_.handle());
  on_pseudo_terminal_ = IsPseudoTerminal(descriptor);
  // QSerialPort's lock file keeps out programs that honour lock files; TIOCEXCL keeps out
  // every other open of the device but root's.
  if (::ioctl(descriptor, TIOCEXCL) != 0) {
    FailOpen(std::string("cannot be opened exclusively (") + std::strerror(errno) + ")");
    return false;
  }
  if (!ResetToRawLine(descriptor)) {
    FailOpen(std::string("cannot be set to a raw line (") + std::strerror(errno) + ")");
    return false;
  }
  if (const std::optional<std::string> refused = ApplyLineSettings()) {
    FailOpen(*refused);
    return false;
  }
  if (framing_ == ReplyFraming::PollInterval) poll_timer_.start(polling_delay_ms_);
  return true;
}

void TCommPortDriver::FailOpen(const std::string& reason) {
  port_.close();
  port_.clearError();
  last_open_error_kind_ = PortOpenError::Other;
  last_open_error_ = DevicePath() + ": " + reason;
}

void TCommPortDriver::RecordOpenFailure() {
  const std::string path = DevicePath();
  std::string reason = ToStd(port_.errorString());
  switch (port_.error()) {
    case QSerialPort::DeviceNotFoundError:
      last_open_error_kind_ = PortOpenError::NoSuchDevice;
      AppendAdvice(reason, MissingDeviceAdvice(path, IsBrlttyInstalled()));
      break;
    case QSerialPort::PermissionError:
      // Qt reports a held lock file and a refused open alike; the file's access rights
      // tell them apart.
      if (::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        last_open_error_kind_ = PortOpenError::PermissionDenied;
        reason = std::strerror(EACCES);
      } else {
        last_open_error_kind_ = PortOpenError::Busy;
        reason = std::string(std::strerror(EBUSY)) + " (in use by another program)";
        AppendAdvice(reason,
                     BusyDeviceAdvice(FindDeviceHolders(path), IsProcessRunning("ModemManager")));
      }
      break;
    default:
      last_open_error_kind_ = PortOpenError::Other;
      break;
  }
  last_open_error_ = path + ": " + reason;
}

void TCommPortDriver::ClosePort() {
  if (!IsPortOpen()) return;
  poll_timer_.stop();
  quiet_timer_.stop();
  // Bytes queued a moment ago still go, the kernel takes a command whole; not to a device
  // that failed, which would only fail again.
  if (port_.error() == QSerialPort::NoError) port_.flush();
  ForgetOutput();
  received_size_ = 0;
  port_.close();
}

bool TCommPortDriver::IsPortOpen() const { return port_.isOpen(); }

void TCommPortDriver::SetComPort(TComPortNumber port) {
  if (!IsPortOpen()) com_port_ = port;
}

void TCommPortDriver::SetDevicePaths(const DevicePathMap& paths) { device_paths_ = paths; }

std::string TCommPortDriver::DevicePath() const {
  return device_paths_[static_cast<std::size_t>(com_port_)];
}

std::string TCommPortDriver::LineSettings() const {
  return std::to_string(kBaudRate) + " baud, " + Describe(data_bits_) + ", even parity, " +
         Describe(stop_bits_) +
         (framing_ == ReplyFraming::LineEnd ? ", replies at line end" : ", replies per poll");
}

std::string TCommPortDriver::DeviceGroup() const {
  struct stat info {};
  if (::stat(DevicePath().c_str(), &info) != 0) return {};
  const group* owner = ::getgrgid(info.st_gid);
  return owner != nullptr ? owner->gr_name : std::string();
}

void TCommPortDriver::SetComPortDataBits(TComPortDataBits data_bits) {
  data_bits_ = data_bits;
  ApplyLineSettingsWhileOpen();
}

void TCommPortDriver::SetComPortStopBits(TComPortStopBits stop_bits) {
  stop_bits_ = stop_bits;
  ApplyLineSettingsWhileOpen();
}

void TCommPortDriver::SetComPortInBufSize(std::uint16_t size) {
  if (IsPortOpen()) return;
  in_buf_size_ = size;
  receive_buffer_.assign(size, '\0');
  chunk_buffer_.assign(size, '\0');
}

void TCommPortDriver::SetComPortPollingDelay(std::uint16_t delay_ms) {
  if (delay_ms == polling_delay_ms_) return;
  polling_delay_ms_ = delay_ms;
  if (IsPortOpen() && framing_ == ReplyFraming::PollInterval) poll_timer_.start(polling_delay_ms_);
}

void TCommPortDriver::SetFraming(ReplyFraming framing) {
  if (framing == framing_) return;
  framing_ = framing;
  if (!IsPortOpen()) return;
  switch (framing_) {
    case ReplyFraming::PollInterval:
      quiet_timer_.stop();
      poll_timer_.start(polling_delay_ms_);
      break;
    case ReplyFraming::LineEnd:
      poll_timer_.stop();
      // Takes up what arrived under the poll, once the line is quiet.
      quiet_timer_.start(QuietTimeMs());
      break;
  }
}

int TCommPortDriver::QuietTimeMs() const {
  return tempovik::QuietTimeMs(kBaudRate, BitsPerCharacter(data_bits_, kParity, stop_bits_));
}

// Applies the line settings to the open port and discards both queues; returns the first
// setting the device refused. DTR and RTS are not checked: a pseudo-terminal refuses them,
// and the line still works.
std::optional<std::string> TCommPortDriver::ApplyLineSettings() {
  if (!IsPortOpen()) return std::nullopt;
  std::optional<std::string> refused = SetPortLineSettings();
  port_.setDataTerminalReady(true);
  port_.setRequestToSend(false);
  port_.clearError();
  PurgePort();
  return refused;
}

// A refused setting leaves the line other than the logger's, where every reply would be
// garbled or missing; the port is closed rather than left open on it.
void TCommPortDriver::ApplyLineSettingsWhileOpen() {
  if (const std::optional<std::string> refused = ApplyLineSettings()) LoseConnection(*refused);
}

// Applies each setting to the open device and says which one the device refused.
std::optional<std::string> TCommPortDriver::SetPortLineSettings() {
  const auto refusal = [this](const std::string& setting) {
    return "the device refused " + setting + " (" + ToStd(port_.errorString()) + ")";
  };
  if (!port_.setBaudRate(kBaudRate)) return refusal(std::to_string(kBaudRate) + " baud");
  if (!port_.setDataBits(ToQt(data_bits_))) return refusal(Describe(data_bits_));
  // A pseudo-terminal keeps no parity bit; the bytes are the same without it.
  if (!port_.setParity(kParity) && !on_pseudo_terminal_) return refusal("even parity");
  if (!port_.setStopBits(ToQt(stop_bits_))) return refusal(Describe(stop_bits_));
  if (!port_.setFlowControl(QSerialPort::NoFlowControl)) return refusal("no flow control");
  return std::nullopt;
}

void TCommPortDriver::PurgePort() {
  port_.clear(QSerialPort::AllDirections);
  ForgetOutput();
  received_size_ = 0;
  quiet_timer_.stop();
}

void TCommPortDriver::PollReceive() {
  if (!IsPortOpen()) return;
  ReadArrived();
  if (received_size_ > 0) HandOver(received_size_);
}

// Each arrival: hands over the complete lines, and waits for quiet with the rest.
void TCommPortDriver::TakeLineEnds() {
  if (framing_ != ReplyFraming::LineEnd || handing_over_ || !IsPortOpen()) return;
  ReadArrived();
  for (;;) {
    const std::size_t ready = HandOverLength(
        std::string_view(receive_buffer_.data(), received_size_), receive_buffer_.size());
    if (ready == 0) break;
    HandOver(ready);
    // The handler may have closed the port or changed the framing.
    if (!IsPortOpen() || framing_ != ReplyFraming::LineEnd) return;
    // What arrived while the handler ran.
    ReadArrived();
  }
  if (received_size_ > 0) {
    quiet_timer_.start(QuietTimeMs());
  } else {
    quiet_timer_.stop();
  }
}

void TCommPortDriver::HandOverAfterQuiet() {
  if (framing_ != ReplyFraming::LineEnd || !IsPortOpen()) return;
  // Bytes that came since the last arrival was taken, or that are still on their way, mean
  // the line was not quiet.
  if (handing_over_ || MoreOnTheWay()) {
    quiet_timer_.start(QuietTimeMs());
    return;
  }
  if (ReadArrived()) {
    TakeLineEnds();
    return;
  }
  if (received_size_ == 0) return;
  HandOver(received_size_);
  // What arrived while the handler ran.
  TakeLineEnds();
}

// Appends what QSerialPort has read to the bytes not yet handed over, as far as the
// receive buffer goes; true when it took any.
bool TCommPortDriver::ReadArrived() {
  const std::size_t room = receive_buffer_.size() - received_size_;
  if (room == 0) return false;
  const qint64 size =
      port_.read(receive_buffer_.data() + received_size_, static_cast<qint64>(room));
  if (size <= 0) return false;
  received_size_ += static_cast<std::size_t>(size);
  return true;
}

// Bytes the device has received that QSerialPort has not read yet: its read notification
// may come after the quiet timer in the same turn of the event loop.
bool TCommPortDriver::MoreOnTheWay() const {
  int waiting = 0;
  return ::ioctl(static_cast<int>(port_.handle()), FIONREAD, &waiting) == 0 && waiting > 0;
}

// Hands the first `length` bytes not yet handed over to `OnReceiveData`.
void TCommPortDriver::HandOver(std::size_t length) {
  std::memcpy(chunk_buffer_.data(), receive_buffer_.data(), length);
  std::memmove(receive_buffer_.data(), receive_buffer_.data() + length, received_size_ - length);
  received_size_ -= length;
  if (!OnReceiveData) return;
  // A poll may come in a modal box's event loop while the handler runs, as it always could.
  const bool nested = handing_over_;
  handing_over_ = true;
  OnReceiveData(chunk_buffer_.data(), static_cast<std::int32_t>(length));
  handing_over_ = nested;
}

std::int32_t TCommPortDriver::SendBytes(const char* data, std::int32_t count) {
  if (!IsPortOpen() || count <= 0) return 0;
  const qint64 queued = port_.write(data, count);
  if (queued <= 0) return 0;
  output_queued_ += queued;
  if (!output_timer_.isActive()) output_timer_.start(output_timeout_ms_);
  return static_cast<std::int32_t>(queued);
}

// QSerialPort tells of bytes gone once the device takes more, or all went.
void TCommPortDriver::TakeBytesWritten() {
  if (port_.bytesToWrite() > 0) {
    output_timer_.start(output_timeout_ms_);
    return;
  }
  ForgetOutput();
  // The reply to what just went out gets the whole interval.
  if (framing_ == ReplyFraming::PollInterval && IsPortOpen()) poll_timer_.start(polling_delay_ms_);
}

// Nothing went for `OutputTimeout` ms: what still waits is dropped, so that it never goes
// out later, in the middle of another exchange.
void TCommPortDriver::GiveUpWriting() {
  if (!IsPortOpen() || port_.bytesToWrite() == 0) return;
  const auto queued = static_cast<std::int32_t>(output_queued_);
  const auto sent = static_cast<std::int32_t>(output_queued_ - port_.bytesToWrite());
  port_.clear(QSerialPort::Output);
  ForgetOutput();
  if (OnSendTimedOut) OnSendTimedOut(sent, queued);
}

void TCommPortDriver::ForgetOutput() {
  output_timer_.stop();
  output_queued_ = 0;
}

// Without this the port stays open on a dead device, and QSerialPort reports the failure
// again on every turn of the event loop. Its error text is not used: after a hang-up it
// names whichever call failed last ("Inappropriate ioctl for device").
void TCommPortDriver::HandlePortError(QSerialPort::SerialPortError error) {
  std::string reason;
  switch (error) {
    // A hang-up or an unplugged adapter shows as either of these.
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
      reason = "device no longer available";
      break;
    case QSerialPort::WriteError:
      reason = "writing to the device failed";
      break;
    default:
      return;
  }
  if (!IsPortOpen()) return;
  LoseConnection(reason);
}

void TCommPortDriver::LoseConnection(const std::string& reason) {
  ClosePort();
  if (OnConnectionLost) OnConnectionLost(reason);
}

}  // namespace tempovik
