// A drag source for the end-to-end test: a small window that starts a drag of the files
// given on its command line when the left button is pressed in it, as a file manager
// would, so the test can drop files onto the player with real pointer events (xdotool
// presses here and releases over the player). Prints "drop accepted" or "drop refused"
// when the drag ends, then quits: at once after a refusal, after an accepted drop once
// the target has read the files and finished it.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

class DragSourceWindow : public QLabel {
 public:
  explicit DragSourceWindow(QList<QUrl> urls) : urls_(std::move(urls)) {
    setText(QStringLiteral("drag source (%1 files)").arg(urls_.size()));
    setAlignment(Qt::AlignCenter);
    setWindowTitle(QStringLiteral("pelmo e2e drag source"));
    resize(240, 120);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || dragging_) return;
    dragging_ = true;
    auto* mime = new QMimeData;
    mime->setUrls(urls_);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The window system keeps the drag object until the target has finished the drop
    // (it reads the files' URLs from here only after the drop), then deletes it: the
    // program serves the data until then, as a file manager that stays open does.
    QObject::connect(drag, &QObject::destroyed, qApp, &QApplication::quit);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    std::printf("%s\n", action == Qt::IgnoreAction ? "drop refused" : "drop accepted");
    std::fflush(stdout);
    if (action == Qt::IgnoreAction)
      QApplication::quit();
    else
      QTimer::singleShot(8000, qApp, &QApplication::quit);  // a target that never finishes
  }

 private:
  QList<QUrl> urls_;
  bool dragging_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  DragSourceWindow window(urls);
  window.show();
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
