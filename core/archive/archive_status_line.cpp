// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/archive_status_line.h"

namespace tempovik {
namespace {

constexpr std::string_view kNoticeSeparator = " \xe2\x80\x94 ";  // an em dash, in UTF-8

}  // namespace

void ArchiveStatusLine::ArchivingFailed(std::string_view message) {
  failure_ = std::string(message);
  SetCaption(Label::Label1, status_);
}

void ArchiveStatusLine::LoggerClockOff(std::string_view message) {
  // After the status of the read-out's end, which stays readable ("682 Records Found").
  std::string shown = Shown();
  if (!shown.empty()) shown.append(kNoticeSeparator);
  window_.SetCaption(Label::Label1, shown.append(message));
}

void ArchiveStatusLine::ReadoutStarted(const ReadoutStart&) { failure_.reset(); }

void ArchiveStatusLine::SetCaption(Label label, std::string_view text) {
  if (label != Label::Label1) {
    window_.SetCaption(label, text);
    return;
  }
  // `text` may be `status_` itself (a failure shows the status again): only `status_` is
  // read after it is replaced.
  status_ = std::string(text);
  window_.SetCaption(label, failure_ ? Shown() : status_);
}

std::string ArchiveStatusLine::Shown() const {
  // A blank status is not shown beside a notice.
  std::string shown = status_.find_first_not_of(' ') == std::string::npos ? std::string() : status_;
  if (!failure_) return shown;
  if (!shown.empty()) shown.append(kNoticeSeparator);
  return shown.append(*failure_);
}

}  // namespace tempovik
