/*
 * Sends open, save and colour panels, file reveals and URLs through one replaceable driver, which
 * is built on Qt unless another is set. The run functions wrap that driver: they accept the first
 * answer alone, add a start folder or a file extension, and pass the result on in a later turn of
 * the loop. Choosing files also remembers their folder, in memory and, when a file is named for
 * it, on disk, so that the next open panel can start there. The driver and the folder memory are
 * static state shared by all callers.
 */
#include "platform/ui/system_dialogs.h"

#include <QColorDialog>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/base/file_write.h"
#include "platform/ui/color_panel.h"
#include "platform/ui/deferred.h"
#include "platform/ui/screens_qt.h"

namespace pelmo::ui {
namespace {

// A static inside the function is built at first use, so it does not depend on the order in which
// globals are initialised. An empty slot means the Qt driver is made on the next request.
std::shared_ptr<DialogDriver>& driver_slot() {
  static std::shared_ptr<DialogDriver> driver;
  return driver;
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, hence the unsigned char for bytes beyond ASCII.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

QColor to_qcolor(Color c) {
  return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

Color from_qcolor(const QColor& q) {
  const QColor s = q.toRgb();
  return {s.redF(), s.greenF(), s.blueF(), s.alphaF()};
}

std::vector<std::string> paths_of(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

// Qt's own file dialog, whose list matches the name filters in any case ("CLIP.MOV" as
// "*.mov"); a desktop's dialog might not.
QFileDialog* new_file_dialog(QWidget* parent) {
  auto* d = new QFileDialog(parent);
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  // The dialog deletes itself once closed, so the panel functions keep no pointer to it.
  d->setAttribute(Qt::WA_DeleteOnClose);
  return d;
}

// A dialog of no window opens in the middle of the main screen (the monitor of the window
// the user works in); Qt would choose the monitor under the pointer.
void centre_on_main_screen(QWidget* dialog) {
  const std::optional<Rect> screen = main_screen_frame();
  if (!screen) return;
  const QRect area = qt_rect_from_screen(*screen);
  // The size has to be settled before the move, which centres by it: a dialog 800 wide on a screen
  // 1920 wide at x 0 goes to x 560.
  dialog->resize(dialog->sizeHint().boundedTo(area.size()));
  dialog->move(area.x() + (area.width() - dialog->width()) / 2, area.y() + (area.height() - dialog->height()) / 2);
}

class QtDialogDriver : public DialogDriver {
 public:
  void open_panel(const OpenPanelOptions& o, OpenPanelDone done) override {
    QFileDialog* d = new_file_dialog(nullptr);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    // Directory mode needs folders without files; any other combination opens a file dialog.
    if (o.choose_folders && !o.choose_files) {
      d->setFileMode(QFileDialog::Directory);
      d->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
      d->setFileMode(o.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      if (!o.extensions.empty())
        d->setNameFilter(QString::fromStdString(name_filter_for(o.type_name, o.extensions)));
    }
    d->setOption(QFileDialog::ReadOnly, !o.can_create_folders);
    if (!o.start_folder.empty()) d->setDirectory(QString::fromStdString(o.start_folder));
    if (o.above_floating_panels) d->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // `finished` also comes when the dialog is dismissed, so a cancel is reported too. `done` is
    // copied because the dialog outlives this call.
    QObject::connect(d, &QFileDialog::finished, d, [d, done](int result) {
      if (result == QDialog::Accepted)
        done(kResponseOk, paths_of(d->selectedFiles()));
      else
        done(kResponseCancel, {});
    });
    centre_on_main_screen(d);
    // open() returns at once; the answer arrives through `finished`, which therefore has to be
    // connected before.
    d->open();
  }

  void save_panel(Window* parent, const SavePanelOptions& o, SavePanelDone done) override {
    QFileDialog* d = new_file_dialog(parent ? qt_widget(*parent) : nullptr);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    if (!o.extension.empty()) {
      d->setDefaultSuffix(QString::fromStdString(o.extension));
      d->setNameFilter(QString::fromStdString(name_filter_for(o.type_name, {o.extension})));
    }
    if (!o.start_folder.empty()) d->setDirectory(QString::fromStdString(o.start_folder));
    if (!o.default_name.empty()) d->selectFile(QString::fromStdString(o.default_name));
    if (parent)
      d->setWindowModality(Qt::WindowModal);
    else
      centre_on_main_screen(d);
    QObject::connect(d, &QFileDialog::finished, d, [d, done](int result) {
      const QStringList files = d->selectedFiles();
      // An accepted dialog without a file counts as a cancel, which also guards front().
      if (result == QDialog::Accepted && !files.isEmpty())
        done(kResponseOk, files.front().toStdString());
      else
        done(kResponseCancel, {});
    });
    d->open();
  }

  void show_color_panel(const ColorPanelState& state) override {
    // The signals are connected only when the panel is created. Connecting them on every show
    // would report each pick several times.
    if (!color_) {
      color_ = new QColorDialog();  // the one panel, kept for the program's life
      color_->setOption(QColorDialog::DontUseNativeDialog, true);  // keeps the HSV fields
      color_->setOption(QColorDialog::NoButtons, true);
      color_->setWindowTitle(QStringLiteral("Colors"));
      centre_on_main_screen(color_);
      QObject::connect(color_, &QColorDialog::currentColorChanged, color_,
                       [](const QColor& c) { ColorPanel::shared().user_picked(from_qcolor(c)); });
      QObject::connect(color_, &QDialog::finished, color_,
                       [](int) { ColorPanel::shared().user_closed(); });
    }
    {
      // The blocker ends with this scope, before the panel shows, so that the user's own picks
      // reach ColorPanel.
      const QSignalBlocker quiet(color_);  // showing a colour is not a pick
      color_->setOption(QColorDialog::ShowAlphaChannel, state.shows_alpha);
      color_->setCurrentColor(to_qcolor(state.color));
    }
    color_->show();
    color_->raise();
    color_->activateWindow();
  }

  void hide_color_panel() override {
    // hide() does not emit `finished`, so user_closed is not called when the program hides the
    // panel.
    if (color_) color_->hide();
  }

  void reveal_file(const std::string& path) override {
    // The file manager is another process with its own working folder, so the path must be
    // absolute.
    const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("/org/freedesktop/FileManager1"),
                                                    QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("ShowItems"));
    m << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      QDesktopServices::openUrl(folder);
      return;
    }
    // Without a file manager on the bus the folder opens instead, file not selected.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* w) {
                       if (w->isError()) QDesktopServices::openUrl(folder);
                       // The watcher is still emitting its signal here, so it is deleted later and
                       // not at once.
                       w->deleteLater();
                     });
  }

  void open_url(const std::string& url) override {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
  }

 private:
  QPointer<QColorDialog> color_;
};

}  // namespace

std::unique_ptr<DialogDriver> make_qt_dialog_driver() { return std::make_unique<QtDialogDriver>(); }

DialogDriver& dialog_driver() {
  // The reference stays good until set_dialog_driver puts another driver in the slot, unless
  // someone else shares ownership.
  auto& slot = driver_slot();
  if (!slot) slot = make_qt_dialog_driver();
  return *slot;
}

void set_dialog_driver(std::shared_ptr<DialogDriver> driver) { driver_slot() = std::move(driver); }

std::string with_extension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  const std::string suffix = "." + lower(extension);
  // The size test comes first, as the subtraction would wrap for a path shorter than the suffix.
  // With "rtf", "a.RTF" stays as it is and "a.txt" becomes "a.txt.rtf".
  if (path.size() >= suffix.size() && lower(path.substr(path.size() - suffix.size())) == suffix)
    return path;
  return path + "." + extension;
}

