#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cmath>

#include "harness.h"
#include "platform/ui/application.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/screens.h"
#include "platform/ui/text_field.h"
#include "platform/ui/weak_ref.h"

namespace pelmo::ui {
namespace {

class Windows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override { set_screens_for_testing(std::vector<Rect>{{0, 0, 1440, 900}}); }
  void TearDown() override { set_screens_for_testing(std::nullopt); }
};

TEST_F(Windows, PanelCentredOnTheMainScreenLandsInYUpCoordinates) {
  const Rect screen = *main_screen_frame();
  Window panel({700, 600});
  panel.set_panel(true);
  const Size s{700, 600};
  panel.set_content_frame(
      {(screen.width - s.width) / 2, (screen.height - s.height) / 2, s.width, s.height});
  panel.order_front();
  EXPECT_EQ(panel.content_frame(), (Rect{370, 150, 700, 600}));
  EXPECT_EQ(panel.content_size(), s);

  // Low on the screen in y-up terms is low on the screen in Qt's y-down terms.
  panel.set_content_frame({10, 100, 200, 300});
  EXPECT_EQ(qt_widget(panel)->geometry(), QRect(10, 900 - 100 - 300, 200, 300));
  EXPECT_EQ(panel.content_frame(), (Rect{10, 100, 200, 300}));
  EXPECT_EQ(panel.content_size(), (Size{200, 300}));
}

// Two monitors side by side, the second smaller (its top level with the first's, so its
// origin is 312 up in y-up terms): the main screen is the one that holds most of the window
// with the keyboard, and a panel is centred on it, its origin added.
TEST_F(Windows, TheMainScreenIsTheMonitorOfTheKeyWindowAndPanelsCentreThere) {
  const Rect a{0, 0, 1920, 1080}, b{1920, 312, 1366, 768};
  set_screens_for_testing(std::vector<Rect>{a, b});
  Window main({800, 500});
  main.set_content_frame({2100, 500, 800, 500});
  main.make_key_and_order_front();
  ASSERT_TRUE(testing::run_until([&] { return main.is_key_window(); }));
  EXPECT_EQ(main_screen_frame(), b);
  EXPECT_EQ(centred_on_main_screen({700, 600}), (Rect{1920 + 333, 312 + 84, 700, 600}));
  // Never larger than that screen.
  EXPECT_EQ(centred_on_main_screen({1280, 1000}), (Rect{1920 + 43, 312, 1280, 768}));

  // A panel made while the window was on the first monitor, hidden, then shown again after
  // the window moved to the second one, comes over to it; one already there stays put.
  Window panel({400, 300});
  panel.set_panel(true);
  panel.set_content_frame({100, 100, 400, 300});
  panel.come_to_main_screen();
  EXPECT_EQ(panel.content_frame(), (Rect{1920 + 483, 312 + 234, 400, 300}));
  panel.set_content_frame({1950, 350, 400, 300});
  panel.come_to_main_screen();
  EXPECT_EQ(panel.content_frame(), (Rect{1950, 350, 400, 300}));

  // Mostly on the first monitor: that one.
  main.set_content_frame({1920 - 600, 500, 800, 500});
  EXPECT_EQ(main_screen_frame(), a);
  main.order_out();
}

// A new content view fills the content area and follows its size; the old one, with a
// first responder inside it, goes away without leaving the window a dead responder.
// A window without a title of its own (a message sheet) is titled with the program's
// name, not the executable's; the program still reads back the title it gave.
TEST_F(Windows, AnUntitledWindowShowsTheApplicationsName) {
  Application::shared().set_display_name("Pelmo HAP Player");
  Window message({300, 100});
  EXPECT_EQ(qt_widget(message)->windowTitle().toStdString(), "Pelmo HAP Player");
  EXPECT_EQ(message.title(), "");
  message.set_title("Benchmark");
  EXPECT_EQ(qt_widget(message)->windowTitle().toStdString(), "Benchmark");
  EXPECT_EQ(message.title(), "Benchmark");
  message.set_title("");
  EXPECT_EQ(qt_widget(message)->windowTitle().toStdString(), "Pelmo HAP Player");
  Application::shared().set_display_name("");
}

TEST_F(Windows, ReplacedContentViewFillsTheWindowAndTheOldOneIsDestroyed) {
  Window window({300, 200});
  qt_widget(window)->show();
  auto* field = new TextField({10, 10, 100, 24});
  field->set_editable(true);
  window.content_view()->add_subview(field);
  ASSERT_TRUE(window.make_first_responder(field));
  WeakRef<View> old = window.content_view();

  auto* content = new View({0, 0, 10, 10}, true);
  window.set_content_view(content);
  EXPECT_EQ(window.content_view(), content);
  EXPECT_EQ(content->frame(), (Rect{0, 0, 300, 200}));
  EXPECT_EQ(window.first_responder(), nullptr);
  EXPECT_TRUE(testing::run_until([&] { return old.get() == nullptr; }));

  window.set_content_size({400, 250});
  EXPECT_EQ(content->frame(), (Rect{0, 0, 400, 250}));
  auto* button_row = new View({0, 0, 50, 20}, true);
  content->add_subview(button_row);
  EXPECT_EQ(button_row->convert_to_window({0, 0}), (Point{0, 250}));
}

TEST_F(Windows, WillEnterFullScreenIsPostedBeforeTheChange) {
  Window window({320, 240});
  window.order_front();
  std::vector<std::pair<std::string, bool>> seen;  // name, full screen at that moment
  auto observe = [&](const char* name) {
    return NotificationCenter::default_center().add_observer(
        &seen, name, [&](const Notification& n) {
          auto* w = std::any_cast<Window*>(n.object);
          seen.emplace_back(n.name, w->is_full_screen());
        });
  };
  auto enter = observe(kWindowWillEnterFullScreen);
  auto exit = observe(kWindowWillExitFullScreen);
  window.toggle_full_screen();
  EXPECT_TRUE(window.is_full_screen());
  window.toggle_full_screen();
  EXPECT_FALSE(window.is_full_screen());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<std::string, bool>{kWindowWillEnterFullScreen, false}));
  EXPECT_EQ(seen[1], (std::pair<std::string, bool>{kWindowWillExitFullScreen, true}));
}

