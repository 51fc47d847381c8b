// What a screen reader is told of a view: its role, a name the user can act on, its state
// and value, and the actions it can run. Every view answers for itself (View derives from
// Accessible); the window-system layer hands the answers to the desktop's accessibility
// service and runs the actions the service asks for. A view that changes its value or
// state outside a user's action says so with View::accessible_changed(). A view that is
// laid out but fully transparent (its alpha 0, or fading out to it), or inside one, is read
// as not showing: the user does not see it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmo::ui {

enum class AccessibleRole {
  Container,     // a group of views, read through its children
  PushButton,    // pressed; read as a toggle (a check box with Toggle) when accessible_checked() answers
  CheckBox,
  Slider,        // accessible_range() gives its value
  EditableText,  // accessible_text() is its text; set_accessible_text() types one
  ComboBox,      // accessible_text() is the chosen item; Press opens its list
  List,
  ListItem,
  StaticText,    // named by its text
  Picture,
  Alert,         // a message shown to the user: named by its title, accessible_text() its text
  ProgressBar,   // accessible_range() gives its value
  Link,          // pressed; named by its text
};

enum class AccessibleAction { Press, Toggle, Increase, Decrease };

// Focus: the view is where the keys now act, though the keyboard stays with a view around
// it (the highlighted line of an open list).
// Alert: an alert shows a new message, which a screen reader speaks at once.
enum class AccessibleChange { Name, Value, State, Focus, Alert };

struct AccessibleRange {
  double minimum = 0;
  double maximum = 0;
  double value = 0;
  double step = 1;
};

class Accessible {
 public:
  virtual ~Accessible() = default;

  virtual AccessibleRole accessible_role() const { return AccessibleRole::Container; }
  // The name given with set_accessible_name(), by default.
  virtual std::string accessible_name() const { return accessible_name_; }
  // A longer account than the name (the whole tooltip); empty for none.
  virtual std::string accessible_description() const { return {}; }
  // The text of an editable or static text, the item a combo box shows, a value in words.
  virtual std::string accessible_text() const { return {}; }
  // A toggle's or check box's state; nothing for a control that has none.
  virtual std::optional<bool> accessible_checked() const { return std::nullopt; }
  virtual bool accessible_enabled() const { return true; }
  // A list item shown as the current one.
  virtual bool accessible_selected() const { return false; }
  // A slider's range and value.
  virtual std::optional<AccessibleRange> accessible_range() const { return std::nullopt; }

  virtual std::vector<AccessibleAction> accessible_actions() const { return {}; }
  // Runs the action as the user's own press, toggle or key would; false when it cannot now.
  virtual bool perform_accessible_action(AccessibleAction) { return false; }
  // A value given by the screen reader (a slider's), as the user's own change.
  virtual bool set_accessible_value(double) { return false; }
  // A text given by the screen reader, as if the user had typed it and pressed Return.
  virtual bool set_accessible_text(const std::string&) { return false; }

  void set_accessible_name(std::string name) { accessible_name_ = std::move(name); }

 private:
  std::string accessible_name_;
};

}  // namespace pelmo::ui
