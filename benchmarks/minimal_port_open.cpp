// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of cli_readout.sh: the least a Qt program does to send the logger its first
// byte. It starts a QCoreApplication, opens the port on the logger's line settings, writes
// one byte and ends.
//   minimal_port_open DEVICE
#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DEVICE\n", argv[0]);
    return 2;
  }
  QSerialPort port(QString::fromLocal8Bit(argv[1]));
  port.setBaudRate(1200);
  port.setDataBits(QSerialPort::Data8);
  port.setParity(QSerialPort::EvenParity);
  port.setStopBits(QSerialPort::TwoStop);
  if (!port.open(QIODevice::ReadWrite)) {
    std::fprintf(stderr, "%s\n", port.errorString().toLocal8Bit().constData());
    return 1;
  }
  port.write("#", 1);
  return port.waitForBytesWritten(2000) ? 0 : 1;
}
