// The toolkit's controls as a screen reader reads and uses them through Qt's accessibility
// (the interfaces AT-SPI serves): each kind's role, name, value, state and actions, the
// actions run as the user's own, the windows named, and focus events that follow Tab.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>

#include <algorithm>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/buttons/view_btn_text.h"
#include "toolkit/buttons/view_checkbox.h"
#include "toolkit/color/view_params_color.h"
#include "toolkit/containers/view_closable_params.h"
#include "toolkit/controls/view_editable_time_spend_total.h"
#include "toolkit/controls/view_info_error.h"
#include "toolkit/controls/view_task_progress_bar.h"
#include "toolkit/controls/view_slider.h"
#include "toolkit/controls/view_volume_controls.h"
#include "toolkit/dialogs/base_dialog2.h"
#include "toolkit/menus/view_combobox2.h"
#include "toolkit/numbers/view_spin_box_int.h"
#include "toolkit/menus/view_items_sub_menu.h"
#include "toolkit/text/view_file_link2.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {
namespace {

// Qt keeps the interface in its own cache for as long as the widget lives, so callers hold a plain
// pointer and must not delete it. It may be null, which is why tests assert on it before reading.
QAccessibleInterface* iface(ui::View& view) { return QAccessible::queryAccessibleInterface(ui::qt_widget(view)); }
QAccessibleInterface* iface(ui::Window& window) {
  return QAccessible::queryAccessibleInterface(ui::qt_widget(window));
}

// One listener for the three kinds of control that report here. The overrides with empty bodies
// are for calls that no test looks at.
struct Recorder : ViewBtnImageDelegate, ViewEditableTimeSpendTotalDelegate, ViewItemsSubMenuDelegate {
  std::vector<long> clicks;
  std::vector<std::uint32_t> frames;
  std::vector<std::size_t> chosen;
  void ViewBtnImage_Clic(long tag, std::uint64_t) override { clicks.push_back(tag); }
  void ViewEditableTimeSpendTotal_NewTimeValue(std::uint32_t frame) override { frames.push_back(frame); }
  void ViewEditableTimeSpendTotal_NewTimeValueByOffset(std::int64_t) override {}
  void viewItemsSubMenuClose(ViewItemsSubMenu*, std::size_t index, std::uint64_t) override { chosen.push_back(index); }
  void viewItemsSubMenuCancel(ViewItemsSubMenu*) override {}
};

// The helpers are public because the table's lambdas reach them through an Accessibility
// reference; from a test class derived from this one, protected members could not be used that
// way.
class Accessibility : public ::testing::Test {
 public:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    window = std::make_unique<ui::Window>(ui::Size{600, 300});
    window->set_title("clip.mov");
    // Lets Tab stop on controls such as image buttons; the focus tests walk the window this way.
    window->set_keyboard_walks_controls(true);
    // The window is shown before any control is read, since several tests check the invisible
    // state.
    window->order_front();
  }
  template <class W>
  W* host(W* widget) {
    // Returns the widget with its own type, so a caller can create it, add it and use it in one
    // expression.
    window->content_view()->add_subview(widget);
    return widget;
  }
  ViewBtnImage* image_button(const char* tooltip, bool two_states) {
    // Two image names make a button with an on and an off state, which reads as checkable; a
    // single name makes a plain push button.
    auto b = two_states ? ViewBtnImage::init_btn({0, 0, 32, 32}, ViewBtnImage::ImageNames{"NAVIGATION_PLAY", "NAVIGATION_PAUSE"})
                        : ViewBtnImage::init_one_state_btn({40, 0, 32, 32}, std::string("NAVIGATION_START"));
    b->set_macos_tooltip(tooltip);
    b->set_delegate_view(&recorder);
    // The factory's owning pointer lets go here, as the button passes into the window's view tree.
    return host(b.release());
  }
  ViewEditableTimeSpendTotal* time_display() {
    auto* t = host(new ViewEditableTimeSpendTotal({100, 40, 180, 20}));
    t->set_delegate_view(&recorder);
    // At 25 frames a second, 150 frames read as 6 seconds, and 37 as 1 second and 12 frames:
    // "00:00:01:12 / 00:00:06:00".
    t->set_fps({25, 1});
    t->set_total_time(150);
    t->set_spend_time(37);
    return t;
  }

