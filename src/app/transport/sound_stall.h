// Whether the picture waits for a sound that stopped: a device that has played all it was
// given and asks for nothing more is stalled (a suspended sink, a server that hangs, a
// starved device thread), and its sound comes back later than the clock would have it. The
// picture holds from then on, and goes on only once the device has placed its sound again,
// after the stall: the clock then follows the sound from where it really is. A device that
// has never placed its sound (it reports no latency) is waited for a while only, then
// followed as guessed.
#pragma once

#include <optional>

namespace pelmo::app {

class SoundStall {
 public:
  // Past the moment the device's last request would run out, this long without another
  // request is a stall: a request a little late is not.
  static constexpr double kGrace = 0.03;
  // The longest the picture waits for the device to place its sound once it asks again; a
  // device whose reports never settle goes on from the placement it has.
  static constexpr double kLongestSettle = 0.5;
  // The longest the picture waits for a device that has never placed its sound.
  static constexpr double kLongestUnplaced = 2.0;

  // At a tick `now` (steady seconds): `given_until`, the moment the sound handed to the
  // device runs out as its last request placed it (empty before its first request);
  // `placed_at`, when the device last moved the sound's placement
  // (empty: none yet). True while the picture holds.
  bool holds(double now, std::optional<double> given_until, std::optional<double> placed_at);
  // The process was stopped at `now` (or its clock jumped): whatever the device reports of
  // its sound dates from before, so the picture holds from `now` as for a stall, until the
  // device places its sound again.
  void stopped(double now);
  // True from the tick a hold began until the one that ends it.
  bool holding() const { return stalled_at_.has_value(); }
  // A new play: no stall.
  void reset() { *this = SoundStall{}; }

 private:
  std::optional<double> stalled_at_;   // when the hold began
  std::optional<double> returned_at_;  // when the device was seen asking again
  std::optional<double> given_up_on_;  // the given_until of a device no longer waited for
};

}  // namespace pelmo::app
