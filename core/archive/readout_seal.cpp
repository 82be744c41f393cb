// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/readout_seal.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/ports/archive_evidence.h"

namespace tempovik {

// Builds a text of fixed layout from a read-out's values and turns seal kinds into stored words
// and back. Restart writes a heading with the previous seal, and each value then adds an entry of
// name, length and content. The entries stand in the order of the calls, so getting the same text
// again takes the same calls in the same order.
SealText::SealText(std::string_view previous_seal) { Restart(previous_seal); }

void SealText::Restart(std::string_view previous_seal) {
  text_.clear();
  text_.append("tempovik read-out seal 1\nprevious ").append(previous_seal).append("\n");
}

namespace {

// Decimal digits of `value`, in `digits`.
std::string_view DigitsOf(std::int64_t value, std::array<char, 24>& digits) {
  // 24 characters hold any 64-bit number, the longest having 20 with its sign. The view returned
  // points into `digits`, which must outlive it.
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return {digits.data(), static_cast<std::size_t>(written.ptr - digits.data())};
}

}  // namespace

void SealText::Value(std::string_view name, std::optional<std::string_view> value) {
  if (!value) {
    // A missing value writes "-" and an empty one "0:", so the two stay distinct.
    text_.append(name).append(" -\n");
    return;
  }
  std::array<char, 24> digits{};
  const std::string_view length = DigitsOf(static_cast<std::int64_t>(value->size()), digits);
  // One growth of the text and plain copies: verify writes a dozen values per record.
  const std::size_t at = text_.size();
  // Must match the copies below byte for byte: "unit" with "C" becomes "unit 1:C" and a line end,
  // 9 bytes. The length in front lets a value contain line ends without being taken for the next
  // entry.
  text_.resize(at + name.size() + 1 + length.size() + 1 + value->size() + 1);
  char* out = std::copy(name.begin(), name.end(), text_.data() + at);
  *out++ = ' ';
  out = std::copy(length.begin(), length.end(), out);
  *out++ = ':';
  out = std::copy(value->begin(), value->end(), out);
  *out = '\n';
}

void SealText::Number(std::string_view name, std::optional<std::int64_t> value) {
  if (!value) return Value(name, std::nullopt);
  std::array<char, 24> digits{};
  Value(name, DigitsOf(*value, digits));
}

void SealText::Decimal(std::string_view name, std::optional<double> value) {
  if (!value) return Value(name, std::nullopt);
  std::array<char, 32> digits{};
  // Without a precision this writes the shortest digits that read back as the same double,
  // whatever the locale: 21.5 gives "21.5".
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), *value);
  Value(name,
        std::string_view(digits.data(), static_cast<std::size_t>(written.ptr - digits.data())));
}

std::string_view KeyOf(SealKind kind) {
  switch (kind) {
    case SealKind::AtEnd:
      return "at-end";
    case SealKind::AtUpgrade:
      return "at-upgrade";
    case SealKind::AtPurge:
      return "at-purge";
  }
  return "at-end";
}

std::optional<SealKind> SealKindFromKey(std::string_view key) {
  // Compares through KeyOf, so each word is spelled in one place; an unknown word gives none.
  for (SealKind kind : {SealKind::AtEnd, SealKind::AtUpgrade, SealKind::AtPurge}) {
    if (KeyOf(kind) == key) return kind;
  }
  return std::nullopt;
}

std::string ShortSeal(std::string_view seal) { return std::string(seal.substr(0, 16)); }

bool GivesAReason(std::string_view reason) {
  // One character that is not white space is enough; an empty reason gives false.
  return reason.find_first_not_of(" \t\r\n\v\f") != std::string_view::npos;
}

}  // namespace tempovik