  // The first subview of `parent` (at any depth) that reads as a control named `name`.
  ui::View* find_child(ui::View& parent, const char* name) {
    for (ui::View* v : parent.subviews()) {
      // Static text is passed over because a group's title label carries the same name as its
      // open/close button, and the label could be found first.
      if (v->accessible_role() != ui::AccessibleRole::StaticText && v->accessible_name() == name) return v;
      if (ui::View* found = find_child(*v, name)) return found;
    }
    return nullptr;
  }

  std::unique_ptr<ui::Window> window;
  Recorder recorder;
};

// One kind of control as the screen reader reads it.
struct Kind {
  const char* what;
  // Run when the row's turn comes, not when the table is built. Controls from earlier rows stay in
  // the window, so a row must not depend on being alone there.
  std::function<ui::View*(Accessibility&)> make;
  QAccessible::Role role;
  QString name;
  QString value;
  // Compared as a whole list, so the order of the actions counts too.
  QStringList actions;
  std::optional<bool> checked;  // nothing: not checkable
};

TEST_F(Accessibility, EachKindOfControlHasItsRoleNameValueAndActions) {
  // Names are taken from Qt's own functions, because the same strings select the action in
  // doAction().
  const QString press = QAccessibleActionInterface::pressAction();
  const QString toggle = QAccessibleActionInterface::toggleAction();
  const std::vector<Kind> kinds = {
      {"image button named by its tooltip's first clause",
       [](Accessibility& t) { return t.image_button("Prev frame / Shift : Go to prev 10 frames", false); },
       QAccessible::Button, "Prev frame", "", {press}, std::nullopt},
      {"two-state image button: a toggle, read as a check box that toggles",
       [](Accessibility& t) { return t.image_button("Play mode", true); },
       QAccessible::CheckBox, "Play mode", "", {toggle, press}, false},
      {"text button named by its text",
       [](Accessibility& t) { return t.host(new ViewBtnText({0, 0, 90, 25}, "Cancel")); },
       QAccessible::Button, "Cancel", "", {press}, std::nullopt},
      {"check box named by its label",
       [](Accessibility& t) {
         auto* box = t.host(new ViewCheckbox({0, 0, 250, 20}, "Warn inconsistent chunk count", 10, 1));
         box->set_checked_state(true);
         return box;
       },
       QAccessible::CheckBox, "Warn inconsistent chunk count", "", {QAccessibleActionInterface::toggleAction()}, true},
      {"the volume: a slider in percent",
       [](Accessibility& t) { return t.host(new ViewVolumeControls({0, 0, 165, 32}))->ui_slider_volume; },
       QAccessible::Slider, "Volume", "100",
       {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()}, std::nullopt},
      {"the mute button, on while muted",
       [](Accessibility& t) { return t.host(new ViewVolumeControls({0, 0, 165, 32}))->ui_btn_mute; },
       QAccessible::CheckBox, "Mute/Unmute sound output", "", {toggle, press}, false},
      {"the message banner: a notification named by its title",
       [](Accessibility& t) {
         auto* banner = t.host(new ViewInfoError({0, 0, 350, 150}));
         banner->set_title("Snapshot creation", "Snapshot created");
         // A banner that has not been displayed reads as invisible, and the loop below expects
         // each control to be showing.
         banner->display_info();
         return banner;
       },
       QAccessible::Notification, "Snapshot creation", "Snapshot created", {}, std::nullopt},
      {"the time display: an editable text",
       [](Accessibility& t) { return t.time_display(); },
       QAccessible::EditableText, "Time elapsed", "00:00:01:12 / 00:00:06:00", {press}, std::nullopt},
      {"combo box: its value the item shown",
       [](Accessibility& t) {
         auto* combo = t.host(new ViewCombobox2({0, 0, 120, 25}));
         combo->datasource()->set_array_str({"Mono", "Stereo", "5.1"});
         // The value is an index into the list just set, counted from 0, so 1 shows "Stereo".
         combo->set_value(1);
         // A name of its own comes before a label or the item shown, which would otherwise name
         // the combo box.
         combo->set_accessible_name("Output layout");
         return combo;
       },
       QAccessible::ComboBox, "Output layout", "Stereo", {press}, std::nullopt},
      {"a task's progress: a progress bar whose value is its percentage",
       [](Accessibility& t) {
         auto* bar = t.host(ViewTaskProgressBar::create({0, 0, 260, 30}));
         bar->set_progress_val(40);
         // Progress goes from 40 to 140, and the reader must see the clamped 100, not the number
         // passed in.
         bar->set_progress_val(140);  // kept to 100
         return bar;
       },
       QAccessible::ProgressBar, "", "100", {}, std::nullopt},
      {"colour swatch named by what it colours and its colour",
       [](Accessibility& t) {
         auto* swatch = t.host(new ViewParamsColor({0, 0, 40, 20}));
         swatch->set_platform_tooltip("Color used for video area guide");
         // With alpha off, the name lists three components. They are cut, not rounded: 0.5 * 255 =
         // 127.5 reads as 127.
         swatch->allow_alpha = false;
         swatch->set_value({1, 0.5, 0, 1});
         return swatch;
       },
       QAccessible::Button, "Color used for video area guide, red 255, green 127, blue 0", "", {press},
       std::nullopt},
      {"a group's open/close button named by the group's title, checked while open",
       [](Accessibility& t) {
         auto* group = t.host(new ViewClosableParams({0, 0, 300, 100}, "Safe area guides"));
         group->set_close_state(false);
         // The row is about the button inside the group, so it is searched for by the title it
         // shares. Not folded means open, hence checked.
         return t.find_child(*group, "Safe area guides");
       },
       QAccessible::CheckBox, "Safe area guides", "", {toggle, press}, true},
      {"a file link named by the file's name",
       [](Accessibility& t) {
         auto* link = t.host(new ViewFileLink2({0, 0, 200, 20}, 0));
         // The name is the last part of the path, without its folder.
         link->set_filepath(std::string("/movies/clip.mov"));
         return link;
       },
       QAccessible::Link, "clip.mov", "", {press}, std::nullopt},
      {"label named by its text",
       [](Accessibility& t) { return t.host(new ViewLabel({0, 0, 100, 20}, "Results :", 2)); },
       QAccessible::StaticText, "Results :", "Results :", {}, std::nullopt},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    ui::View* view = kind.make(*this);
    ASSERT_TRUE(view);
    QAccessibleInterface* a = iface(*view);
    ASSERT_TRUE(a && a->isValid());
    EXPECT_EQ(a->role(), kind.role);
    EXPECT_EQ(a->text(QAccessible::Name), kind.name);
    EXPECT_EQ(a->text(QAccessible::Value), kind.value);
    ASSERT_TRUE(a->actionInterface());
    EXPECT_EQ(a->actionInterface()->actionNames(), kind.actions);
    // Checkable is tested for each row, so a plain button that started to read as a toggle would
    // fail here even though its checked state is not looked at.
    EXPECT_EQ(bool(a->state().checkable), kind.checked.has_value());
    if (kind.checked) EXPECT_EQ(bool(a->state().checked), *kind.checked);
    EXPECT_FALSE(a->state().invisible);
  }
}

