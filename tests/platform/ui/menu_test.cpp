/*
 * Builds menu bars and context menus from trees of MenuItemDesc, reads them back with describe()
 * and works single items through the handle string given in their description. A chosen item calls
 * its action with its tag, which the tests record in local variables captured by reference. The
 * keyboard tests put the bar on a real window and send key events to it; they wait for the window
 * to become active before pressing anything, because activation comes through the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPointer>

#include "harness.h"
#include "platform/ui/menus.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

class Menus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

// For an entry that only carries a submenu; tag, action and handle keep their defaults.
MenuItemDesc titled(std::string title) {
  MenuItemDesc d;
  d.title = std::move(title);
  return d;
}

// Many items here share tag 0, so the handle and not the tag is what finds an item later. A null
// action and an empty handle are passed on as they are.
MenuItemDesc item(std::string title, std::int64_t tag, std::function<void(std::int64_t)> action,
                  std::string handle = {}, bool checked = false) {
  MenuItemDesc d;
  d.title = std::move(title);
  d.tag = tag;
  d.action = std::move(action);
  d.handle = std::move(handle);
  d.checked = checked;
  return d;
}

TEST_F(Menus, MenuBarComesFromItsDescriptionAndItemsCarryTheirTag) {
  std::vector<std::pair<std::string, std::int64_t>> chosen;
  // The inner lambda copies what, a parameter that is gone once record returns, but refers to
  // chosen, which therefore has to outlive every trigger.
  auto record = [&](std::string what) {
    return [&chosen, what](std::int64_t tag) { chosen.emplace_back(what, tag); };
  };
  MenuItemDesc open = item("Open...", 0, record("open"), "open");
  open.shortcut = "Ctrl+O";
  MenuItemDesc info = item("Show informations", 0, record("info"), "menu_showHide_info");
  info.shortcut = "Ctrl+I";
  MenuItemDesc background = titled("Background");
  const char* names[] = {"Black", "White", "Custom Color", "Checkerboard", "Custom Checkerboard"};
  // Tag and handle both follow the index, so "menu_bg_3" is Checkerboard with tag 3; only index 0
  // starts out marked.
  for (int t = 0; t < 5; ++t)
    background.submenu.push_back(
        item(names[t], t, record("bg"), "menu_bg_" + std::to_string(t), t == 0));
  MenuItemDesc crop = item("Crop Box Display Window area", 0, record("crop"), "crop");
  crop.enabled = false;

  auto* bar = new MenuBar(
      {{"File", {open}}, {"View", {info, MenuItemDesc::separator_item(), background, crop}}});
  const auto d = bar->describe();
  // Fatal on a wrong count, since the lines below index into the result.
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].title, "File");
  EXPECT_EQ(d[0].items[0].shortcut, "Ctrl+O");
  EXPECT_EQ(d[1].items[0].shortcut, "Ctrl+I");
  EXPECT_TRUE(d[1].items[1].separator);
  const auto& bg = d[1].items[2].submenu;
  ASSERT_EQ(bg.size(), 5u);
  EXPECT_EQ(bg[3].title, "Checkerboard");
  EXPECT_EQ(bg[3].tag, 3);
  EXPECT_TRUE(bg[0].checked);
  EXPECT_FALSE(bg[3].checked);
  EXPECT_FALSE(d[1].items[3].enabled);

  // Choosing passes the tag and leaves the mark to the program.
  bar->item("menu_bg_3").trigger();
  EXPECT_EQ(chosen, (std::vector<std::pair<std::string, std::int64_t>>{{"bg", 3}}));
  EXPECT_FALSE(bar->item("menu_bg_3").is_checked());
  bar->item("menu_bg_0").trigger();  // a marked item keeps its mark
  EXPECT_TRUE(bar->item("menu_bg_0").is_checked());
  // Drops the entry that the second trigger added, so one is left and the disabled item below must
  // not add another.
  chosen.pop_back();
  bar->item("menu_bg_0").set_checked(false);
  bar->item("menu_bg_3").set_checked(true);
  bar->item("menu_showHide_info").set_title("Hide informations");
  bar->item("crop").trigger();  // disabled: nothing
  EXPECT_EQ(chosen.size(), 1u);
  // d is a copy from before the changes, so the bar has to be described again.
  const auto d2 = bar->describe();
  EXPECT_EQ(d2[1].items[0].title, "Hide informations");
  EXPECT_TRUE(d2[1].items[2].submenu[3].checked);
  EXPECT_FALSE(d2[1].items[2].submenu[0].checked);
  // An unknown handle gives an item that tests false instead of failing.
  EXPECT_FALSE(bar->item("no such item"));

  // On a window the bar sits above the content view, which keeps the asked size.
  Window window({400, 300});
  window.set_menu_bar(bar);
  window.set_content_size({400, 300});
  EXPECT_EQ(window.content_size(), (Size{400, 300}));
  // QRect::bottom() is top + height - 1, so the first row below the bar is one further.
  EXPECT_EQ(qt_widget(*window.content_view())->geometry().top(), bar->geometry().bottom() + 1);
  MenuItem handle = bar->item("open");
  EXPECT_TRUE(handle);
}

TEST_F(Menus, ContextMenuIsBuiltDarkAndShownWithoutBlocking) {
  std::vector<std::int64_t> zooms;
  MenuItemDesc zoom = titled("Zoom");
  const char* names[] = {"Fit", "12.5 %", "25 %"};
  for (int t = 0; t < 3; ++t)
    zoom.submenu.push_back(item(
        names[t], t, [&](std::int64_t tag) { zooms.push_back(tag); }, "zoom" + std::to_string(t),
        t == 1));
  MenuItemDesc guides = titled("Guides");
  guides.submenu.push_back(item("Safe area", 0, nullptr, {}, true));
  MenuItemDesc crop = item("Crop Box Display Window area", 0, nullptr);
  crop.enabled = false;
  guides.submenu.push_back(crop);

  View view({0, 0, 300, 200}, true);
  qt_widget(view)->show();
  // The QPointer becomes null when the menu is destroyed, which is how the end of the test sees
  // that a closed menu is gone.
  QPointer<ContextMenu> menu =
      new ContextMenu({"View Parameters", {item("Hide controls", 0, nullptr), guides, zoom}});
  const MenuDesc d = menu->describe();
  EXPECT_EQ(d.title, "View Parameters");
  ASSERT_EQ(d.items.size(), 3u);
  EXPECT_TRUE(d.items[1].submenu[0].checked);
  EXPECT_FALSE(d.items[1].submenu[1].enabled);
  EXPECT_TRUE(d.items[2].submenu[1].checked);
  // Lightness runs from 0 to 255.
  EXPECT_LT(menu->palette().color(QPalette::Window).lightness(), 80);

  menu->popup_for(view, {20, 30});  // returns at once
  EXPECT_TRUE(menu->isVisible());
  menu->item("zoom2").trigger();
  EXPECT_EQ(zooms, std::vector<std::int64_t>{2});
  menu->close();
  // The menu is destroyed after it closes, with no delete here; the wait gives the event loop time
  // to do it.
  EXPECT_TRUE(testing::run_until([&] { return menu.isNull(); }));
}

// The application's own command (Quit) answers its key in every window of the application:
// over a sheet, which blocks the window of the menu bar, and in a panel; a window's own
// command (the information toggle) only in that window.
// Each title of the bar gets a letter of its own, underlined (Qt's "&"): the first one
// not taken by an earlier title. Alt with it opens its menu, F10 opens the first menu with
// its first usable item active; the program reads and sets titles without the marks, a
// title's own "&" shown as it is.
TEST_F(Menus, TitlesHaveTheirLetterAltOpensTheirMenuAndF10TheFirst) {
  MenuItemDesc off = item("Recent", 0, {});
  off.enabled = false;
  auto* bar = new MenuBar({{"File", {off, MenuItemDesc::separator_item(), item("Open...", 0, {}, "open")}},
                           {"Format", {item("Save & Quit", 0, {}, "save")}},
                           {"Tools & more", {item("Benchmark...", 0, {})}}});
  QStringList shown;
  // Read through Qt's own class to see the marked text, which describe() does not give out.
  for (QAction* a : static_cast<QMenuBar*>(bar)->actions()) shown << a->text();
  // "File" takes F, so "Format" moves on to its second letter, and T is still free for "Tools".
  // The title's own "&" is doubled, because Qt shows "&&" as a single "&".
  EXPECT_EQ(shown, (QStringList{"&File", "F&ormat", "&Tools && more"}));
  const auto d = bar->describe();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].title, "Format");
  EXPECT_EQ(d[2].title, "Tools & more");
  EXPECT_EQ(d[1].items[0].title, "Save & Quit");
  MenuItem save = bar->item("save");
  EXPECT_EQ(save.title(), "Save & Quit");
  save.set_title("Save & Close");
  EXPECT_EQ(save.title(), "Save & Close");

  Window window({500, 400});
  window.set_menu_bar(bar);
  window.make_key_and_order_front();
  ASSERT_TRUE(testing::run_until([&] { return QApplication::activeWindow() == qt_widget(window); }));
  // The result of the wait is not checked: if no popup came, activePopupWidget() is null, the cast
  // gives null too, and the caller's ASSERT_NE reports it.
  const auto open_with = [&](int key, Qt::KeyboardModifiers modifiers) -> QMenu* {
    testing::send_key(&window, QEvent::KeyPress, key, modifiers);
    testing::send_key(&window, QEvent::KeyRelease, key, modifiers);
    testing::run_until([] { return QApplication::activePopupWidget() != nullptr; }, 2);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };
  const QList<QAction*> titles = static_cast<QMenuBar*>(bar)->actions();

  QMenu* format = open_with(Qt::Key_O, Qt::AltModifier);
  ASSERT_NE(format, nullptr) << "Alt+O opened nothing";
  EXPECT_EQ(format, titles[1]->menu());
  format->close();
  // The first menu has to be gone before the next key, or open_with would find it still open and
  // return it.
  ASSERT_TRUE(testing::run_until([] { return QApplication::activePopupWidget() == nullptr; }));

  QMenu* file = open_with(Qt::Key_F10, Qt::NoModifier);
  ASSERT_NE(file, nullptr) << "F10 opened nothing";
  EXPECT_EQ(file, titles[0]->menu());
  ASSERT_NE(file->activeAction(), nullptr);
  // The disabled "Recent" and the separator are passed over, so the third entry is the active one.
  EXPECT_EQ(file->activeAction()->text(), "Open...");
  file->close();
}

TEST_F(Menus, AnApplicationWideShortcutWorksInEveryWindowAWindowsOwnOnlyInIt) {
  // Both counters run through the whole test, so each check states the total so far; an unchanged
  // total means that the key did nothing.
  int quits = 0, infos = 0;
  MenuItemDesc quit = item("Quit", 0, [&](std::int64_t) { ++quits; });
  quit.shortcut = "Ctrl+Q";
  quit.application_wide = true;
  MenuItemDesc info = item("Show informations", 0, [&](std::int64_t) { ++infos; });
  info.shortcut = "Ctrl+I";
  auto* bar = new MenuBar({{"File", {quit, info}}});
  EXPECT_TRUE(bar->describe()[0].items[0].application_wide);
  EXPECT_FALSE(bar->describe()[0].items[1].application_wide);

  Window main_window({500, 400});
  main_window.set_menu_bar(bar);
  // Only main_window is given a menu bar. A shortcut that works in the sheets or the panel must
  // therefore come from the bar of another window.
  Window sheet({300, 200});
  Window message({200, 100});
  Window panel({200, 300});
  panel.set_panel(true);
  // A fatal failure in here leaves only the lambda, not the test: the key is then not sent and the
  // test goes on.
  const auto press = [](Window& w, int key) {
    ASSERT_TRUE(testing::run_until([&] { return QApplication::activeWindow() == qt_widget(w); }))
        << "the window never became active";
    testing::send_key(&w, QEvent::KeyPress, key, Qt::ControlModifier);
    testing::send_key(&w, QEvent::KeyRelease, key, Qt::ControlModifier);
  };

  main_window.make_key_and_order_front();
  press(main_window, Qt::Key_I);
  EXPECT_EQ(infos, 1);
  main_window.begin_sheet(&sheet, [](int) {});
  press(sheet, Qt::Key_I);
  EXPECT_EQ(infos, 1) << "the window's own command reached over its sheet";
  press(sheet, Qt::Key_Q);
  EXPECT_EQ(quits, 1) << "over a sheet";
  sheet.begin_sheet(&message, [](int) {});  // a sheet of the sheet
  press(message, Qt::Key_Q);
  EXPECT_EQ(quits, 2) << "over a sheet of a sheet";
  // The sheets end in the reverse order of their opening, the inner one before the one that
  // carries it.
  message.end_sheet(kResponseOk);
  sheet.end_sheet(kResponseOk);
  panel.make_key_and_order_front();
  press(panel, Qt::Key_Q);
  EXPECT_EQ(quits, 3) << "in a panel";
  press(panel, Qt::Key_I);
  EXPECT_EQ(infos, 1);
}

}  // namespace
}  // namespace pelmo::ui
