// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/output_template.h"

#include <array>
#include <cstdio>

namespace tempovik {
namespace {

// Checks a file-name template and fills it in from the facts of one read-out.
// OutputTemplateProblem has to pass the text first, because ExpandOutputTemplate copies an unknown
// brace through unchanged and reports nothing. Both work from this table, so a placeholder added
// here also needs a branch in ExpandOutputTemplate, whose last else treats whatever remains as
// {readout}. NumberedName works on a finished name.
constexpr std::array<std::string_view, 4> kPlaceholders = {"{serial}", "{date}", "{time}",
                                                           "{readout}"};

bool KeptInFileName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// Different serial numbers can give the same name: "4/17" and "4 17" both become "4_17". A name
// made of dots alone has its first one replaced, so ".." becomes "_.".
std::string SerialForFileName(std::string_view serial_number) {
  if (serial_number.empty()) return "unknown";
  std::string name;
  for (const char c : serial_number) name += KeptInFileName(c) ? c : '_';
  // "." and ".." name folders.
  if (name.find_first_not_of('.') == std::string::npos) name.replace(0, 1, "_");
  return name;
}

std::string Digits(const char* format, int a, int b, int c) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), format, a, b, c);
  return text.data();
}

}  // namespace

std::optional<std::string> OutputTemplateProblem(std::string_view text) {
  if (text.empty()) return "the output template is empty";
  if (text.back() == '/') return "the output template \"" + std::string(text) + "\" names no file";
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    bool known = false;
    for (const std::string_view placeholder : kPlaceholders) {
      if (text.substr(at, placeholder.size()) == placeholder) known = true;
    }
    if (!known) {
      // With "{seriel}-x" the message quotes "{seriel}"; when no closing brace follows, it quotes
      // the opening brace alone.
      const std::size_t end = text.find('}', at);
      return "the output template has \"" +
             std::string(text.substr(at, end == std::string_view::npos ? 1 : end - at + 1)) +
             "\", which is none of {serial}, {date}, {time}, {readout}";
    }
  }
  return std::nullopt;
}

std::string ExpandOutputTemplate(std::string_view text, const OutputNameFacts& facts) {
  std::string name;
  while (!text.empty()) {
    bool replaced = false;
    for (const std::string_view placeholder : kPlaceholders) {
      // Only the template's own text is matched. Values go straight to `name` and are not scanned
      // again.
      if (!text.starts_with(placeholder)) continue;
      if (placeholder == "{serial}") {
        name += SerialForFileName(facts.serial_number);
      } else if (placeholder == "{date}") {
        name +=
            Digits("%04d-%02d-%02d", facts.started.year, facts.started.month, facts.started.day);
      } else if (placeholder == "{time}") {
        name +=
            Digits("%02d%02d%02d", facts.started.hour, facts.started.minute, facts.started.second);
      } else {
        name += facts.readout ? std::to_string(*facts.readout) : "unarchived";
      }
      text.remove_prefix(placeholder.size());
      replaced = true;
      break;
    }
    if (!replaced) {
      name += text.front();
      text.remove_prefix(1);
    }
  }
  return name;
}

std::string NumberedName(std::string_view taken, int number) {
  const std::size_t slash = taken.rfind('/');
  const std::size_t dot = taken.rfind('.');
  // The dot must lie past the first character of the last path component. "/a.b/x" therefore gives
  // "/a.b/x-2", and ".csv" gives ".csv-2".
  const bool has_extension =
      dot != std::string_view::npos && dot > (slash == std::string_view::npos ? 0 : slash + 1);
  const std::size_t cut = has_extension ? dot : taken.size();
  return std::string(taken.substr(0, cut)) + "-" + std::to_string(number) +
         std::string(taken.substr(cut));
}

}  // namespace tempovik
