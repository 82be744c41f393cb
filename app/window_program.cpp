// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_program.h"

#include <QTimer>
#include <string_view>
#include <utility>

#include "qt/widgets/limits_dialog.h"

namespace tempovik {

// Builds the window with the parts behind it and joins them in both directions: dialogue events
// pass through the gate to the window's faces, and the window's commands reach the parts through
// the handlers attached last. Members are initialised in the order the header declares them,
// whatever the order of this list, so a part takes references to earlier ones; a callback may name
// a later one, as the clear guard's does `dialogue_`, provided it is not called during
// construction. `list_serial_ports` is copied for start-up before being moved into
// `serial_ports_`, so those two members must keep their order.
WindowProgram::WindowProgram(WindowProgramParts parts)
    : window_(parts.default_directory),
      presenter_(window_),
      printer_(&window_),
      clear_warning_(window_),
      // "Read out first" starts the read-out once the dialogue's own question has returned.
      clear_guard_(presenter_, clear_warning_,
                   [this] { QTimer::singleShot(0, &window_, [this] { dialogue_.Getdata(); }); }),
      kept_first_(ahead_of_window_, window_faces_),
      dialogue_(parts.line, clear_guard_, std::move(parts.clock)),
      port_choice_(presenter_, parts.driver),
      startup_(StartupParts{
          .window = window_,
          .driver = parts.driver,
          .settings = parts.settings,
          .directory = parts.directory,
          .use_date_order = [this](DateOrder order) { dialogue_.SetDateMode(order); },
          .connect_port = [this] { port_choice_.ConnectPort(); },
          .use_port_devices = std::move(parts.use_port_devices),
          .default_directory = parts.default_directory,
          .log = std::move(parts.log),
          .first_start = parts.first_start,
          .list_serial_ports = parts.list_serial_ports,
      }),
      print_commands_(window_, printer_),
      record_views_(window_, parts.settings, printer_,
                    [this]() -> const RecordSet& { return current_readout_.Records(); }),
      serial_ports_(startup_, port_choice_, parts.driver, std::move(parts.list_serial_ports)),
      archive_browser_(
          window_, window_.NotepadControl(), record_views_, [this] { return dialogue_.DateMode(); },
          [this](std::string_view status) { window_.ShowStatus(status); }) {
  window_faces_.Add(clear_guard_);
  window_faces_.Add(presenter_);
  window_faces_.Add(current_readout_);
  // The gate has held a reference to `window_faces_` since it was built, so the faces added above
  // are in place before the first event can come through here.
  dialogue_.Listen(kept_first_);
  window_.Attach(KvtintHandlers{.dialogue = dialogue_,
                                .port_choice = port_choice_,
                                .startup = startup_,
                                .printing = print_commands_,
                                .record_views = record_views_,
                                .serial_ports = serial_ports_,
                                .archive_location = std::move(parts.archive_location),
                                .archive = archive_browser_,
                                .edit_limits =
                                    [this, &settings = parts.settings] {
                                      // `settings` is bound to the caller's object, not to
                                      // `parts`, which is gone once the constructor returns; the
                                      // handler therefore needs that object to outlive the window.
                                      LimitsDialog dialog(settings, &window_);
                                      dialog.exec();
                                    },
                                .settings = &parts.settings});
}

}  // namespace tempovik