TEST_F(Accessibility, ListsAndTheirItems) {
  // The list is filled before the popup is made from it; the popup then has one line for each of
  // the two items.
  auto list = DataSourceSubMenu::create();
  list->set_array_str({"Mono", "Stereo"});
  auto* popup = host(new ViewItemsSubMenu(window->content_view()->bounds(), list));
  popup->set_delegate_view(&recorder);
  QAccessibleInterface* a = iface(*popup);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->role(), QAccessible::List);
  ASSERT_EQ(popup->array_view_line().size(), 2u);
  QAccessibleInterface* item = iface(*popup->array_view_line()[1]);
  EXPECT_EQ(item->role(), QAccessible::ListItem);
  EXPECT_EQ(item->text(QAccessible::Name), "Stereo");
  EXPECT_TRUE(item->state().selectable);
  EXPECT_FALSE(item->state().selected);
  // Selection goes by the line's uid, not its index. The interface fetched earlier reads the new
  // state, so it can be kept across changes.
  popup->set_selected_state_for_uid(popup->array_view_line()[1]->uid());
  EXPECT_TRUE(item->state().selected);
  // A press on the item is a choice: the delegate gets its index, 1, just as from a user's click.
  item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(recorder.chosen, (std::vector<std::size_t>{1}));
}

