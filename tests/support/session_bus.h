// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private session bus for one test, and a Notifications service on it that keeps what it
// is sent: the desktop notifications reach the test instead of the user's desktop.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <vector>

namespace tempovik::testing {

// `dbus-daemon --session` as a child, on its own socket.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    process_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!process_.waitForReadyRead(5000)) return;
    address_ = QString::fromUtf8(process_.readLine().trimmed());
  }
  ~PrivateSessionBus() {
    // A name stays with its connection until it is let go: the next test's bus needs it.
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    process_.terminate();
    if (!process_.waitForFinished(2000)) process_.kill();
    process_.waitForFinished(2000);
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the daemon did not start.
  const QString& Address() const { return address_; }
  // A connection of this process's own to the bus, under `name`.
  QDBusConnection Connect(const QString& name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  QProcess process_;
  QString address_;
  QStringList names_;
};

struct ReceivedNotification {
  QString app_name;
  QString summary;
  QString body;
};

// Answers org.freedesktop.Notifications.Notify as a desktop does, and keeps each call.
class NotificationsService : public QDBusVirtualObject {
 public:
  // False when the name or the object could not be had on `bus`.
  bool Register(QDBusConnection bus) {
    return bus.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
           bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
  }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("Notify")) return false;
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 5) return false;
    received.push_back({arguments[0].toString(), arguments[3].toString(), arguments[4].toString()});
    connection.send(
        message.createReply(QVariant::fromValue(static_cast<quint32>(received.size()))));
    if (on_received) on_received();
    return true;
  }

  std::vector<ReceivedNotification> received;
  std::function<void()> on_received;
};

// Runs the event loop until `done`, looking again each time something calls Wake (the
// events that may make it true), or until the deadline.
class EventWaiter {
 public:
  void Wake() { loop_.quit(); }
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 10'000) {
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop_, [&] {
      expired = true;
      loop_.quit();
    });
    deadline.start(timeout_ms);
    while (!done() && !expired) loop_.exec();
    return done();
  }

 private:
  QEventLoop loop_;
};

}  // namespace tempovik::testing
