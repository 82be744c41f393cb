#include "qt/comm_port_driver.h"

#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <cstring>

#include "core/send_timeout.h"

namespace tempovik {

namespace {

constexpr std::array<qint32, 13> kBaudRates = {110,   300,   600,   1200,  2400,  4800,  9600,
                                               14400, 19200, 38400, 56000, 57600, 115200};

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

QSerialPort::Parity ToQt(TComPortParity parity) {
  switch (parity) {
    case TComPortParity::ptNONE:
      return QSerialPort::NoParity;
    case TComPortParity::ptODD:
      return QSerialPort::OddParity;
    case TComPortParity::ptEVEN:
      return QSerialPort::EvenParity;
    case TComPortParity::ptMARK:
      return QSerialPort::MarkParity;
    case TComPortParity::ptSPACE:
      return QSerialPort::SpaceParity;
  }
  return QSerialPort::EvenParity;
}

// QSerialPort offers one kind of flow control at a time; RTS/CTS wins when both are set.
QSerialPort::FlowControl ToQt(TComPortHwHandshaking hw, TComPortSwHandshaking sw) {
  if (hw == TComPortHwHandshaking::hhRTSCTS) return QSerialPort::HardwareControl;
  if (sw == TComPortSwHandshaking::shXONXOFF) return QSerialPort::SoftwareControl;
  return QSerialPort::NoFlowControl;
}

std::string ToStd(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The open port's output, as SendWithTimeout sees it.
class PortOutputQueue : public OutputQueue {
 public:
  explicit PortOutputQueue(QSerialPort& port) : port_(port) {}

  std::int64_t Pending() const override { return port_.bytesToWrite(); }
  std::int64_t Enqueue(const char* data, std::int64_t count) override {
    return port_.write(data, count);
  }
  WaitResult WaitForBytesWritten(int timeout_ms) override {
    if (port_.waitForBytesWritten(timeout_ms)) return WaitResult::Progress;
    return port_.error() == QSerialPort::TimeoutError ? WaitResult::TimedOut : WaitResult::Failed;
  }
  void DiscardPending() override { port_.clear(QSerialPort::Output); }

 private:
  QSerialPort& port_;
};

}  // namespace

TCommPortDriver::TCommPortDriver() {
  receive_buffer_.assign(in_buf_size_, '\0');
  poll_timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&poll_timer_, &QTimer::timeout, &poll_timer_, [this] { PollReceive(); });
  QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                   [this](QSerialPort::SerialPortError error) { HandlePortError(error); });
}

TCommPortDriver::~TCommPortDriver() { ClosePort(); }

bool TCommPortDriver::OpenPort() {
  if (IsPortOpen()) return true;
  last_open_error_.clear();
  last_open_error_kind_ = PortOpenError::None;

  port_.setPortName(QString::fromLocal8Bit(DevicePath()));
  SetPortLineSettings();
  port_.setReadBufferSize(in_buf_size_);
  if (!port_.open(QIODevice::ReadWrite)) {
    RecordOpenFailure();
    port_.clearError();
    return false;
  }
  // QSerialPort's lock file keeps out programs that honour lock files; TIOCEXCL keeps out
  // every other open of the device but root's.
  ::ioctl(static_cast<int>(port_.handle()), TIOCEXCL);
  ApplyLineSettings();
  poll_timer_.start(polling_delay_ms_);
  return true;
}

