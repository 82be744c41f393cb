#pragma once

#include "qt/comm_port_driver.h"
#include "qt/ini_settings_file.h"
#include "qt/widgets/kvtint.h"

namespace tempovik {

// Everything one run of the program owns: the serial driver `Comm1`, the settings file, the
// working directory and the main window `kvtint`, wired together. Needs a QApplication.
// Members are destroyed in reverse order: the window first, then the driver closes the port.
class Application {
 public:
  Application();

  Tkvtint& kvtint() { return kvtint_; }
  TCommPortDriver& Comm1() { return comm1_; }

 private:
  TCommPortDriver comm1_;
  IniSettingsFile settings_;
  ProcessWorkingDirectory directory_;
  Tkvtint kvtint_;
};

}  // namespace tempovik
