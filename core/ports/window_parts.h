// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tempovik {

// What the logic names of the main window beyond its typed operations. Texts that go to
// the window are byte strings exactly as the logger or the operator produced them; the
// window shows them as plain text, never as markup.

enum class MenuItem {
  ddmm1,
  mmdd1,
  N1stopbit1,
  N2stopbits1,
  FastReadout1,
};

enum class MessageKind {
  Warning,      // title "Warning", one "OK" button
  Information,  // title "Information", one "OK" button
  Plain,        // no icon, the application title, one "OK" button
  Error,        // the application title, one "OK" button
};

}  // namespace tempovik