// "Movie" with {"MOV", "mp4"} gives "Movie (*.mov *.mp4)"; without a type name the patterns stand
// alone.
std::string name_filter_for(const std::string& type_name, const std::vector<std::string>& extensions) {
  std::string patterns;
  for (const std::string& e : extensions) {
    if (!patterns.empty()) patterns += ' ';
    patterns += "*." + lower(e);
  }
  return type_name.empty() ? patterns : type_name + " (" + patterns + ")";
}

namespace {

struct OpenFolderMemory {
  std::string file;
  std::string folder;  // this run's, when there is no file
};

OpenFolderMemory& open_folder_memory() {
  static OpenFolderMemory memory;
  return memory;
}

// The first line of the file wins over this run's folder, which serves when no line can be read. A
// folder that no longer exists gives an empty string, and the error code keeps the check from
// throwing.
std::string remembered_open_folder() {
  const OpenFolderMemory& m = open_folder_memory();
  std::string folder = m.folder;
  if (!m.file.empty()) {
    std::ifstream in(m.file);
    std::string line;
    if (in && std::getline(in, line)) folder = line;
  }
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

void remember_open_folder(const std::string& chosen_path) {
  // "/a/b/c.mov" gives "/a/b". A bare file name has no parent, and the earlier memory then stays.
  const std::string folder = std::filesystem::path(chosen_path).parent_path().string();
  if (folder.empty()) return;
  OpenFolderMemory& m = open_folder_memory();
  m.folder = folder;
  if (m.file.empty()) return;
  // Both steps pass nullptr for the error: a failure is dropped and the user's choice still goes
  // through.
  const std::string parent = std::filesystem::path(m.file).parent_path().string();
  if (!parent.empty() && !create_folder_with_intermediates(parent, nullptr)) return;
  write_file_atomically(m.file, folder + "\n", nullptr);
}

}  // namespace

void set_open_panel_folder_memory(std::string file) {
  // Replaces the whole memory, so the folder kept for this run is forgotten along with the old
  // file name.
  open_folder_memory() = {std::move(file), {}};
}

void run_open_panel(const OpenPanelOptions& given, OpenPanelDone done) {
  // The callback may be copied, and all copies must share one flag; a bool captured by value would
  // let each copy answer once.
  auto once = std::make_shared<bool>(false);
  OpenPanelOptions options = given;
  // Panels that can choose folders neither read nor change the memory, and a start folder given by
  // the caller comes before the remembered one.
  const bool for_files = options.choose_files && !options.choose_folders;
  if (for_files && options.start_folder.empty()) options.start_folder = remembered_open_folder();
  dialog_driver().open_panel(options, [once, done, for_files](int response, std::vector<std::string> paths) {
    if (*once) return;
    *once = true;
    // Must come before the next statement, which moves `paths` away.
    if (for_files && response == kResponseOk && !paths.empty()) remember_open_folder(paths.front());
    // The caller's code runs after the driver's callback has returned, so it may open another
    // panel without nesting inside the dialog's signal. An empty `done` is allowed.
    perform_later([done, response, paths = std::move(paths)] {
      if (done) done(response, paths);
    });
  });
}

void run_save_panel(Window* parent, const SavePanelOptions& options, SavePanelDone done) {
  auto once = std::make_shared<bool>(false);
  const std::string ext = options.extension;
  dialog_driver().save_panel(parent, options, [once, done, ext](int response, std::string path) {
    if (*once) return;
    *once = true;
    // The caller gets a path that carries the extension even when the driver returns a bare name:
    // "report" with "rtf" arrives as "report.rtf". A cancelled panel's path is left alone.
    if (response == kResponseOk && !path.empty()) path = with_extension(path, ext);
    perform_later([done, response, path = std::move(path)] {
      if (done) done(response, path);
    });
  });
}

void reveal_in_file_manager(const std::string& path) { dialog_driver().reveal_file(path); }

void open_url(const std::string& url) { dialog_driver().open_url(url); }

}  // namespace pelmo::ui
