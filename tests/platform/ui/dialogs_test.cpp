/*
 * Checks the open and save panels, the shared colour panel and the calls that reveal a file or
 * open a URL, on two levels. The first half installs a scripted driver, queues answers in it and
 * reads back the requests it recorded. The second half installs the Qt driver, finds the
 * QFileDialog or QColorDialog it shows and operates that dialog directly. The driver is set
 * globally, so both fixtures install their own before a test. File panels answer through a
 * callback on a later turn of the event loop, so the tests pump the loop before they read a
 * result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>

#include <QListView>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "fixtures/temp_dir.h"
#include "harness.h"
#include "platform/ui/color_panel.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/system_dialogs.h"

namespace pelmo::ui {
namespace {

// Installs a new scripted driver for each test, so queued answers and recorded requests do not
// carry over from the one before.
class Dialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    driver = std::make_shared<ScriptedDialogDriver>();
    set_dialog_driver(driver);
  }
  // Shared with the installed driver setting, so a test can queue answers before a panel runs and
  // read the recorded requests afterwards.
  std::shared_ptr<ScriptedDialogDriver> driver;
};

TEST_F(Dialogs, ScriptedOpenPanelAnswerArrivesOnALaterTurn) {
  // The answer is queued before the panel runs; a panel that finds none queued is cancelled.
  driver->answer_open(kResponseOk, {"/m/b.mov", "/m/a.wav"});
  OpenPanelOptions o;
  o.extensions = {"mov", "wav"};
  // The -5 means no answer yet, so a callback that never ran cannot pass for a real response.
  int calls = 0, response = -5;
  std::vector<std::string> paths;
  run_open_panel(o, [&](int r, std::vector<std::string> p) {
    ++calls;
    response = r;
    paths = std::move(p);
  });
  // The callback must not run inside run_open_panel: a caller may still be setting itself up when
  // that returns.
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(testing::run_until([&] { return calls > 0; }));
  // Pumps a little longer, so a second call of the same callback would show up in the count below.
  testing::run_for(0.02);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(response, kResponseOk);
  EXPECT_EQ(paths, (std::vector<std::string>{"/m/b.mov", "/m/a.wav"}));
  ASSERT_EQ(driver->open_requests.size(), 1u);
  EXPECT_EQ(driver->open_requests[0].extensions, (std::vector<std::string>{"mov", "wav"}));

  // An empty script cancels.
  run_open_panel(o, [&](int r, std::vector<std::string>) { response = r, ++calls; });
  ASSERT_TRUE(testing::run_until([&] { return calls == 2; }));
  EXPECT_EQ(response, kResponseCancel);
}

// An open panel for files starts in the folder of the last file chosen in one, also in a
// later run (the memory file), but not after a cancel; a panel given its own start folder
// keeps it, and a remembered folder that has gone is forgotten.
TEST_F(Dialogs, OpenPanelStartsWhereTheLastFileWasChosen) {
  pelmo::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "movies");
  std::filesystem::create_directories(dir.path() / "other");
  // The test creates movies and other but not state, so remembering has to work without that
  // folder in place.
  const std::string memory = dir.file("state/open_folder");
  set_open_panel_folder_memory(memory);
  int calls = 0;
  // Runs one panel to its answer, so that open_requests.back() afterwards is the request of this
  // call. The counter is compared with its value before, as it runs on through the whole test. A
  // failed ASSERT_TRUE leaves only the lambda, not the test.
  const auto open = [&](OpenPanelOptions o) {
    const int before = calls;
    run_open_panel(o, [&](int, std::vector<std::string>) { ++calls; });
    ASSERT_TRUE(testing::run_until([&] { return calls > before; }));
  };
  OpenPanelOptions files;
  files.extensions = {"mov", "wav"};
  open(files);
  EXPECT_EQ(driver->open_requests.back().start_folder, "") << "no file chosen yet";
  driver->answer_open(kResponseOk, {dir.file("movies/a.mov")});
  open(files);
  open(files);  // cancelled: the folder stays
  // This reads the request of the second panel, made after the choice. That its cancel kept the
  // folder shows in the next open, further down.
  EXPECT_EQ(driver->open_requests.back().start_folder, dir.file("movies"));

  set_open_panel_folder_memory(memory);  // as a new run reads it
  open(files);
  EXPECT_EQ(driver->open_requests.back().start_folder, dir.file("movies"));
  OpenPanelOptions given = files;
  given.start_folder = dir.file("other");
  // Cancelled as well, so the given folder never becomes a chosen one.
  open(given);
  EXPECT_EQ(driver->open_requests.back().start_folder, dir.file("other"));
  OpenPanelOptions folders;
  folders.choose_files = false;
  folders.choose_folders = true;
  open(folders);
  EXPECT_EQ(driver->open_requests.back().start_folder, "") << "a folder panel took the files' folder";

  // The memory still names movies, but the folder is gone, so the next panel gets no start folder.
  std::filesystem::remove_all(dir.path() / "movies");
  open(files);
  EXPECT_EQ(driver->open_requests.back().start_folder, "");
  // The setting outlives the test body, so it is reset before the temporary folder goes away.
  set_open_panel_folder_memory({});
}

TEST_F(Dialogs, SavePanelAddsTheExtensionWhenTheNameLacksIt) {
  Window window({300, 200});
  // The extension is compared without regard to case, and an existing match keeps its spelling, so
  // clip.RTF stays as it is. A different extension is not replaced but added to: notes.txt becomes
  // notes.txt.rtf.
  struct Case {
    std::string answered, expected;
  } cases[] = {{"/r/clip_TestReport", "/r/clip_TestReport.rtf"},
               {"/r/clip.RTF", "/r/clip.RTF"},
               {"/r/notes.txt", "/r/notes.txt.rtf"}};
  for (const Case& c : cases) {
    driver->answer_save(kResponseOk, c.answered);
    std::string got;
    bool done = false;
    run_save_panel(&window, {"clip_TestReport.rtf", "/r", "rtf", ""}, [&](int r, std::string p) {
      EXPECT_EQ(r, kResponseOk);
      got = p;
      done = true;
    });
    ASSERT_TRUE(testing::run_until([&] { return done; }));
    EXPECT_EQ(got, c.expected);
  }
  ASSERT_EQ(driver->save_requests.size(), 3u);
  EXPECT_EQ(driver->save_requests[0].parent, &window);
  EXPECT_EQ(driver->save_requests[0].options.default_name, "clip_TestReport.rtf");
}

TEST_F(Dialogs, ColourPanelFollowsTheLastSwatchOnly) {
  ColorPanel& panel = ColorPanel::shared();
  // The values are unused; the panel is handed the addresses to tell one swatch from the other.
  int a = 0, b = 0;  // swatches, by identity
  std::vector<std::string> reports;
  auto open = [&](int* swatch, const char* name, Color c, bool alpha) {
    // The name is captured by value because it is a parameter of this lambda and is gone by the
    // time the panel calls back. The reports list belongs to the test and can be captured by
    // reference.
    panel.open_for(
        swatch, c, alpha, [&, name](Color) { reports.push_back(std::string(name) + " changed"); },
        [&, name](Color c2) {
          reports.push_back(std::string(name) + " ended " + std::to_string(int(c2.r * 255)));
        });
  };
  open(&a, "A", Color::rgb255(10, 0, 0), true);
  // B takes the panel over while A still has it, without a close between. A hears nothing about
  // it: the reports below hold no end for A.
  open(&b, "B", Color::rgb255(20, 0, 0), false);
  EXPECT_TRUE(panel.is_attached_to(&b));
  EXPECT_FALSE(panel.is_attached_to(&a));
  ASSERT_EQ(driver->color_panel_shows.size(), 2u);
  EXPECT_TRUE(driver->color_panel_shows[0].shows_alpha);
  EXPECT_FALSE(driver->color_panel_shows[1].shows_alpha);
  EXPECT_EQ(driver->color_panel_shows[1].color, Color::rgb255(20, 0, 0));

  // Two picks give two change reports, and closing gives one end report with the last colour,
  // whose red is 228.
  panel.user_picked(Color::rgb255(200, 0, 0));
  panel.user_picked(Color::rgb255(228, 85, 87));
  panel.close();
  EXPECT_EQ(reports, (std::vector<std::string>{"B changed", "B changed", "B ended 228"}));
  // Closing hides the panel once; the change from A to B did not hide it.
  EXPECT_EQ(driver->color_panel_hides, 1);
  EXPECT_FALSE(panel.is_open());
  panel.user_picked(Color::rgb255(1, 2, 3));  // detached: nobody hears it
  EXPECT_EQ(reports.size(), 3u);
}

TEST_F(Dialogs, RevealAndOpenUrlAreRecordedAndNothingIsLaunched) {
  reveal_in_file_manager("/m/clip.mov");
  // The space must come back as given, not percent-encoded.
  open_url("https://example.org/a b");
  EXPECT_EQ(driver->revealed, std::vector<std::string>{"/m/clip.mov"});
  EXPECT_EQ(driver->opened_urls, std::vector<std::string>{"https://example.org/a b"});
}

TEST(DialogHelpers, NameFilterNamesTheTypeBeforeItsPatterns) {
  // Extensions are put in lower case in the patterns, so WAV becomes *.wav.
  EXPECT_EQ(name_filter_for("QuickTime movies and WAV files", {"mov", "WAV"}),
            "QuickTime movies and WAV files (*.mov *.wav)");
  EXPECT_EQ(name_filter_for("Rich Text", {"rtf"}), "Rich Text (*.rtf)");
  // Without a type name the patterns stand alone, with no brackets.
  EXPECT_EQ(name_filter_for("", {"mp4"}), "*.mp4");
  EXPECT_EQ(with_extension("a", ""), "a");
}

}  // namespace
}  // namespace pelmo::ui

// ---- the Qt driver's own dialogs (shown on the headless platform, answered here)

namespace pelmo::ui {
namespace {

class QtDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    set_dialog_driver(std::shared_ptr<DialogDriver>(make_qt_dialog_driver()));
  }
  // Puts a scripted driver back, so that a later test without a driver of its own does not bring
  // up Qt dialogs.
  void TearDown() override { set_dialog_driver(std::make_shared<ScriptedDialogDriver>()); }
};

// Finds the first visible top-level widget of type T, or null if there is none. It serves for
// dialogs without a parent window, which findChild cannot reach. Hidden ones are passed over, as a
// dialog that was already answered may still exist.
template <class T>
T* shown_top_level() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  return nullptr;
}

TEST_F(QtDialogs, SavePanelIsASheetThatAddsTheExtension) {
  testing::TempDir dir;
  Window window({400, 300});
  window.order_front();
  int response = -5;
  std::string path;
  run_save_panel(&window, {"clip_TestReport.rtf", dir.path().string(), "rtf", "Rich Text"},
                 [&](int r, std::string p) {
                   response = r;
                   path = std::move(p);
                 });
  // The sheet is a child of the window's widget, so it is looked up there and not among the
  // top-level widgets.
  auto* d = qt_widget(window)->findChild<QFileDialog*>();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->windowModality(), Qt::WindowModal);
  EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(d->nameFilters(), QStringList{"Rich Text (*.rtf)"});
  ASSERT_EQ(d->selectedFiles().size(), 1);
  EXPECT_EQ(d->selectedFiles().front().toStdString(), dir.file("clip_TestReport.rtf"));
  // The typed name has no extension; the path handed to the callback must end in report.rtf.
  d->selectFile("report");
  // QFileDialog declares accept as protected, so it is invoked by name through the meta-object,
  // directly on this thread.
  QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);  // the Save button
  ASSERT_TRUE(testing::run_until([&] { return response != -5; }));
  EXPECT_EQ(response, kResponseOk);
  EXPECT_EQ(path, dir.file("report.rtf"));
}

TEST_F(QtDialogs, OpenPanelsForFoldersAndForMovies) {
  testing::TempDir dir;
  int response = -5;
  OpenPanelOptions folders;
  folders.choose_files = false;
  folders.choose_folders = true;
  folders.can_create_folders = true;
  folders.start_folder = dir.path().string();
  folders.above_floating_panels = true;
  run_open_panel(folders, [&](int r, std::vector<std::string>) { response = r; });
  QFileDialog* d = shown_top_level<QFileDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
  // With ReadOnly off the dialog lets the user create folders, as can_create_folders asks.
  EXPECT_FALSE(d->testOption(QFileDialog::ReadOnly));
  EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(d->directory().absolutePath().toStdString(), dir.path().string());
  QMetaObject::invokeMethod(d, "reject", Qt::DirectConnection);
  ASSERT_TRUE(testing::run_until([&] { return response != -5; }));
  EXPECT_EQ(response, kResponseCancel);

  // The filter reads as users name the files, and still lists them in any case.
  for (const char* name : {"CLIP.MOV", "b.Wav", "c.mov", "notes.txt", "d.movie"}) std::ofstream(dir.file(name)) << "x";
  OpenPanelOptions movies;
  movies.extensions = {"mov", "wav"};
  movies.type_name = "QuickTime movies and WAV files";
  movies.start_folder = dir.path().string();
  // Reset before the second panel; otherwise the wait at the end would be over at once with the
  // first panel's answer.
  response = -5;
  run_open_panel(movies, [&](int r, std::vector<std::string>) { response = r; });
  d = shown_top_level<QFileDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(d->nameFilters(), QStringList{"QuickTime movies and WAV files (*.mov *.wav)"});
  // This is the object name of the file list inside Qt's own file dialog.
  auto* list = d->findChild<QListView*>("listView");
  ASSERT_NE(list, nullptr);
  auto listed = [&] {
    std::set<std::string> names;
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
      names.insert(list->model()->index(row, 0, list->rootIndex()).data().toString().toStdString());
    return names;
  };
  // CLIP.MOV and b.Wav match the lower-case patterns in spite of their spelling. d.movie stays out
  // because *.mov has to match to the end of the name.
  const std::set<std::string> movies_and_sounds{"CLIP.MOV", "b.Wav", "c.mov"};
  // Qt's file system model reads the folder in the background, so the list fills up some time
  // after the dialog is shown.
  EXPECT_TRUE(testing::run_until([&] { return listed() == movies_and_sounds; }))
      << "listed: " << ::testing::PrintToString(listed());
  QMetaObject::invokeMethod(d, "reject", Qt::DirectConnection);
  ASSERT_TRUE(testing::run_until([&] { return response != -5; }));
}

TEST_F(QtDialogs, ColourPanelReportsPicksToTheLastSwatchAndItsClosing) {
  ColorPanel& panel = ColorPanel::shared();
  int a = 0, b = 0;
  std::vector<std::string> reports;
  // Makes a callback that logs the blue channel. Rounding keeps a channel that comes back slightly
  // off, such as 199.99, at 200.
  auto note = [&](const char* what) {
    return [&reports, what](Color c) {
      reports.push_back(std::string(what) + " " + std::to_string(int(std::lround(c.b * 255))));
    };
  };
  panel.open_for(&a, Color::rgb255(255, 0, 0), true, note("A changed"), note("A ended"));
  panel.open_for(&b, Color::rgb255(0, 255, 0), false, note("B changed"), note("B ended"));
  auto* d = shown_top_level<QColorDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->testOption(QColorDialog::ShowAlphaChannel));
  EXPECT_EQ(d->currentColor(), QColor(0, 255, 0));
  EXPECT_TRUE(reports.empty());  // showing a swatch's colour is no pick

  // Changing the dialog's colour stands in for a click in it.
  d->setCurrentColor(QColor(0, 0, 200));
  // The dialog itself is closed here, not the panel, so the panel has to notice it and report the
  // end. Both reports are checked without pumping the loop: they arrive during these two calls.
  d->close();
  EXPECT_EQ(reports, (std::vector<std::string>{"B changed 200", "B ended 200"}));
  EXPECT_FALSE(panel.is_open());
}

}  // namespace
}  // namespace pelmo::ui
