// Menus from a plain description: the window's menu bar and context menus. An item's
// tag is its value: its action receives it. Check marks and enabled states change only
// from code (choosing an item does not toggle its mark). Items named by a handle are
// found again to change their title, mark or state. describe() reads a menu back
// without showing it. Titles are plain text ("&" is shown as is). The menu bar gives
// each title a mnemonic (its first letter not taken by an earlier title, underlined):
// Alt with that letter opens the menu, and F10 opens the first one.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

class QAction;

namespace pelmo::ui {

class View;

struct MenuItemDesc {
  std::string title;
  std::string shortcut;  // portable text, "Ctrl+O" (Ctrl stands for Command); "" for none
  // The shortcut works in every window of the application (sheets and panels too), not
  // only in the window of the menu bar: the application's own commands (Quit).
  bool application_wide = false;
  std::int64_t tag = 0;
  bool checked = false;
  bool enabled = true;
  bool separator = false;
  std::string handle;  // the name the owner finds the item by; "" for none
  std::function<void(std::int64_t tag)> action;
  std::vector<MenuItemDesc> submenu;  // not empty: the item opens this submenu

  static MenuItemDesc separator_item() {
    MenuItemDesc d;
    d.separator = true;
    return d;
  }
};

struct MenuDesc {
  std::string title;
  std::vector<MenuItemDesc> items;
};

// A live item. Empty (every call does nothing) once the menu is gone.
class MenuItem {
 public:
  MenuItem() = default;
  explicit MenuItem(QAction* action) : action_(action) {}
  explicit operator bool() const { return !action_.isNull(); }

  std::int64_t tag() const;
  std::string title() const;
  void set_title(const std::string& title);
  bool is_checked() const;
  void set_checked(bool checked);
  bool is_enabled() const;
  void set_enabled(bool enabled);
  // As if the user chose it: the action runs with the tag when the item is enabled.
  void trigger();

 private:
  QPointer<QAction> action_;
};

class MenuBar : public QMenuBar {
 public:
  explicit MenuBar(const std::vector<MenuDesc>& menus);
  MenuItem item(const std::string& handle) const;
  std::vector<MenuDesc> describe() const;  // actions left empty
  // The items whose shortcut works in every window of the application.
  QList<QAction*> application_wide_actions() const;
  // Opens the first menu with its first item active (what F10 does).
  void open_first_menu();
};

// A menu built for one right click: dark, shown without blocking, deleted when closed.
class ContextMenu : public QMenu {
 public:
  explicit ContextMenu(const MenuDesc& desc);
  MenuDesc describe() const;
  MenuItem item(const std::string& handle) const;
  // Opens at a point of `view` (its own coordinates) and returns at once.
  void popup_for(View& view, Point location);
};

}  // namespace pelmo::ui
