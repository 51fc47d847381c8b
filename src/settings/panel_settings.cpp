/*
 * Turns a window's frame and flags into a record, from a live window or from the attributes of an
 * XML element, and writes it back under the same attribute names. Both factories mark the position
 * valid without looking at a screen, so a caller that needs the real answer has to run
 * update_is_valid_pos afterwards with the screens present now.
 */
#include "settings/panel_settings.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/base/number_text.h"
#include "settings/prefs_xml_reader.h"
#include "settings/prefs_xml_writer.h"

bool PanelRect::contains(const PanelRect& inner) const {
  return inner.x >= x && inner.x + inner.width <= x + width && inner.y >= y &&
         inner.y + inner.height <= y + height;
}

PanelSettings PanelSettings::create_with_window(const SettingsWindow* window) {
  PanelSettings p;
  if (window) {
    const PanelRect r = window->frame();
    p.coord_x_ = r.x;
    p.coord_y_ = r.y;
    p.width_ = r.width;
    p.height_ = r.height;
    p.is_full_screen_ = window->is_full_screen();
    p.is_visible_ = window->is_visible();
  }
  p.is_valid_pos_ = true;
  return p;
}

std::optional<PanelSettings> PanelSettings::create_with_xml_dict(const XmlAttributes& attrs) {
  PanelSettings p;
  const std::string* vis = attrs.find("is_visible");
  const std::string* full = attrs.find("is_full_screen");
  p.is_visible_ = vis && *vis == "YES";
  p.is_full_screen_ = full && *full == "YES";
  p.is_valid_pos_ = true;

  struct Coord {
    const char* name;
    double PanelSettings::*member;
    const char* error;
  };
  static const Coord coords[] = {
      {"x", &PanelSettings::coord_x_, "Error coord x"},
      {"y", &PanelSettings::coord_y_, "Error coord y"},
      {"w", &PanelSettings::width_, "Error width"},
      {"h", &PanelSettings::height_, "Error height"},
  };
  // The first bad entry ends the loop, so attributes lacking both x and w log only "Error coord
  // x".
  for (const Coord& c : coords) {
    const std::string* text = attrs.find(c.name);
    // The value passes through float, so about seven significant digits survive although the
    // member is a double.
    const float value = text ? pelmo::parse_leading_float(*text) : 0.0f;
    if (!text || std::isinf(value)) {
      pelmo::log_line(c.error);
      return std::nullopt;
    }
    p.*c.member = value;
  }
  return p;
}

void PanelSettings::update_is_valid_pos(const std::vector<PanelRect>& screens) {
  const PanelRect frame = get_panel_rect();
  is_valid_pos_ = false;
  for (const PanelRect& screen : screens) {
    // The frame must fit on a single screen. With screens spanning x 0 to 1440 and 1440 to 2880, a
    // frame at x 1400 that is 200 wide lies in neither and is not valid.
    if (screen.contains(frame)) {
      is_valid_pos_ = true;
      break;
    }
  }
}

void PanelSettings::write(PrefsXmlWriter& writer) const {
  writer.write_attribute("is_visible", is_visible_ ? "YES" : "NO");
  writer.write_attribute("is_full_screen", is_full_screen_ ? "YES" : "NO");
  writer.write_attribute("x", pelmo::format_fixed(coord_x_, 6));
  writer.write_attribute("y", pelmo::format_fixed(coord_y_, 6));
  writer.write_attribute("w", pelmo::format_fixed(width_, 6));
  writer.write_attribute("h", pelmo::format_fixed(height_, 6));
}
