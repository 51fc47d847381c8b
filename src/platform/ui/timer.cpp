/*
 * Runs one-shot and repeating callbacks on the main thread from a QTimer that is armed for one
 * deadline at a time. Starting and stopping work from other threads too: each request takes a new
 * generation number and sets the active flag at once, then its remaining work runs directly on the
 * main thread or is posted there. A request whose number is no longer the latest is dropped when
 * it arrives, so the last one wins.
 */
#include "platform/ui/timer.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "platform/base/main_queue.h"
#include "platform/ui/repeating_schedule.h"

namespace pelmo::ui {

using Clock = std::chrono::steady_clock;

// Held by the Timer through a shared pointer; posted requests and the QTimer's handler hold weak
// ones, so neither keeps it alive after the Timer is gone.
struct Timer::State : std::enable_shared_from_this<Timer::State> {
  std::atomic<bool> active{false};
  std::atomic<unsigned long long> generation{0};
  // Main thread only:
  QTimer* qt = nullptr;
  Callback callback;
  bool repeating = false;
  Clock::time_point deadline{};  // the next call's: schedule.deadline(next)
  // The deadlines (a one-shot timer has only the first), the one armed and, for a repeating
  // timer, the one the last call fired for.
  RepeatingSchedule schedule;
  uint64_t next = 0;
  uint64_t fired = 0;

  // A QTimer may only be deleted directly on its own thread; elsewhere it is disconnected and left
  // to that thread's event loop.
  ~State() {
    if (!qt) return;
    if (QThread::currentThread() == qt->thread()) {
      delete qt;
    } else {
      QObject::disconnect(qt, nullptr, nullptr, nullptr);
      qt->deleteLater();
    }
  }

  void arm() {
    if (!qt) {
      qt = new QTimer;
      qt->setSingleShot(true);
      qt->setTimerType(Qt::PreciseTimer);
      // Weak because the state owns the QTimer: a strong pointer here would be a cycle and neither
      // would be freed.
      std::weak_ptr<State> weak = weak_from_this();
      QObject::connect(qt, &QTimer::timeout, [weak] {
        if (auto self = weak.lock()) self->fire();
      });
    }
    auto left = deadline - Clock::now();
    // Rounded up so the wake-up does not come early: 2.3 ms left arms 3 ms. A wait beyond the int
    // range is cut, and fire() arms again for the rest.
    long long ms = left <= Clock::duration::zero()
                       ? 0
                       : static_cast<long long>(std::ceil(
                             std::chrono::duration<double, std::milli>(left).count()));
    qt->start(static_cast<int>(std::min<long long>(ms, 0x7fffffff)));
  }

  void fire() {
    // A stop from another thread clears this flag before its posted part arrives, so a timeout in
    // between calls nothing.
    if (!active.load()) return;
    Clock::time_point now = Clock::now();
    if (now < deadline) {  // Qt rounds to milliseconds: wait for the rest
      arm();
      return;
    }
    Callback cb = callback;  // the callback may restart or stop this timer
    if (repeating) {
      // One call for the last deadline that has come: those missed since the last call are
      // skipped, never made up.
      fired = std::max(next, schedule.last_come(now));
      next = fired + 1;
      deadline = schedule.deadline(next);
      // Armed before the callback runs, so a stop or restart made inside it has the last word.
      arm();
    } else {
      // Cleared before the callback, which therefore sees an inactive timer and can start it
      // again.
      active.store(false);
    }
    if (cb) cb();
  }

  void apply_start(unsigned long long gen, Clock::time_point requested, bool repeat, double step,
                   Callback cb) {
    if (gen != generation.load()) return;  // a later start or stop won
    callback = std::move(cb);
    repeating = repeat;
    schedule = {requested, step};
    next = 1;
    fired = 0;
    deadline = schedule.deadline(1);
    arm();
  }

  void apply_stop(unsigned long long gen) {
    if (gen != generation.load()) return;
    if (qt) qt->stop();
    callback = nullptr;
  }
};

namespace {

bool on_main_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

Clock::duration to_duration(double seconds) {
  // NaN and infinity cannot be converted to clock ticks, so they count as no delay.
  if (!std::isfinite(seconds)) seconds = 0;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void start(const std::shared_ptr<Timer::State>& s, double seconds, bool repeat,
           Timer::Callback cb, double delay = 0) {
  double step = seconds > 0 ? seconds : 0;
  // A repeating timer of interval 0 would spin the loop: one tick per turn at most.
  if (repeat && step < 1e-6) step = 1e-6;
  // Taken here and not in apply_start(), so time spent waiting in the main queue does not push the
  // deadlines back.
  Clock::time_point requested = Clock::now() + to_duration(delay);
  unsigned long long gen = ++s->generation;
  s->active.store(true);
  if (on_main_thread()) {
    s->apply_start(gen, requested, repeat, step, std::move(cb));
    return;
  }
  std::weak_ptr<Timer::State> weak = s;
  post_to_main([weak, gen, requested, repeat, step, cb = std::move(cb)]() mutable {
    if (auto st = weak.lock()) st->apply_start(gen, requested, repeat, step, std::move(cb));
  });
}

}  // namespace

Timer::Timer() : state_(std::make_shared<State>()) {}

Timer::~Timer() { stop(); }

void Timer::start_once(double seconds, Callback callback) {
  start(state_, seconds, false, std::move(callback));
}

void Timer::start_repeating(double interval_seconds, Callback callback, double delay_seconds) {
  start(state_, interval_seconds, true, std::move(callback), delay_seconds);
}

bool Timer::shift_deadlines(double seconds) {
  State& s = *state_;
  // Refuses until a repeating start has been applied on the main thread. The negated comparison
  // also rejects NaN, along with shifts of an hour or more.
  if (!s.active.load() || !s.repeating || !s.qt || !(std::fabs(seconds) < 3600.0)) return false;
  s.schedule.origin += std::chrono::round<Clock::duration>(std::chrono::duration<double>(seconds));
  // The number of the next deadline stays, only its time moves; one shifted into the past is armed
  // with 0 ms.
  s.deadline = s.schedule.deadline(s.next);
  s.arm();
  return true;
}

double Timer::origin() const { return steady_seconds(state_->schedule.origin); }

// Stays 0 until a repeating timer's first call, and for one-shot timers; a new start resets it.
uint64_t Timer::fired_deadline() const { return state_->fired; }

void Timer::stop() {
  unsigned long long gen = ++state_->generation;
  state_->active.store(false);
  if (on_main_thread()) {
    state_->apply_stop(gen);
    return;
  }
  std::weak_ptr<State> weak = state_;
  post_to_main([weak, gen] {
    if (auto st = weak.lock()) st->apply_stop(gen);
  });
}

bool Timer::is_active() const { return state_->active.load(); }

}  // namespace pelmo::ui
