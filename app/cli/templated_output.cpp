// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/templated_output.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tempovik {
namespace {

// A name taken this many times over is a sign of something wrong, not of many read-outs.
constexpr int kMaxNumbered = 999;

QString Local8(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

}  // namespace

TemplatedOutput::TemplatedOutput(std::string file_template,
                                 std::function<std::optional<std::int64_t>()> archived_readout)
    : template_(std::move(file_template)), archived_readout_(std::move(archived_readout)) {}

Result<QString> TemplatedOutput::ProvisionalPath() {
  // Cut at the first placeholder, then back to the last slash: "/data/lab/{serial}-{date}.csv"
  // gives "/data/lab/", and "{serial}.csv" gives the current folder. Without a placeholder find()
  // returns npos, which min() turns into the whole length.
  const std::string fixed = template_.substr(0, std::min(template_.find('{'), template_.size()));
  const std::size_t slash = fixed.rfind('/');
  const QString folder =
      slash == std::string::npos ? QStringLiteral(".") : Local8(fixed.substr(0, slash + 1));
  if (!QDir().mkpath(folder)) {
    return Result<QString>::Failed("cannot make the folder " + folder.toStdString());
  }
  // The process id keeps the files of read-outs running at once in one folder apart. Name()
  // hard-links this file, which works only within one file system, so it has to lie on the same
  // one as the final name.
  return QDir(folder).filePath(QStringLiteral(".tempovik-readout-%1.part").arg(::getpid()));
}

Result<std::string> TemplatedOutput::Name(const QString& provisional) {
  // Asked here and not earlier, since the number exists only once the read-out is archived. The
  // other facts come from OnEvent, so the events must have been delivered before this call.
  facts_.readout = archived_readout_ ? archived_readout_() : std::nullopt;
  const std::string wanted = ExpandOutputTemplate(template_, facts_);
  const QString folder = QFileInfo(Local8(wanted)).path();
  if (!QDir().mkpath(folder)) {
    return Result<std::string>::Failed("cannot make the folder " + folder.toStdString() +
                                       "; the records are in " + provisional.toStdString());
  }
  std::string name = wanted;
  for (int number = 2; number <= kMaxNumbered; ++number) {
    // link() never replaces a file, unlike rename(): two read-outs that want the same name
    // at once both keep their records.
    if (::link(provisional.toLocal8Bit().constData(), name.c_str()) == 0) {
      // Both names now lead to the same file, so removing this one leaves the records under the
      // new name.
      QFile::remove(provisional);
      return name;
    }
    // Only a taken name is worth another try; other errors leave the loop with errno still telling
    // the reason.
    if (errno != EEXIST) break;
    name = NumberedName(wanted, number);
  }
  return Result<std::string>::Failed("cannot name " + provisional.toStdString() + " " + wanted +
                                     ": " + std::strerror(errno));
}

void TemplatedOutput::OnEvent(const DialogueEvent& event) {
  std::visit(Overloaded{
                 [this](const ReadoutStarted& e) { facts_.started = e.start.at.local; },
                 [this](const SerialNumberRead& e) {
                   if (e.of_readout) facts_.serial_number = e.serial_number;
                 },
                 [](const auto&) {},
             },
             event);
}

}  // namespace tempovik
