#include "app/qt/qt_frame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit items of a window property (at most `length` of them).
Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, uint32_t length) {
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
  if (!reply || reply->format != 32 || reply->type != type) return nullptr;
  return reply;
}

// Window managers that follow the EWMH set _NET_FRAME_EXTENTS on a window
// that is not mapped yet when asked with _NET_REQUEST_FRAME_EXTENTS: the
// frame it will get, without showing it. -1 where the manager does not offer it.
int requestedFrameTop(xcb_window_t window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return -1;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return -1;
  const xcb_atom_t supportedName = atom(connection, "_NET_SUPPORTED");
  const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
  if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE) return -1;
  const auto supported = property(connection, screen->root, supportedName, XCB_ATOM_ATOM, 4096);
  if (!supported) return -1;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
  const int count = xcb_get_property_value_length(supported.get()) / 4;
  bool offered = false;
  for (int i = 0; i < count; ++i) offered |= atoms[i] == request;
  if (!offered) return -1;

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  // The manager answers within milliseconds; a slow one is not waited for long.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  do {
    if (const auto frame = property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
        frame && xcb_get_property_value_length(frame.get()) == 16)
      return static_cast<int>(static_cast<const uint32_t*>(xcb_get_property_value(frame.get()))[2]);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < until);
  return -1;
}

}  // namespace

int app_QtDecorationHeight() {
  // A standard window, made but never shown.
  QWindow probe;
  probe.setFlags(Qt::Window);
  probe.resize(200, 100);
  probe.create();
  // Where the toolkit draws the decoration itself, it knows it already.
  if (const int top = probe.frameMargins().top(); top > 0) return top;
  if (QGuiApplication::platformName() == "xcb") return std::max(0, requestedFrameTop(static_cast<xcb_window_t>(probe.winId())));
  return 0;
}
