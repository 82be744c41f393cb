// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tempovik {

// The parts of the main window that the program's logic names. Texts that go to the
// window are byte strings of single-byte (Latin-1) characters exactly as the logger or the
// operator produced them; the window shows them as plain text, never as markup.

enum class Label {
  Label1,  // the status line
  SerialLabel,
  TimeDateLabel,
  UnitsLabel,
  VersionLabel,
  CapacityLabel,
  StationsLabel,
};

// Controls whose enabled or visible state the logic changes.
enum class Control {
  ReadButton,
  StationButton,
  SetButton,
  ListBox1,
  StationEdit,
  CheckBox1,
  SetListBox,
  SetGroup,
  alphaButton,
  NumerButton,
};

enum class ListBox {
  ListBox1,
  SetListBox,
};

enum class RadioButton {
  Com1RadioButton,
  Com2RadioButton,
  Com3RadioButton,
  Com4RadioButton,
  alphaButton,
  NumerButton,
};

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
