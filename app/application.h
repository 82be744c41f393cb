#pragma once

#include "app/program_end.h"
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

  // The program's exit status once its event loop returned `loop_status`: 1 when the
  // window closed without the settings written, whose reason the operator or the log has.
  int ExitStatus(int loop_status) const;

 private:
  TCommPortDriver comm1_;
  IniSettingsFile settings_;
  ProcessWorkingDirectory directory_;
  WindowProgram program_;
  ProgramEnd program_end_;
};

}  // namespace tempovik
