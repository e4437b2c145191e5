#pragma once

// What start-up asks of the chat service beyond its stand-in: the resume recovery, the
// lifecycle handling, the connection flag and the reconnect. They come with the chat connection;
// until the chat service offers one, asking it does nothing (and it counts as not connected).

#include <Qt>

namespace yorb::startup::imhooks {

template <class Chat> void onAppResumed(Chat& service) {
  if constexpr (requires { service.onAppResumed(); }) service.onAppResumed();
}

template <class Chat> void onLifecycleChanged(Chat& service, Qt::ApplicationState state) {
  if constexpr (requires { service.onLifecycleChanged(state); }) service.onLifecycleChanged(state);
}

template <class Chat> bool isConnected(const Chat& service) {
  if constexpr (requires { bool(service.isConnected()); })
    return service.isConnected();
  else
    return false;
}

template <class Chat> void reconnectIfConfigured(Chat& service) {
  if constexpr (requires { service.reconnectIfConfigured(); }) service.reconnectIfConfigured();
}

} // namespace yorb::startup::imhooks
