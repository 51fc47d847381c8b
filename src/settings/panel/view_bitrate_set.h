// One bitrate, kept in bits per second, edited as a number in a chosen unit: a float
// spin box followed by a unit combo box (Mbits/s, Gbits/s, MBytes/s, GBytes/s). The
// bitrate and the unit are kept apart, so a new unit shows the same bitrate again in
// that unit. The combo box's pop-up belongs to the owner of the page, which calls
// refresh_from_combo after a choice.
#pragma once

#include <cstdint>

#include "platform/ui/view.h"
#include "toolkit/menus/view_combobox2.h"
#include "toolkit/numbers/view_spin_box_float_eval.h"

namespace pelmo::prefs {

// Bits per second in one unit of the index; an unknown index counts as Mbits/s.
double bitrate_unit_factor(std::uint32_t units);

class ViewBitrateSet : public ui::View, public toolkit::ViewSpinboxFloatEvalDelegate {
 public:
  static constexpr double kDefaultBitrateBits = 8e9;
  static constexpr std::uint32_t kDefaultUnits = 3;  // GBytes/s

  explicit ViewBitrateSet(ui::Rect frame);

  void set_bitrate_bits(double bits);
  void set_units(std::uint32_t units);
  double get_bitrate_bits() const { return bitrate_bits_; }
  std::uint32_t get_units() const { return units_; }

  // Shows the bitrate in the current unit.
  void refresh_content();
  // The user chose a unit in the combo box: the bitrate stays, shown in that unit.
  void refresh_from_combo();
  // 8e9 bits per second in GBytes/s.
  void reset();
  void set_enabled_state(bool enabled);
  void resize_view();

  toolkit::ViewSpinBoxFloatEval* ui_spin_bitrate() const { return ui_spin_bitrate_; }
  toolkit::ViewCombobox2* ui_combo_bitrate_units() const { return ui_combo_bitrate_units_; }

  void ViewSpinboxFloatEval_Changed(long tag_view, float val) override;
  void ViewSpinboxFloatEval_ValueResetToDefault(long tag_view) override;

 private:
  double bitrate_bits_ = kDefaultBitrateBits;
  std::uint32_t units_ = 0;
  // Owned by the view tree.
  toolkit::ViewSpinBoxFloatEval* ui_spin_bitrate_ = nullptr;
  toolkit::ViewCombobox2* ui_combo_bitrate_units_ = nullptr;
};

}  // namespace pelmo::prefs
