// A titled block of parameters that folds to its header: an open/close triangle, a
// title, a Reset button on the right and a thin rule on top, with the parameters below
// in a flipped content view. Subclasses (the pages of the preferences panel) fill the
// content view, set content_need_height and override reset_ui and resize_view. The group
// never resizes itself: it reports folding, unfolding and Reset to its owner, which lays
// out all its groups again (asking each get_need_height_for_width, then resize_view).
#pragma once

#include <string>
#include <vector>

#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/buttons/view_btn_text.h"
#include "toolkit/containers/view_bar_insert_scroll.h"
#include "toolkit/control/control.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {

class ViewClosableParamsDelegate : public virtual DelegateProtocol {
 public:
  virtual ~ViewClosableParamsDelegate() = default;
  // The user folded (true) or unfolded (false) the group.
  virtual void ViewClosableParams_OpenCloseGroup(long tag_view, bool new_state) = 0;
  // The group has put its parameters back to their defaults.
  virtual void ViewClosableParams_ClicReset(long tag_view) = 0;
  // A Command-click on the triangle: every group should take `new_state`.
  virtual void ViewClosableParams_OpenCloseAllGroup(long tag_view, bool new_state) = 0;
};

// The content view of a group: a plain flipped view.
class ViewClosableParamsContent : public ui::View {
 public:
  explicit ViewClosableParamsContent(ui::Rect frame) : ui::View(frame, true) {}
};

class ViewClosableParams : public Control, public ViewBtnImageDelegate {
 public:
  // Folded and closable, with the Reset button and the rule.
  ViewClosableParams(ui::Rect frame, const std::string& title);

  ViewClosableParamsDelegate* delegate_group_view() const { return delegate_.get(); }
  void set_delegate_group_view(ViewClosableParamsDelegate* delegate) { delegate_ = delegate; }
  // The name under which the owner keeps the group's open state.
  const std::string& group_identifier() const { return group_identifier_; }
  void set_group_identifier(std::string id) { group_identifier_ = std::move(id); }

  bool is_closable() const { return is_closable_; }
  // Takes effect at the next resize_view.
  void set_is_closable(bool closable) { is_closable_ = closable; }
  bool close_state() const { return close_state_; }
  // Folds (true) or unfolds the group and turns its triangle; the owner lays out again.
  void set_close_state(bool folded);
  bool enable_reset_btn() const { return enable_reset_btn_; }
  void set_enable_reset_btn(bool on) { enable_reset_btn_ = on; }
  bool enable_top_line() const { return enable_top_line_; }
  void set_enable_top_line(bool on) { enable_top_line_ = on; }
  double content_need_height() const { return content_need_height_; }
  void set_content_need_height(double height) { content_need_height_ = height; }
  // The narrowest title for which the Reset button is still shown.
  double min_width_label() const { return min_width_label_; }
  void set_min_width_label(double width) { min_width_label_ = width; }

  // The header alone while folded, with the content otherwise.
  virtual double get_need_height_for_width(double width) const;
  virtual double get_content_height_for_width(double width) const;

  // Lays out header and content for the current width; subclasses call it first, then
  // place their own controls in the content view.
  void resize_view() override;
  // Puts the group's parameters back to their defaults; subclasses override it.
  virtual void reset_ui();
  // The Reset button's action: reset_ui, then the owner is told.
  void act_btn_reset();
  // The platform tooltip of every view given.
  void set_tooltip_to_views(const std::string& text, const std::vector<ui::View*>& views);

  // The triangle's report (it has already turned when it reports).
  void ViewBtnImage_Clic(long tag_view, std::uint64_t modifiers) override;

  ViewBtnImage* ui_btn_close() const { return ui_btn_close_; }
  ViewLabel* ui_title() const { return ui_title_; }
  ViewBtnText* ui_btn_reset() const { return ui_btn_reset_; }
  ViewBarInsertScroll* ui_top_line() const { return ui_top_line_; }
  ViewClosableParamsContent* ui_content_view() const { return ui_content_view_; }

 protected:
  void enabled_state_changed(bool enabled) override;

 private:
  WeakDelegate<ViewClosableParamsDelegate> delegate_;
  std::string group_identifier_;
  bool is_closable_ = true;
  bool close_state_ = true;
  bool enable_reset_btn_ = true;
  bool enable_top_line_ = true;
  double content_need_height_ = 0;
  double min_width_label_ = 150;
  // Owned by the view tree.
  ViewBtnImage* ui_btn_close_ = nullptr;
  ViewLabel* ui_title_ = nullptr;
  ViewBtnText* ui_btn_reset_ = nullptr;
  ViewBarInsertScroll* ui_top_line_ = nullptr;
  ViewClosableParamsContent* ui_content_view_ = nullptr;
};

}  // namespace pelmo::toolkit
