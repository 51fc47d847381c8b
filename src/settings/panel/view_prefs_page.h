// What every page of the preferences panel offers beside its group: it shows the
// preferences it is given and writes them back only when asked. reset_ui (of the group)
// puts its controls to their defaults without touching any preferences.
#pragma once

#include <string>

#include "settings/global_settings.h"
#include "toolkit/containers/view_closable_params.h"

namespace pelmo::prefs {

class ViewPrefsPage : public toolkit::ViewClosableParams {
 public:
  using ViewClosableParams::ViewClosableParams;

  virtual void create_ui() = 0;
  virtual void set_with_settings(const GlobalSettings& settings) = 0;
  virtual void edit_settings(GlobalSettings& settings) const = 0;
};

// The label rows of the pages: type-1 labels of 130 x 25 points.
inline constexpr unsigned kPageLabelType = 1;

}  // namespace pelmo::prefs