TEST_F(Accessibility, ActionsActAsTheUsersOwn) {
  ViewBtnImage* play = image_button("Play", true);
  play->set_tag_view(6);
  // The first name is for the off state and the second for the on state, so the name tells what
  // the next press will do.
  play->set_accessible_state_names({"Play", "Pause"});
  QAccessibleInterface* a = iface(*play);
  // The press goes the way of a click: the delegate hears tag 6 and the button changes state.
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(recorder.clicks, (std::vector<long>{6}));
  EXPECT_TRUE(a->state().checked);  // playing: the toggle reads pressed
  EXPECT_EQ(a->text(QAccessible::Name), "Pause") << "named by what a press does now";
  a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());  // a toggle as a click
  EXPECT_EQ(recorder.clicks, (std::vector<long>{6, 6}));
  EXPECT_FALSE(a->state().checked);
  EXPECT_EQ(a->text(QAccessible::Name), "Play");
  // A third click, which sets the count that the disabled button is held to at the end of the
  // test.
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(recorder.clicks.size(), 3u);

  auto* box = host(new ViewCheckbox({0, 100, 250, 20}, "Loop", 10, 1));
  iface(*box)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(box->is_checked());
  EXPECT_TRUE(iface(*box)->state().checked);

  auto* volume = host(new ViewVolumeControls({0, 150, 165, 32}));
  QAccessibleInterface* slider = iface(*volume->ui_slider_volume);
  // One increase moves the volume by 5, from its starting 100 to 105.
  slider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(volume->ui_slider_volume->get_value(), 105);
  ASSERT_TRUE(slider->valueInterface());
  // A screen reader may also set the value directly, without going through the step actions.
  slider->valueInterface()->setCurrentValue(40);
  EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), 40);
  slider->valueInterface()->setCurrentValue(400);  // kept to the range
  EXPECT_EQ(slider->valueInterface()->maximumValue().toInt(), 150);
  EXPECT_EQ(volume->ui_slider_volume->get_value(), 150);
  // The slider's value is there at once, but the percentage label may catch up later, so it is
  // waited for.
  ASSERT_TRUE(testing::run_until([&] { return volume->ui_label_percent_son->text() == "150%"; }));

  ViewEditableTimeSpendTotal* time = time_display();
  QAccessibleInterface* text = iface(*time);
  ASSERT_TRUE(text->textInterface());
  EXPECT_EQ(text->textInterface()->text(0, text->textInterface()->characterCount()), "00:00:01:12 / 00:00:06:00");
  // A screen reader reads it by its line and its runs of attributes: each the whole text.
  int start = -1, end = -1;
  text->textInterface()->attributes(3, &start, &end);
  // The length is 11 + 3 + 11 = 25: two times of 11 characters and the " / " between them. Offset
  // 3 lies inside the first time, yet the range covers the whole text.
  EXPECT_EQ(std::pair(start, end), std::pair(0, 25));
  EXPECT_EQ(text->textInterface()->textAtOffset(3, QAccessible::LineBoundary, &start, &end), "00:00:01:12 / 00:00:06:00");
  EXPECT_EQ(std::pair(start, end), std::pair(0, 25));
  ASSERT_TRUE(text->editableTextInterface());
  // The end of -1 stands for the end of the text. The replacement gives just the elapsed time,
  // without the total: 4 seconds at 25 frames a second is reported as frame 100.
  text->editableTextInterface()->replaceText(0, -1, "00:00:04:00");
  EXPECT_EQ(recorder.frames, (std::vector<std::uint32_t>{100}));

  // A disabled control does nothing.
  play->disable();
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  // Still the three clicks made before it was disabled: neither action name gets through.
  EXPECT_EQ(recorder.clicks.size(), 3u);
  EXPECT_TRUE(a->state().disabled);
}