void TCommPortDriver::RecordOpenFailure() {
  const std::string path = DevicePath();
  std::string reason = ToStd(port_.errorString());
  switch (port_.error()) {
    case QSerialPort::DeviceNotFoundError:
      last_open_error_kind_ = PortOpenError::NoSuchDevice;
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
  port_.close();
}

bool TCommPortDriver::IsPortOpen() const { return port_.isOpen(); }

void TCommPortDriver::SetComPort(TComPortNumber port) {
  if (!IsPortOpen()) com_port_ = port;
}

void TCommPortDriver::SetDevicePaths(const DevicePathMap& paths) { device_paths_ = paths; }

const std::string& TCommPortDriver::DevicePath() const {
  return device_paths_[static_cast<std::size_t>(com_port_)];
}

std::string TCommPortDriver::DeviceGroup() const {
  struct stat info {};
  if (::stat(DevicePath().c_str(), &info) != 0) return {};
  const group* owner = ::getgrgid(info.st_gid);
  return owner != nullptr ? owner->gr_name : std::string();
}

void TCommPortDriver::SetComPortSpeed(TComPortBaudRate speed) {
  speed_ = speed;
  ApplyLineSettings();
}

void TCommPortDriver::SetComPortDataBits(TComPortDataBits data_bits) {
  data_bits_ = data_bits;
  ApplyLineSettings();
}

void TCommPortDriver::SetComPortStopBits(TComPortStopBits stop_bits) {
  stop_bits_ = stop_bits;
  ApplyLineSettings();
}

void TCommPortDriver::SetComPortParity(TComPortParity parity) {
  parity_ = parity;
  ApplyLineSettings();
}

void TCommPortDriver::SetComPortHwHandshaking(TComPortHwHandshaking handshaking) {
  hw_handshaking_ = handshaking;
  ApplyLineSettings();
}

void TCommPortDriver::SetComPortSwHandshaking(TComPortSwHandshaking handshaking) {
  sw_handshaking_ = handshaking;
  ApplyLineSettings();
}

void TCommPortDriver::SetComPortInBufSize(std::uint16_t size) {
  if (IsPortOpen()) return;
  in_buf_size_ = size;
  receive_buffer_.assign(size, '\0');
}

void TCommPortDriver::SetComPortPollingDelay(std::uint16_t delay_ms) {
  if (delay_ms == polling_delay_ms_) return;
  polling_delay_ms_ = delay_ms;
  if (IsPortOpen()) poll_timer_.start(polling_delay_ms_);
}

// Failures are not reported: a pseudo-terminal, for one, refuses DTR and RTS, and the line
// still works.
void TCommPortDriver::ApplyLineSettings() {
  if (!IsPortOpen()) return;
  SetPortLineSettings();
  port_.setDataTerminalReady(enable_dtr_on_open_);
  if (hw_handshaking_ == TComPortHwHandshaking::hhNONE) port_.setRequestToSend(false);
  port_.clearError();
  PurgePort();
}

// QSerialPort keeps these while closed and applies them itself when it opens.
void TCommPortDriver::SetPortLineSettings() {
  port_.setBaudRate(kBaudRates[static_cast<std::size_t>(speed_)]);
  port_.setDataBits(ToQt(data_bits_));
  port_.setParity(ToQt(parity_));
  port_.setStopBits(ToQt(stop_bits_));
  port_.setFlowControl(ToQt(hw_handshaking_, sw_handshaking_));
}

void TCommPortDriver::PurgePort() { port_.clear(QSerialPort::AllDirections); }

void TCommPortDriver::PollReceive() {
  if (!IsPortOpen() || receive_buffer_.empty()) return;
  const qint64 size =
      port_.read(receive_buffer_.data(), static_cast<qint64>(receive_buffer_.size()));
  if (size > 0 && OnReceiveData)
    OnReceiveData(receive_buffer_.data(), static_cast<std::int32_t>(size));
}

std::int32_t TCommPortDriver::SendBytes(const char* data, std::int32_t count) {
  if (!IsPortOpen()) return 0;
  PortOutputQueue queue(port_);
  QElapsedTimer clock;
  clock.start();
  sending_ = true;
  const std::int32_t result = SendWithTimeout(
      queue, data, count, {.queue_size = out_buf_size_, .timeout_ms = output_timeout_ms_},
      [&] { return clock.elapsed(); });
  sending_ = false;
  if (loss_during_send_) {
    const std::string reason = *loss_during_send_;
    loss_during_send_.reset();
    LoseConnection(reason);
  }
  return result;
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
  if (sending_) {
    if (!loss_during_send_) loss_during_send_ = reason;
    return;
  }
  LoseConnection(reason);
}

void TCommPortDriver::LoseConnection(const std::string& reason) {
  ClosePort();
  if (OnConnectionLost) OnConnectionLost(reason);
}

}  // namespace tempovik