TEST_F(Windows, DisabledCloseButtonKeepsThePanelOpenAndLimitsHoldTheContentSize) {
  Window panel({400, 300});
  panel.set_panel(true);
  panel.set_close_button_enabled(false);
  panel.set_content_min_size({300, 300});
  panel.order_front();
  EXPECT_FALSE(panel.perform_close());
  EXPECT_TRUE(panel.is_visible());
  EXPECT_FALSE(qt_widget(panel)->windowFlags() & Qt::WindowCloseButtonHint);
  panel.order_out();  // the program can still hide it
  EXPECT_FALSE(panel.is_visible());

  panel.set_content_size({100, 100});
  EXPECT_EQ(panel.content_size(), (Size{300, 300}));
  panel.set_content_max_size({500, 0});
  panel.set_content_size({900, 900});
  EXPECT_EQ(panel.content_size(), (Size{500, 900}));

  // Floating keeps it above normal windows while the application is active; the flag
  // survives a change of level while shown.
  Application::shared().activation_changed(true);
  panel.order_front();
  panel.set_level(WindowLevel::Floating);
  EXPECT_TRUE(qt_widget(panel)->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(panel.is_visible());
  Application::shared().activation_changed(false);
  EXPECT_FALSE(qt_widget(panel)->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(panel.is_visible());
  EXPECT_EQ(panel.level(), WindowLevel::Floating);
  Application::shared().activation_changed(true);
  EXPECT_TRUE(qt_widget(panel)->windowFlags() & Qt::WindowStaysOnTopHint);
  panel.set_level(WindowLevel::Normal);
  EXPECT_FALSE(qt_widget(panel)->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(Windows, ClosingTheMainWindowQuitsWithAPanelVisible) {
  Application& app = Application::shared();
  int quits = 0, will_terminate = 0, closes = 0;
  app.set_quit_function([&] { ++quits; });
  ApplicationHandlers h;
  h.will_terminate = [&] { ++will_terminate; };
  app.set_handlers(h);

  Window main_window({400, 300});
  Window panel({100, 100});
  panel.set_panel(true);
  app.add_window(&main_window);
  app.add_window(&panel);
  EXPECT_EQ(app.main_window(), &main_window);
  main_window.set_close_handler([&] { ++closes; });
  main_window.order_front();
  panel.order_front();

  EXPECT_TRUE(panel.perform_close());  // a panel's closing does not quit
  EXPECT_EQ(quits, 0);
  panel.order_front();
  EXPECT_TRUE(main_window.perform_close());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(will_terminate, 1);
  EXPECT_TRUE(panel.is_visible());
  app.terminate();  // a second request does not report again
  EXPECT_EQ(will_terminate, 1);
  app.set_handlers({});
  app.set_quit_function([] {});  // the counters above go out of scope
}

// A quit ends the event loop whatever window is open: a panel whose title bar cannot close
// it, a window showing a sheet, the sheet itself (none of them would agree to close).
TEST_F(Windows, QuitEndsTheLoopWhileWindowsThatRefuseToCloseAreOpen) {
  Application& app = Application::shared();
  int will_terminate = 0;
  ApplicationHandlers h;
  h.will_terminate = [&] { ++will_terminate; };
  app.set_handlers(h);
  app.set_quit_function(&Application::stop_event_loop);

  Window main_window({400, 300});
  Window panel({200, 100});
  panel.set_panel(true);
  panel.set_close_button_enabled(false);
  Window sheet({150, 80});
  app.add_window(&main_window);
  app.add_window(&panel);
  main_window.order_front();
  panel.order_front();
  main_window.begin_sheet(&sheet, [](int) {});

  QTimer::singleShot(0, [&] { app.terminate(); });
  bool stuck = false;
  // Answers a loop that the quit left running.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    stuck = true;
    QCoreApplication::exit(3);
  });
  watchdog.start(20000);
  const int code = QApplication::exec();
  watchdog.stop();
  EXPECT_FALSE(stuck) << "the quit left the event loop running";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(will_terminate, 1);

  sheet.end_sheet(kResponseCancel);
  app.set_handlers({});
  app.set_quit_function([] {});
}

// The files given at launch are one request, as a drop of them is: a movie and its WAV
// files in any order must reach the import together.
TEST_F(Windows, LaunchPathsReachTheOpenFilesHandlerAsOneRequestAfterTheLoopStarts) {
  Application& app = Application::shared();
  std::vector<std::vector<std::string>> requests;
  std::vector<std::string> one_by_one;
  ApplicationHandlers h;
  h.open_file = [&](const std::string& p) { one_by_one.push_back(p); };
  h.open_files = [&](const std::vector<std::string>& p) { requests.push_back(p); };
  app.set_handlers(h);
  char prog[] = "pelmo-hap-player", a[] = "/m/b.wav", b[] = "/m/a clip.mov";
  char* argv[] = {prog, a, b, nullptr};
  app.deliver_launch_paths(3, argv);
  EXPECT_TRUE(requests.empty());  // nothing before the loop turns
  ASSERT_TRUE(testing::run_until([&] { return requests.size() == 1; }));
  EXPECT_EQ(requests[0], (std::vector<std::string>{"/m/b.wav", "/m/a clip.mov"}));
  EXPECT_TRUE(one_by_one.empty());

  // Without a handler for several files, each path reaches the open-file handler in order.
  h.open_files = nullptr;
  app.set_handlers(h);
  app.deliver_launch_paths(3, argv);
  ASSERT_TRUE(testing::run_until([&] { return one_by_one.size() == 2; }));
  EXPECT_EQ(one_by_one, (std::vector<std::string>{"/m/b.wav", "/m/a clip.mov"}));
  EXPECT_EQ(requests.size(), 1u);
  app.set_handlers({});
}

TEST_F(Windows, ApplicationStateChangesReachTheHandlers) {
  Application& app = Application::shared();
  std::vector<std::string> events;
  ApplicationHandlers h;
  h.became_active = [&] { events.push_back("active"); };
  h.resigned_active = [&] { events.push_back("inactive"); };
  app.activation_changed(false);
  app.set_handlers(h);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);  // a repeat reports nothing
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_EQ(events, (std::vector<std::string>{"active", "inactive"}));
  app.set_handlers({});
}

}  // namespace
}  // namespace pelmo::ui
