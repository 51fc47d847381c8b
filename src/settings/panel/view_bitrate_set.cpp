/*
 * Keeps one bitrate in bits per second and converts it only at the edges: divided by the unit
 * factor for display, multiplied by it when the user edits the number. Both directions use units_,
 * so it must be current before either runs.
 */
#include "settings/panel/view_bitrate_set.h"

namespace pelmo::prefs {

// Byte units carry a factor of 8: 1 MByte/s is 8e6 bits per second. The indexes follow the order
// of the combo box items.
double bitrate_unit_factor(std::uint32_t units) {
  switch (units) {
    case 1: return 1e9;
    case 2: return 8e6;
    case 3: return 8e9;
    default: return 1e6;
  }
}

ViewBitrateSet::ViewBitrateSet(ui::Rect frame) : ui::View(frame, /*flipped=*/true) {
  ui_spin_bitrate_ =
      toolkit::ViewSpinBoxFloatEval::init_spinbox_float({0, 0, 150, 25}, 1.0f, 0.0001f, 1e10f).release();
  ui_spin_bitrate_->set_delegate_view(this);
  // Read as the limit the check box before it turns on.
  ui_spin_bitrate_->set_accessible_name("Bitrate upper than");
  add_subview(ui_spin_bitrate_);

  ui_combo_bitrate_units_ = new toolkit::ViewCombobox2({0, 0, 120, 25});
  ui_combo_bitrate_units_->datasource()->set_array_str({"Mbits/s", "Gbits/s", "MBytes/s", "GBytes/s"});
  ui_combo_bitrate_units_->init_default_val(kDefaultUnits);
  ui_combo_bitrate_units_->refresh();
  add_subview(ui_combo_bitrate_units_);
  resize_view();
}

void ViewBitrateSet::set_bitrate_bits(double bits) {
  bitrate_bits_ = bits;
  refresh_content();
}

void ViewBitrateSet::set_units(std::uint32_t units) {
  units_ = units;
  refresh_content();
}

// The same 8e9 bits show as 1 in GBytes/s and as 8 in Gbits/s. An unknown unit selects item 0, in
// line with the default factor.
void ViewBitrateSet::refresh_content() {
  ui_combo_bitrate_units_->set_value(units_ >= 1 && units_ <= 3 ? units_ : 0);
  ui_spin_bitrate_->set_value(static_cast<float>(bitrate_bits_ / bitrate_unit_factor(units_)));
}

void ViewBitrateSet::refresh_from_combo() {
  // An empty combo box answers -1, which counts as out of range.
  const auto value = static_cast<std::uint64_t>(ui_combo_bitrate_units_->get_value());
  // The cast turns -1 into a huge number, so one comparison catches both ends and falls back to
  // GBytes/s.
  units_ = value < 4 ? static_cast<std::uint32_t>(value) : 3;
  refresh_content();
}

void ViewBitrateSet::reset() {
  bitrate_bits_ = kDefaultBitrateBits;
  units_ = kDefaultUnits;
  refresh_content();
}

void ViewBitrateSet::set_enabled_state(bool enabled) {
  ui_spin_bitrate_->set_enabled_state(enabled);
  ui_combo_bitrate_units_->set_enabled_state(enabled);
}

void ViewBitrateSet::resize_view() {
  const ui::Rect spin = ui_spin_bitrate_->bounds();
  ui_spin_bitrate_->set_frame({0, 0, spin.width, spin.height});
  ui_spin_bitrate_->resize_view();
  const ui::Rect combo = ui_combo_bitrate_units_->bounds();
  ui_combo_bitrate_units_->set_frame({spin.width, 0, combo.width, combo.height});
  ui_combo_bitrate_units_->resize_content();
}

void ViewBitrateSet::ViewSpinboxFloatEval_Changed(long, float val) {
  // Only the stored bitrate changes; the number on display is the one the user just entered.
  bitrate_bits_ = static_cast<double>(val) * bitrate_unit_factor(units_);
}

// The spin box's own default of 1 would mean a different bitrate in each unit, so the default
// bitrate is shown instead. The unit stays, unlike in reset: in Mbits/s the box reads 8000.
void ViewBitrateSet::ViewSpinboxFloatEval_ValueResetToDefault(long) {
  bitrate_bits_ = kDefaultBitrateBits;
  refresh_content();
}

}  // namespace pelmo::prefs
