/*
 * Reads a window's frame from the X server and sends requests to the window manager over XCB,
 * apart from the connection Qt uses. Each exported function that takes a window opens its own
 * Connection, asks Qt for the native window id just then, and disconnects on return, so nothing is
 * kept between calls. The reading side waits for the server's replies; the requesting side flushes
 * one client message and returns without waiting for its effect, so a caller has to poll
 * frame_on_server or the window itself to see the result.
 */
#include "x_server.h"

#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/ui/screens.h"
#include "platform/ui/window.h"

namespace pelmo::testing {
namespace {

// Owns one server connection for the length of a call. It can't be copied, because both copies
// would disconnect the same pointer.
struct Connection {
  Connection() : c(xcb_connect(nullptr, nullptr)) {}
  ~Connection() { xcb_disconnect(c); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data; }
  xcb_connection_t* c;
};

// XCB hands out replies as malloc'ed memory that the caller must release with free. A null reply
// is held without calling the deleter.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr),
      &std::free);
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The native window Qt shows now (new flags give the widget a new one).
xcb_window_t x_window(ui::Window& window) {
  const QWindow* handle = ui::qt_widget(window)->windowHandle();
  // Without a native window the id is XCB_WINDOW_NONE; the server rejects requests about it, the
  // replies come back null, and frame_on_server returns nullopt.
  return handle ? xcb_window_t(handle->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

}  // namespace

std::optional<ui::Rect> frame_on_server(ui::Window& window) {
  Connection x;
  const xcb_window_t w = x_window(window);
  xcb_screen_t* screen = x.screen();
  Reply<xcb_translate_coordinates_reply_t> place(
      xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, w, screen->root, 0, 0), nullptr),
      &std::free);
  Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, w), nullptr),
                                       &std::free);
  Reply<xcb_get_property_reply_t> extents(
      xcb_get_property_reply(x.c,
                             xcb_get_property(x.c, 0, w, atom(x.c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
                             nullptr),
      &std::free);
  // The four extents are 32-bit values, so a complete property is 16 bytes long; a property not
  // yet set has length 0 and counts as not framed.
  if (!place || !size || !extents || xcb_get_property_value_length(extents.get()) != 16) return std::nullopt;
  const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
  const double left = e[0], right = e[1], top = e[2], bottom = e[3];
  const double width = size->width + left + right, height = size->height + top + bottom;
  const double top_y = place->dst_y - top;  // from the top of the screen
  // Turns the y axis round. On a screen 600 high, a client 300 high at dst_y 120 with extents 20
  // above and 5 below has top_y 100 and height 325, so y is 600 - 100 - 325 = 175.
  return ui::Rect{place->dst_x - left, double(screen->height_in_pixels) - top_y - height, width, height};
}

bool frame_inside(const std::optional<ui::Rect>& r, const ui::Rect& area) {
  // The comparisons include equality: a frame flush with the edges of the area is inside.
  return r && r->x >= area.x && r->y >= area.y && r->x + r->width <= area.x + area.width &&
         r->y + r->height <= area.y + area.height;
}

std::string frame_text(const std::optional<ui::Rect>& r) {
  if (!r) return "not framed";
  return std::to_string(int(r->width)) + " x " + std::to_string(int(r->height)) + " at " + std::to_string(int(r->x)) +
         ", " + std::to_string(int(r->y));
}

void request_full_screen_from_outside(ui::Window& window, bool full_screen) {
  Connection x;
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = x_window(window);
  m.type = atom(x.c, "_NET_WM_STATE");
  m.data.data32[0] = full_screen ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
  m.data.data32[1] = atom(x.c, "_NET_WM_STATE_FULLSCREEN");
  m.data.data32[3] = 2;  // from a pager or another tool, not the application
  // Sent to the root window with the substructure masks, the event reaches the window manager,
  // which is the client that selects them there.
  xcb_send_event(x.c, 0, x.screen()->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&m));
  // xcb_send_event only queues the message; it must be written out before the destructor closes
  // the connection.
  xcb_flush(x.c);
}

void move_from_outside(ui::Window& window, int x, int y) {
  Connection c;
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = x_window(window);
  m.type = atom(c.c, "_NET_MOVERESIZE_WINDOW");
  // North-west gravity (the frame's corner), x and y given, from a pager or another tool.
  m.data.data32[0] = 1 | (1 << 8) | (1 << 9) | (2 << 12);
  // A negative coordinate keeps its bit pattern through the cast. The width and height words stay
  // zero, and their flag bits 10 and 11 are clear, so the size is left alone.
  m.data.data32[1] = std::uint32_t(x);
  m.data.data32[2] = std::uint32_t(y);
  xcb_send_event(c.c, 0, c.screen()->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&m));
  xcb_flush(c.c);
}

}  // namespace pelmo::testing