TEST_F(Accessibility, WindowsAreNamedAndSheetsAndPanelsAreDialogs) {
  QAccessibleInterface* main = iface(*window);
  EXPECT_EQ(main->role(), QAccessible::Window);
  EXPECT_EQ(main->text(QAccessible::Name), "clip.mov");

  BaseDialog2 sheet(400, 200);
  // Added first but placed lower, so the sheet's name has to come from where the labels stand and
  // not from the order they were added in.
  sheet.content_view()->add_subview(new ViewLabel({10, 160, 80, 20}, "Parameters :", 2));
  sheet.content_view()->add_subview(new ViewLabel({10, 10, 80, 20}, "File test", 1));  // the top line
  sheet.create_cancel_btn_with_name("Cancel");
  // The sheet has no title set, so its name is left to its labels; the panel further down does
  // have one and is named by it.
  window->begin_sheet(&sheet, [](int) {});
  QAccessibleInterface* s = iface(sheet);
  EXPECT_EQ(s->role(), QAccessible::Dialog);
  EXPECT_EQ(s->text(QAccessible::Name), "File test");
  // The sheet is a local variable, so it is ended before it goes out of scope while attached to
  // the window.
  sheet.end_sheet(ui::kResponseCancel);

  ui::Window panel({300, 200});
  // This is what turns the role from a window into a dialog; the main window, which lacks it,
  // reads as a plain window.
  panel.set_panel(true);
  panel.set_title("Audio Mapping");
  EXPECT_EQ(iface(panel)->role(), QAccessible::Dialog);
  EXPECT_EQ(iface(panel)->text(QAccessible::Name), "Audio Mapping");
}

// Tab's focus as the screen reader reads it: the control the ring is on is focused, and
// the one it left no longer is. (The focus events themselves are heard through AT-SPI in
// the end-to-end test: Qt sends them only while a screen reader listens.)
TEST_F(Accessibility, TheFocusFollowsTab) {
  ViewBtnImage* start = image_button("Go to start", false);
  // Puts the two side by side with the start button on the left, which is also the order they were
  // added in, so both orders give the same Tab path.
  start->set_frame({10, 10, 32, 32});
  ViewBtnImage* play = image_button("Play", true);
  play->set_frame({50, 10, 32, 32});
  EXPECT_TRUE(iface(*start)->state().focusable);
  // Being able to take the focus and having it are separate states: nothing is focused until the
  // first step.
  EXPECT_FALSE(iface(*start)->state().focused);
  // With no control focused yet, the first step lands on the first stop.
  window->select_next_key_view();
  EXPECT_TRUE(iface(*start)->state().focused);
  window->select_next_key_view();
  EXPECT_FALSE(iface(*start)->state().focused);
  EXPECT_TRUE(iface(*play)->state().focused);
}

