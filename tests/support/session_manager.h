// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <csignal>
#include <functional>
#include <vector>

namespace tempovik::testing {

// A session manager for one client, speaking X session management (XSMP over ICE) as a
// desktop's does at logout: the client registers, is asked to save for a shutdown with
// interaction allowed, and is told to die. A program under test finds it through
// SESSION_MANAGER=Address().
class SessionManager {
 public:
  SessionManager() {
    // A client that has gone must not end the test: writes to it fail instead.
    previous_pipe_handler_ = std::signal(SIGPIPE, SIG_IGN);
    char error[256] = {};
    // No ICE authority file here: any local client may connect and speak XSMP.
    const IceHostBasedAuthProc anyone = [](char*) -> Bool { return True; };
    if (!SmsInitialize("tempovik-test", "1", &SessionManager::NewClient, this, anyone, sizeof error,
                       error)) {
      return;
    }
    IceListenObj* listeners = nullptr;
    int count = 0;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) return;
    listen_objects_ = listeners;
    listeners_.assign(listeners, listeners + count);
    for (IceListenObj listener : listeners_) IceSetHostBasedAuthProc(listener, anyone);
    char* address = IceComposeNetworkIdList(count, listeners);
    address_ = address;
    free(address);
  }

  ~SessionManager() {
    if (connection_ != nullptr) IceCloseConnection(connection_);
    // Frees the objects and the array that IceListenForConnections made.
    if (listen_objects_ != nullptr) {
      IceFreeListenObjs(static_cast<int>(listeners_.size()), listen_objects_);
    }
    std::signal(SIGPIPE, previous_pipe_handler_);
  }
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  QByteArray Address() const { return address_; }

  // Blocks until a client has connected and registered.
  bool WaitForClient(int timeout_ms) {
    return Process([this] { return registered_; }, timeout_ms);
  }

  // Asks the client to save for a shutdown, interaction allowed, and blocks until it says
  // it is done. `interaction_requested` tells whether it asked to show the user something.
  bool SaveForShutdown(int timeout_ms) {
    SmsSaveYourself(client_, SmSaveBoth, True, SmInteractStyleAny, False);
    return Process([this] { return save_done_; }, timeout_ms);
  }

  // Tells the client to end, and blocks until it has closed the connection.
  bool Die(int timeout_ms) {
    SmsDie(client_);
    return Process([this] { return closed_; }, timeout_ms);
  }

  bool interaction_requested = false;

 private:
  // Handles what comes on the listening sockets and the connection until `done` holds.
  bool Process(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
      const auto left = timeout_ms - elapsed.elapsed();
      if (left <= 0) return false;
      std::vector<pollfd> watched;
      for (IceListenObj listener : listeners_) {
        watched.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
      }
      if (connection_ != nullptr) watched.push_back({IceConnectionNumber(connection_), POLLIN, 0});
      if (::poll(watched.data(), watched.size(), static_cast<int>(left)) <= 0) continue;
      for (std::size_t i = 0; i < listeners_.size(); ++i) {
        if ((watched[i].revents & POLLIN) == 0 || connection_ != nullptr) continue;
        IceAcceptStatus status{};
        connection_ = IceAcceptConnection(listeners_[i], &status);
      }
      if (connection_ != nullptr && watched.size() > listeners_.size() &&
          watched.back().revents != 0) {
        IceConn processed = connection_;
        if (IceProcessMessages(processed, nullptr, nullptr) != IceProcessMessagesSuccess &&
            connection_ != nullptr) {
          // The client went away without saying so.
          IceSetShutdownNegotiation(processed, False);
          IceCloseConnection(processed);
          connection_ = nullptr;
          closed_ = true;
        }
      }
    }
    return true;
  }

  static Status NewClient(SmsConn client, SmPointer data, unsigned long* mask,
                          SmsCallbacks* callbacks, char** /*failure_reason*/) {
    auto* self = static_cast<SessionManager*>(data);
    self->client_ = client;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsSaveYourselfRequestProcMask |
            SmsSaveYourselfP2RequestProcMask | SmsInteractDoneProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = [](SmsConn connection, SmPointer manager,
                                             char* /*previous_id*/) -> Status {
      static_cast<SessionManager*>(manager)->registered_ = true;
      SmsRegisterClientReply(connection, SmsGenerateClientID(connection));
      return 1;
    };
    callbacks->register_client.manager_data = self;
    callbacks->interact_request.callback = [](SmsConn connection, SmPointer manager, int) {
      static_cast<SessionManager*>(manager)->interaction_requested = true;
      SmsInteract(connection);
    };
    callbacks->interact_request.manager_data = self;
    callbacks->save_yourself_done.callback = [](SmsConn, SmPointer manager, Bool) {
      static_cast<SessionManager*>(manager)->save_done_ = true;
    };
    callbacks->save_yourself_done.manager_data = self;
    callbacks->close_connection.callback = [](SmsConn connection, SmPointer manager, int count,
                                              char** reasons) {
      SmFreeReasons(count, reasons);
      auto* manager_of = static_cast<SessionManager*>(manager);
      // Freed once IceProcessMessages, which is running, returns.
      IceConn ice = SmsGetIceConnection(connection);
      IceSetShutdownNegotiation(ice, False);
      IceCloseConnection(ice);
      SmsCleanUp(connection);
      manager_of->client_ = nullptr;
      manager_of->connection_ = nullptr;
      manager_of->closed_ = true;
    };
    callbacks->close_connection.manager_data = self;
    callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp** properties) {
      for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
      free(properties);
    };
    callbacks->set_properties.manager_data = self;
    callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
      for (int i = 0; i < count; ++i) free(names[i]);
      free(names);
    };
    callbacks->delete_properties.manager_data = self;
    callbacks->get_properties.callback = [](SmsConn connection, SmPointer) {
      SmsReturnProperties(connection, 0, nullptr);
    };
    callbacks->get_properties.manager_data = self;
    callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {
    };
    callbacks->save_yourself_request.manager_data = self;
    callbacks->save_yourself_phase2_request.callback = [](SmsConn connection, SmPointer) {
      SmsSaveYourselfPhase2(connection);
    };
    callbacks->save_yourself_phase2_request.manager_data = self;
    callbacks->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
    callbacks->interact_done.manager_data = self;
    return 1;
  }

  void (*previous_pipe_handler_)(int) = SIG_DFL;
  IceListenObj* listen_objects_ = nullptr;
  std::vector<IceListenObj> listeners_;
  QByteArray address_;
  IceConn connection_ = nullptr;
  SmsConn client_ = nullptr;
  bool registered_ = false;
  bool save_done_ = false;
  bool closed_ = false;
};

}  // namespace tempovik::testing
