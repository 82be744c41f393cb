// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tempovik::testing {

// A client of the X display of its own that does what a window manager does when the close
// button is clicked: it sends WM_DELETE_WINDOW to a window. It also waits, on the server's
// events, for a window to be unmapped.
//
// Each request is confirmed by a round trip before the next step: a client that sends and
// disconnects at once may lose its request, since a busy X server can take the hang-up
// before the bytes and drop them (about 3 in 100 on Xvfb right after a dialog closes).
class XCloseRequest {
 public:
  explicit XCloseRequest(const QString& display)
      : connection_(xcb_connect(display.toLocal8Bit().constData(), nullptr), &xcb_disconnect) {}

  bool Ok() const { return xcb_connection_has_error(connection_.get()) == 0; }

  // From now on the window's unmapping is seen; true when the window is there.
  bool Watch(const QString& window) {
    watched_ = WindowId(window);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    return xcb_request_check(connection_.get(),
                             xcb_change_window_attributes_checked(
                                 connection_.get(), watched_, XCB_CW_EVENT_MASK, &mask)) == nullptr;
  }

  // Blocks until the watched window is unmapped or destroyed, at most `timeout_ms`.
  bool WaitUntilUnmapped(int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    pollfd readable{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
        const int type = event->response_type & 0x7f;
        const bool gone =
            (type == XCB_UNMAP_NOTIFY &&
             reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == watched_) ||
            (type == XCB_DESTROY_NOTIFY &&
             reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == watched_);
        std::free(event);
        if (gone) return true;
      }
      if (!Ok() || deadline.hasExpired()) return false;
      ::poll(&readable, 1, static_cast<int>(deadline.remainingTime()));
    }
  }

  // Sends the window manager's close request to `window`; true once the server took it.
  bool RequestClose(const QString& window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = WindowId(window);
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    char bytes[32] = {};
    std::memcpy(bytes, &message, sizeof message);
    return xcb_request_check(connection_.get(),
                             xcb_send_event_checked(connection_.get(), 0, message.window,
                                                    XCB_EVENT_MASK_NO_EVENT, bytes)) == nullptr;
  }

 private:
  static xcb_window_t WindowId(const QString& window) {
    return static_cast<xcb_window_t>(window.toULong(nullptr, 0));
  }

  xcb_atom_t Atom(const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection_.get(),
            xcb_intern_atom(connection_.get(), 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
  xcb_window_t watched_ = XCB_WINDOW_NONE;
};

}  // namespace tempovik::testing
