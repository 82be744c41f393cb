#pragma once

#include "app/window_program.h"
#include "qt/comm_port_driver.h"
#include "qt/ini_settings_file.h"

namespace tempovik {

// Everything one run of the windowed program owns: the serial driver `Comm1`, the settings
// file, the working directory and the window with the core behind it, wired together.
// Needs a QApplication. Members are destroyed in reverse order: the window and the core
// first, then the driver closes the port.
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Tkvtint& kvtint() { return program_.window(); }
  TCommPortDriver& Comm1() { return comm1_; }

 private:
  TCommPortDriver comm1_;
  IniSettingsFile settings_;
  ProcessWorkingDirectory directory_;
  WindowProgram program_;
};

}  // namespace tempovik
