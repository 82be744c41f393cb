// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tempovik {

// The logger's bytes and the notepad's lines are Latin-1: one byte, one character. Texts
// for display (status, messages, paths, system errors) are UTF-8. This is the one place a
// Latin-1 text becomes UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);
// The same, appended to `out` (for writers that build a long text piece by piece).
void AppendLatin1AsUtf8(std::string& out, std::string_view latin1);

}  // namespace tempovik
