/*
 * Drives all animating views from one set and one timer. add() puts a view in and starts the timer
 * if it is idle; each tick drops the views that have finished, and the timer stops once the set is
 * empty.
 */
#include "platform/ui/animation_ticker.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <unordered_set>
#include <vector>

#include "platform/ui/view.h"

namespace pelmo::ui::detail {
namespace {

struct Ticker {
  std::unordered_set<View*> views;
  QPointer<QTimer> timer;  // owned by the application

  void tick() {
    // Erasing inside the loop would invalidate its iterator, so finished views are gathered first.
    std::vector<View*> done;
    for (View* v : views)
      if (!v->animation_frame()) done.push_back(v);
    for (View* v : done) views.erase(v);
    if (views.empty() && timer) timer->stop();
  }

  void start() {
    // Also null after the application has deleted the timer.
    if (!timer) {
      timer = new QTimer(QCoreApplication::instance());
      timer->setInterval(16);
      QObject::connect(timer, &QTimer::timeout, timer, [this] { tick(); });
    }
    if (!timer->isActive()) timer->start();
  }
};

// The views animating now: the layer's, like the screen it stands for.
Ticker& ticker() {
  static Ticker t;
  return t;
}

}  // namespace

void AnimationTicker::add(View* view) {
  Ticker& t = ticker();
  t.views.insert(view);
  t.start();
}

void AnimationTicker::remove(View* view) {
  Ticker& t = ticker();
  t.views.erase(view);
  if (t.views.empty() && t.timer) t.timer->stop();
}

bool AnimationTicker::contains(const View* view) { return ticker().views.count(const_cast<View*>(view)) != 0; }

}  // namespace pelmo::ui::detail