// An overlay panel's link that takes the keys: while the panel is faded out it is neither
// read as showing nor reached by Tab; shown, Tab reaches it and it reads focused, by name.
TEST_F(Accessibility, AFadedOutPanelsLinkIsReachedOnlyOnceItShows) {
  ViewBtnImage* play = image_button("Play", true);
  play->set_frame({10, 10, 32, 32});
  auto* panel = host(new ui::View({300, 0, 300, 200}));
  auto* link = new ViewFileLink2({20, 150, 200, 20}, 0);
  // This is a permission, not enough by itself: the link must also have a path, as the last check
  // shows.
  link->set_takes_keyboard(true);
  link->set_filepath(std::string("/movies/clip.mov"));
  panel->add_subview(link);
  // The alpha is set on the panel, not on the link, so the link has to take its invisibility from
  // its parent.
  panel->set_alpha(0);
  EXPECT_TRUE(iface(*link)->state().invisible);
  // Taken while the panel is faded out; the list is not used again once the panel shows.
  const auto stops = window->tab_stops();
  EXPECT_EQ(std::count(stops.begin(), stops.end(), link), 0);

  // The fade lasts a quarter of a second, but the checks follow at once without waiting, so the
  // reading goes by where the fade is heading.
  panel->fade_alpha(1, 0.25);  // read as showing from the start of its fade
  EXPECT_FALSE(iface(*link)->state().invisible);
  window->give_keyboard_focus(link);
  EXPECT_TRUE(iface(*link)->state().focusable);
  EXPECT_TRUE(iface(*link)->state().focused);
  EXPECT_EQ(iface(*link)->text(QAccessible::Name), "clip.mov");
  // There are two stops, so two steps from the link pass over play and come round to the link
  // again. One stop more or fewer in the window would need a different count.
  window->select_next_key_view();
  window->select_next_key_view();
  EXPECT_TRUE(iface(*link)->state().focused) << "Tab walks play and the link";

  // A link without a path names nothing and takes no keys.
  link->set_filepath(std::nullopt);
  // The link had the keyboard permission and even the focus; losing its path is enough to take it
  // out of the running.
  EXPECT_FALSE(link->accepts_keyboard_focus());
}

// A combo box without a name of its own is named by the label before it on its line (its
// colon dropped) and labelled by it, as a Qt combo box by its buddy label; without one, by
// its item.
TEST_F(Accessibility, AComboBoxOrFieldIsNamedAndLabelledByItsLabel) {
  auto* label = host(new ViewLabel({10, 100, 100, 20}, "Bitrate unit :", 2));
  host(new ViewLabel({10, 60, 100, 20}, "Filesize unit :", 2));  // another line
  // Its top is at 98 and the label's at 100, so being on one line does not need equal positions.
  // The other label, 38 points away, must not be chosen.
  auto* combo = host(new ViewCombobox2({120, 98, 90, 25}));
  combo->datasource()->set_array_str({"bits", "bytes"});
  combo->set_value(0);
  QAccessibleInterface* a = iface(*combo);
  EXPECT_EQ(a->text(QAccessible::Name), "Bitrate unit");
  EXPECT_EQ(a->text(QAccessible::Value), "bits");
  const auto labels = a->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  // Compared by object, so the relation must lead to this very label and not merely to one with
  // the same text.
  EXPECT_EQ(labels[0].first->object(), ui::qt_widget(*label));

  // A spin box's field, by the label before the spin box; its steppers by what they do.
  host(new ViewLabel({10, 200, 100, 20}, "Quality :", 2));
  auto* spin = host(ViewSpinBoxInt::init_spinbox_int({120, 198, 80, 25}, 5, 0, 10).release());
  std::vector<QString> field_names, stepper_names;
  // A std::function, because the lambda has to call itself by name to go down through the
  // subviews.
  std::function<void(ui::View&)> walk = [&](ui::View& v) {
    for (ui::View* sub : v.subviews()) {
      if (sub->accessible_role() == ui::AccessibleRole::EditableText) {
        field_names.push_back(iface(*sub)->text(QAccessible::Name));
        // Its editor, read by Qt's own interface, carries the name.
        for (QLineEdit* editor : ui::qt_widget(*sub)->findChildren<QLineEdit*>()) field_names.push_back(editor->accessibleName());
      }
      if (sub->accessible_role() == ui::AccessibleRole::PushButton) stepper_names.push_back(iface(*sub)->text(QAccessible::Name));
      walk(*sub);
    }
  };
  walk(*spin);
  // One entry comes from the field's own interface and one from the line editor inside it; if
  // either lost the name, a reader landing there would hear no label.
  EXPECT_EQ(field_names, (std::vector<QString>{"Quality", "Quality"}));
  // The steppers have no label on their line to borrow, and the order found is increase first.
  EXPECT_EQ(stepper_names, (std::vector<QString>{"Increase", "Decrease"}));

  // Placed at a height where no label stands, so the item shown has to serve as the name and there
  // is no label to relate to.
  auto* alone = host(new ViewCombobox2({400, 10, 90, 25}));
  alone->datasource()->set_array_str({"Mono"});
  alone->set_value(0);
  EXPECT_EQ(iface(*alone)->text(QAccessible::Name), "Mono");
  EXPECT_TRUE(iface(*alone)->relations(QAccessible::Label).isEmpty());
}

