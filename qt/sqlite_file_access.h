// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace tempovik {

// What SQLite in WAL mode needs to write an archive file, checked before SQLite opens it.
// Given a file it cannot write, SQLite opens it for reading without a word, fails at the
// first write with "attempt to write a readonly database", and leaves a -wal and a -shm
// with the file's own read-only mode behind, which then refuse every later writer too.
//
// Gives why `file` cannot be written, naming the first that refuses of the file, its -wal,
// its -shm and (when a -wal or -shm is still to be made) its folder, with the system's
// reason and what fixes it; none when all of them can be written or the file is new.
std::optional<std::string> SqliteWriteRefusal(const std::string& file);

// The companions of an SQLite file in WAL mode.
std::string WalFileOf(const std::string& file);
std::string ShmFileOf(const std::string& file);

}  // namespace tempovik
