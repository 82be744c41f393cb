// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tempovik {

// The canonical form of a read-out that its seal is the SHA-256 of (docs/archive.md, "Seals").
// Every value is written with its length, so that no choice of bytes in one field can pass
// for another field: the text is one line per value,
//
//   tempovik read-out seal 1
//   previous <the seal before, in hex, or nothing for the first>
//   <name> <length>:<bytes>       a value, or
//   <name> -                      a value the archive holds none of (NULL)
//
// in the order the archive writes them: the read-out's header, then for each raw reply its
// position, time and bytes, then for each record its position and fields.
class SealText {
 public:
  explicit SealText(std::string_view previous_seal);

  void Value(std::string_view name, std::optional<std::string_view> value);
  void Number(std::string_view name, std::optional<std::int64_t> value);
  // A temperature as the shortest text that reads back as the same double.
  void Decimal(std::string_view name, std::optional<double> value);

  const std::string& Text() const { return text_; }
  // Starts again after `previous_seal`, keeping the room already taken.
  void Restart(std::string_view previous_seal);
  // Forgets the text so far, once the hash has taken it, and goes on from there: a long
  // read-out is hashed piece by piece in the same room instead of as one text.
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// What a read-out's seal says of it, as verify reports it.
enum class SealKind {
  AtEnd,      // sealed as it ended, raw replies and all
  AtUpgrade,  // archived before raw replies were kept; sealed when the archive was upgraded
  AtPurge,    // never ended; sealed as it was purged
};

std::string_view KeyOf(SealKind kind);
std::optional<SealKind> SealKindFromKey(std::string_view key);

// The first 16 hex digits of a seal: enough to compare a printout with the archive.
std::string ShortSeal(std::string_view seal);

}  // namespace tempovik