// The message banner: a notification named by each message's title, its text the message's;
// faded out, or before its first message, neither it nor its placeholder texts read as
// showing. (The announcement itself is heard through AT-SPI in the end-to-end test: Qt
// sends accessibility events only while a screen reader listens.)
TEST_F(Accessibility, TheBannerReadsEachMessageAndIsNotReadWhileHidden) {
  auto* banner = host(new ViewInfoError({0, 0, 350, 150}));
  QAccessibleInterface* a = iface(*banner);
  ASSERT_TRUE(a && a->isValid());
  EXPECT_EQ(a->role(), QAccessible::Notification);
  QAccessibleInterface* title = iface(*banner->ui_labTitle);
  // Hidden means the banner and both of its texts: one text still readable makes this false. It
  // reads the states afresh on each call, so it can be used before and after a change.
  const auto hidden = [&] {
    return a->state().invisible && title->state().invisible && iface(*banner->ui_labContent)->state().invisible;
  };
  EXPECT_TRUE(hidden()) << "the placeholder texts are read before any message";

  struct Message {
    const char* title;
    const char* text;
    // A pointer to the display method, so that each row shows its message through its own kind of
    // call.
    void (ViewInfoError::*display)();
  };
  // The rows share one banner with no hiding between them, so each message must replace the name
  // and description of the one before.
  const std::vector<Message> messages = {
      {"Snapshot creation", "Snapshot created at : /tmp/a.png", &ViewInfoError::display_info},
      {"File changed on disk", "clip.mov was changed", &ViewInfoError::display_warning},  // over the first
      {"Audio error", "No sound device", &ViewInfoError::display_error},
  };
  for (const Message& m : messages) {
    SCOPED_TRACE(m.title);
    // Title and text are set first, then shown, so that the banner already holds the new message
    // when it appears.
    banner->set_title(m.title, m.text);
    (banner->*m.display)();
    EXPECT_EQ(a->text(QAccessible::Name), m.title);
    EXPECT_EQ(a->text(QAccessible::Description), m.text);
    EXPECT_FALSE(a->state().invisible);
    EXPECT_FALSE(title->state().invisible);
    EXPECT_EQ(title->text(QAccessible::Name), m.title);
  }
  // Called directly to start the fade-out without waiting for the timer.
  banner->target_timer_hide();  // fading out: gone for the reader at once
  EXPECT_TRUE(hidden());
  // Shown again while the fade-out may still be running, so the new display has to win over it.
  banner->display_info();  // fading in: read at once
  EXPECT_FALSE(a->state().invisible);
  // Hides by the direct call this time, and must leave the texts as unreadable as the timed fade
  // does.
  banner->hide_view();
  EXPECT_TRUE(hidden());
}

}  // namespace
}  // namespace pelmo::toolkit
