// Where a window stood when the settings were last saved: its frame, whether it was
// visible and in full screen, and whether that frame still lies on a present screen.
#pragma once

#include <optional>
#include <vector>

class PrefsXmlWriter;
class XmlAttributes;

// A frame in screen coordinates: points, origin at the bottom left of the primary
// screen, x and y the bottom-left corner.
struct PanelRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;

  // True when `inner` lies wholly inside this rectangle; edges may touch.
  bool contains(const PanelRect& inner) const;
  bool operator==(const PanelRect&) const = default;
};

// What a record needs of a live window; the window-system layer implements it.
class SettingsWindow {
 public:
  virtual ~SettingsWindow() = default;
  virtual PanelRect frame() const = 0;  // the whole window frame, title bar included
  virtual bool is_full_screen() const = 0;
  virtual bool is_visible() const = 0;
};

// The frames of the screens present now, in the window system's order.
class ScreenList {
 public:
  virtual ~ScreenList() = default;
  virtual std::vector<PanelRect> screen_frames() const = 0;
};

class PanelSettings {
 public:
  PanelSettings() = default;

  // The window's frame and state; a frame of zeros, not visible and not in full
  // screen when `window` is null. The position counts as valid.
  static PanelSettings create_with_window(const SettingsWindow* window);
  // Attributes of a `panel` element; nothing (and a log line) when `x`, `y`, `w` or
  // `h` is missing or infinite.
  static std::optional<PanelSettings> create_with_xml_dict(const XmlAttributes& attrs);

  PanelRect get_panel_rect() const { return PanelRect{coord_x_, coord_y_, width_, height_}; }
  // Valid when one of the screens contains the whole frame; no screens: not valid.
  void update_is_valid_pos(const std::vector<PanelRect>& screens);
  // The attributes is_visible, is_full_screen, x, y, w, h into the open element.
  void write(PrefsXmlWriter& writer) const;

  bool is_visible() const { return is_visible_; }
  bool is_full_screen() const { return is_full_screen_; }
  bool is_valid_pos() const { return is_valid_pos_; }
  double coord_x() const { return coord_x_; }
  double coord_y() const { return coord_y_; }
  double width() const { return width_; }
  double height() const { return height_; }
  void setIs_visible(bool v) { is_visible_ = v; }
  void setIs_full_screen(bool v) { is_full_screen_ = v; }
  void setIs_valid_pos(bool v) { is_valid_pos_ = v; }
  void setCoord_x(double v) { coord_x_ = v; }
  void setCoord_y(double v) { coord_y_ = v; }
  void setWidth(double v) { width_ = v; }
  void setHeight(double v) { height_ = v; }

  bool operator==(const PanelSettings&) const = default;

 private:
  bool is_visible_ = false;
  bool is_full_screen_ = false;
  bool is_valid_pos_ = false;  // never written to the file
  double coord_x_ = 0.0;
  double coord_y_ = 0.0;
  double width_ = 0.0;
  double height_ = 0.0;
};
