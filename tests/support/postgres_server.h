// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

#include "core/archive/archive_settings.h"

namespace tempovik::archive_testing {

// A PostgreSQL server of its own in a temporary folder, reachable only on a Unix socket
// there, with the superuser "tempovik" trusted. initdb and pg_ctl refuse to run as root,
// so under root (as in CI) they run as the unprivileged user "postgres".
// Every wait is pg_ctl's own, with its deadline.
class PostgresServer {
 public:
  PostgresServer() {
    if (!directory_.isValid()) {
      problem_ = "no temporary folder";
      return;
    }
    if (!HandToServerUser(directory_.path())) return;
    if (!Run("initdb", {"-D", DataDirectory(), "-U", kSuperuser, "--auth=trust", "-E", "UTF8",
                        "--locale=C", "--no-sync"})) {
      return;
    }
    QFile config(DataDirectory() + "/postgresql.conf");
    if (!config.open(QIODevice::Append)) {
      problem_ = "postgresql.conf cannot be written";
      return;
    }
    // The server's own durability is not under test here; the archive's is, on SQLite.
    config.write("listen_addresses = ''\nunix_socket_directories = '" + directory_.path().toUtf8() +
                 "'\nport = " + QByteArray::number(kPort) +
                 "\nfsync = off\nmax_connections = 40\n");
    config.close();
    ready_ = Start();
  }

  ~PostgresServer() {
    if (ready_) Run("pg_ctl", {"-D", DataDirectory(), "-m", "immediate", "-w", "-t", "60", "stop"});
  }

  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Problem() const { return problem_; }

  // The server goes away at once, as a crashed or unplugged one would.
  bool Kill() {
    return Run("pg_ctl", {"-D", DataDirectory(), "-m", "immediate", "-w", "-t", "60", "stop"});
  }
  bool Start() {
    return Run("pg_ctl", {"-D", DataDirectory(), "-l", directory_.filePath("server.log"), "-w",
                          "-t", "60", "start"});
  }

  // A new, empty database on this server; its name is made here, never from outside.
  std::string CreateDatabase() {
    const std::string name = "archive_" + std::to_string(++databases_);
    {
      QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "tempovik-test-admin");
      admin.setHostName(directory_.path());
      admin.setPort(kPort);
      admin.setUserName(kSuperuser);
      admin.setDatabaseName("postgres");
      if (!admin.open()) {
        problem_ = admin.lastError().text().toStdString();
      } else {
        QSqlQuery create(admin);
        if (!create.exec(QString::fromStdString("CREATE DATABASE " + name))) {
          problem_ = create.lastError().text().toStdString();
        }
      }
    }
    QSqlDatabase::removeDatabase("tempovik-test-admin");
    return name;
  }

  ArchiveSettings Settings(const std::string& database) const {
    ArchiveSettings settings;
    settings.driver = ArchiveDriver::Postgres;
    settings.host = directory_.path().toStdString();
    settings.port = kPort;
    settings.database = database;
    settings.user = kSuperuser;
    return settings;
  }

 private:
  static constexpr int kPort = 5432;
  static constexpr const char* kSuperuser = "tempovik";

  QString DataDirectory() const { return directory_.filePath("data"); }

  bool HandToServerUser(const QString& path) {
    if (geteuid() != 0) return true;
    const passwd* user = getpwnam("postgres");
    if (user == nullptr) user = getpwnam("nobody");
    if (user == nullptr) {
      problem_ = "no unprivileged user to run the server as";
      return false;
    }
    server_user_ = user->pw_name;
    if (chown(path.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0) {
      problem_ = "the temporary folder cannot be handed to " + std::string(user->pw_name);
      return false;
    }
    return true;
  }

  bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = QStringLiteral(TEMPOVIK_POSTGRES_BIN "/") + program;
    if (server_user_.isEmpty()) {
      process.start(path, arguments);
    } else {
      // util-linux's runuser lives in sbin, which not every PATH holds.
      QString runuser = QStandardPaths::findExecutable("runuser");
      if (runuser.isEmpty()) {
        runuser = QStandardPaths::findExecutable("runuser", {"/usr/sbin", "/sbin"});
      }
      process.start(runuser, QStringList{"-u", server_user_, "--", path} + arguments);
    }
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
      problem_ = (program + " failed: " + process.readAll()).toStdString();
      return false;
    }
    return true;
  }

  QTemporaryDir directory_;
  QString server_user_;
  bool ready_ = false;
  std::string problem_;
  int databases_ = 0;
};

}  // namespace tempovik::archive_testing
