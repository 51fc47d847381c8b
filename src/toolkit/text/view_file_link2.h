// A file or folder path shown as a link: light-italic blue text, truncated in the
// middle, with a pointing-hand cursor while the pointer is over it. A click reveals the
// file in the file manager, opens the text as a web address, or lets the user choose a
// new path, as the link's type says. It shows the file name or the full path, a custom
// name in place of the path, or "<multiple values>" when it stands for several paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/control/control.h"

namespace pelmo::toolkit {

// What a link shows and what its click does.
enum ViewFileLink2Type : std::uint64_t {
  kFileLinkNameRevealing = 0,    // last path component; reveals the file
  kFileLinkPathInert = 1,        // full path; a click does nothing
  kFileLinkPathRevealing = 2,    // full path; reveals the file
  kFileLinkFolderRevealing = 3,  // full path; reveals it (the folder chooser's links)
  kFileLinkWebAddress = 4,       // full path; opened as a web address
  kFileLinkPathChoosing = 5,     // full path; a save panel chooses a new path
};

class ViewFileLink2Delegate : public virtual DelegateProtocol {
 public:
  virtual ~ViewFileLink2Delegate() = default;
  // The user chose a new path (links of type 5).
  virtual void ViewFileLink2_ChooseNewPath(long tag_view, const std::string& path) = 0;
};

class ViewFileLink2 : public Control {
 public:
  ViewFileLink2(ui::Rect frame, std::uint64_t type);

  ViewFileLink2Delegate* delegate_view() const { return delegate_.get(); }
  void set_delegate_view(ViewFileLink2Delegate* delegate) { delegate_ = delegate; }

  std::uint64_t type() const { return type_; }
  void set_type(std::uint64_t type);
  const std::optional<std::string>& filepath() const { return filepath_; }
  // Nothing happens when both paths are present and equal.
  void set_filepath(const std::optional<std::string>& path);
  const std::optional<std::string>& custom_name() const { return custom_name_; }
  void set_custom_name(const std::optional<std::string>& name);
  bool is_multiple_val() const { return is_multiple_val_; }
  void set_is_multiple_val();
  void set_no_multiple_val();

  // The text fades (alpha 0.6) while disabled; the link still reacts to clicks.
  double text_alpha() const;

  // The text shown, before truncation.
  const std::string& text() const { return text_; }
  ui::Rect text_frame() const { return text_frame_; }

  void refresh_content();
  void resize_content() override;  // the text takes the link's bounds
  // The reveal or open step of a click.
  void reveal_file();
  // A click on the text.
  void act_clic();

  // A link that takes the keys (Tab stops on it, Space or Return acts as a click): off by
  // default, where a dialog's links are not in its Tab order; a link the user must reach
  // without the pointer turns it on. Only a link that shows a path takes them.
  void set_takes_keyboard(bool on) { takes_keyboard_ = on; }
  bool can_press_from_keyboard() const override { return takes_keyboard_ && !text_.empty(); }
  void press_from_keyboard() override { act_clic(); }

  // ---- accessibility: a link named by its text; Press acts as a click.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::Link; }
  std::string accessible_name() const override { return text_; }
  std::vector<ui::AccessibleAction> accessible_actions() const override { return {ui::AccessibleAction::Press}; }
  bool perform_accessible_action(ui::AccessibleAction action) override {
    if (action != ui::AccessibleAction::Press) return false;
    act_clic();
    return true;
  }

 protected:
  void draw(ui::DrawContext& context) override;
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;
  void mouse_entered(const ui::MouseEvent& event) override;
  void mouse_exited(const ui::MouseEvent& event) override;
  void enabled_state_changed(bool enabled) override;

 private:
  void choose_new_path();

  WeakDelegate<ViewFileLink2Delegate> delegate_;
  std::uint64_t type_;
  std::optional<std::string> filepath_;
  std::optional<std::string> custom_name_;
  bool is_multiple_val_ = false;
  bool takes_keyboard_ = false;
  std::string text_;
  ui::Rect text_frame_;
};

}  // namespace pelmo::toolkit
