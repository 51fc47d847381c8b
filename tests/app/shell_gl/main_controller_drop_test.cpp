// Files dropped from another program onto the player, under the virtual X server: the
// drag is handed to the top-level window as the window system hands it over (enter,
// move, drop at the pointer), so Qt picks the widget under the pointer itself, the GL
// surface and the sibling views included.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>

#include "app/shell/main_window_description.h"
#include "app/shell_gl/shown_player.h"
#include "fixtures/small_hap_movie.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"

namespace pelmo::app {
namespace {

using pelmo::testing::run_until;

// The point `p` of `view` (its own coordinates) in the coordinates of its top-level widget.
QPoint top_level_point(ui::View& view, ui::Point p) {
  QWidget* w = pelmo::testing::qt_widget(view);
  return w->mapTo(w->window(), pelmo::testing::qt_point(view, p).toPoint());
}

// Drags `paths` into the top-level window of `view` and drops them at `p` of the view, as
// the window system delivers a drag from another program: an enter and a move at the
// pointer, then the drop there. Answers whether the window took the drop.
bool drop_files(ui::View& view, ui::Point p, const std::vector<std::string>& paths) {
  QWidget* top = pelmo::testing::qt_widget(view)->window();
  QWindow* window = top->windowHandle();
  if (!window) return false;
  QMimeData mime;
  QList<QUrl> urls;
  for (const auto& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  mime.setUrls(urls);
  const QPoint at = top_level_point(view, p);
  const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;

  QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) {
    move.setDropAction(enter.dropAction());
    move.accept();
  }
  QCoreApplication::sendEvent(window, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), actions, &mime, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  return drop.isAccepted();
}

void write_wav(const std::string& path) {
  pelmo::testing::WavFmt fmt;
  fmt.channels = 1;
  pelmo::testing::write_bytes(path, pelmo::testing::wav_build_simple(fmt, std::vector<uint8_t>(9600, 0)));
}

class FileDrops : public testing::ShownPlayerTest {
 protected:
  void SetUp() override {
    ShownPlayerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(run_until([&] { return pelmo::testing::qt_widget(d_->main_window())->isVisible(); }));
    pelmo::testing::run_for(0.2);
  }
  std::string movie(const char* name, uint16_t width) {
    const std::string path = media_.file(name);
    pelmo::testing::write_small_hap_movie(path, {.width = width, .height = 32});
    return path;
  }
  // Where the e2e test drops: a quarter across, a fifth down the picture.
  ui::Point video_point() {
    const ui::Rect b = c().ui_video->bounds();
    return {b.width * 0.25, c().ui_video->is_flipped() ? b.height * 0.2 : b.height * 0.8};
  }
  pelmo::testing::TempDir media_;
};

TEST_F(FileDrops, MovieDroppedOnTheEmptyPlayerOpens) {
  const std::string a = movie("first.mov", 64);
  EXPECT_TRUE(drop_files(*c().ui_video, video_point(), {a}));
  ASSERT_TRUE(run_until([&] { return c().file_play_obj() != nullptr; }, 5));
  EXPECT_EQ(c().file_play_obj()->get_filepath(), a);
  EXPECT_EQ(d_->main_window().title(), "Pelmo HAP Player 2.1.1 : " + a);
}

TEST_F(FileDrops, MovieDroppedOnThePictureReplacesTheOpenOne) {
  const std::string a = movie("first.mov", 64), b = movie("second.mov", 32);
  c().try_load_files({a}, -1);
  ASSERT_TRUE(c().file_play_obj());
  pelmo::testing::run_for(0.2);
  EXPECT_TRUE(drop_files(*c().ui_video, video_point(), {b}));
  ASSERT_TRUE(run_until([&] { return c().file_play_obj() && c().file_play_obj()->get_filepath() == b; }, 5));
  EXPECT_EQ(d_->main_window().title(), "Pelmo HAP Player 2.1.1 : " + b);
}

TEST_F(FileDrops, WavDroppedOnTheMappingPanelBecomesASource) {
  const std::string a = movie("first.mov", 64), w = media_.file("voice.wav");
  write_wav(w);
  c().try_load_files({a}, -1);
  ASSERT_TRUE(c().file_play_obj());
  PanelAudioMapping* panel = c().panel_audio_mapping();
  ASSERT_TRUE(panel);
  panel->order_front();
  ASSERT_TRUE(run_until([&] { return pelmo::testing::qt_widget(*panel)->isVisible(); }));
  pelmo::testing::run_for(0.2);
  ui::View& content = *panel->content_view();
  const ui::Rect b = content.bounds();
  EXPECT_TRUE(drop_files(content, {b.width / 2, b.height / 2}, {w}));
  ASSERT_TRUE(run_until([&] { return c().all_audio_src_tracks()->get_nb_ext_wav_files() == 1; }, 5));
}

}  // namespace
}  // namespace pelmo::app
