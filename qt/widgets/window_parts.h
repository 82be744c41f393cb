// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tempovik {

// The main window's controls that its operations name; the controls keep their historic
// names.

enum class Label {
  Label1,  // the status line
  SerialLabel,
  TimeDateLabel,
  UnitsLabel,
  VersionLabel,
  CapacityLabel,
  StationsLabel,
};

// Controls whose enabled or visible state changes.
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

}  // namespace tempovik
