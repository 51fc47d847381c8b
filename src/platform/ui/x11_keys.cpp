/*
 * Takes a snapshot of the whole keyboard from the X server, waiting for the reply, and reads one
 * key's bit from it.
 */
#include "platform/ui/x11_keys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <memory>

namespace pelmo::ui {

std::optional<bool> x11_key_is_down(std::uint32_t key_code) {
  if (!qGuiApp || key_code == 0 || key_code > 255) return std::nullopt;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return std::nullopt;
  const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> reply(
      xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
  if (!reply) return std::nullopt;
  // One bit per key code, lowest bit first: code 38 is bit 6 of byte 4.
  return bool((reply->keys[key_code / 8] >> (key_code % 8)) & 1);
}

}  // namespace pelmo::ui
