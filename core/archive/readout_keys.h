// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "core/dialogue/readout_data.h"

namespace tempovik {

// One-word names of how a read-out started and how it ended, that never change: the archive
// stores them, and logs and listings may show them.
constexpr std::string_view KeyOf(ReadoutTrigger trigger) {
  switch (trigger) {
    case ReadoutTrigger::ReadStart:
      return "read-start";
    case ReadoutTrigger::ClearMemory:
      return "clear-memory";
    case ReadoutTrigger::RecoverMemory:
      return "recover-memory";
  }
  return "read-start";
}

constexpr std::string_view KeyOf(ReadoutEnd end) {
  switch (end) {
    case ReadoutEnd::Complete:
      return "complete";
    case ReadoutEnd::Stopped:
      return "stopped";
    case ReadoutEnd::Restarted:
      return "restarted";
    case ReadoutEnd::ConnectionLost:
      return "connection-lost";
    case ReadoutEnd::ProgramClosed:
      return "program-closed";
  }
  return "stopped";
}

constexpr std::optional<ReadoutTrigger> TriggerFromKey(std::string_view key) {
  for (ReadoutTrigger trigger :
       {ReadoutTrigger::ReadStart, ReadoutTrigger::ClearMemory, ReadoutTrigger::RecoverMemory}) {
    if (KeyOf(trigger) == key) return trigger;
  }
  return std::nullopt;
}

constexpr std::optional<ReadoutEnd> EndFromKey(std::string_view key) {
  for (ReadoutEnd end : {ReadoutEnd::Complete, ReadoutEnd::Stopped, ReadoutEnd::Restarted,
                         ReadoutEnd::ConnectionLost, ReadoutEnd::ProgramClosed}) {
    if (KeyOf(end) == key) return end;
  }
  return std::nullopt;
}

}  // namespace tempovik
