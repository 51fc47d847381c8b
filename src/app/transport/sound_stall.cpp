#include "app/transport/sound_stall.h"

namespace pelmo::app {

bool SoundStall::holds(double now, std::optional<double> given_until, std::optional<double> placed_at) {
  if (given_until && now > *given_until + kGrace && given_until != given_up_on_) {
    if (!stalled_at_) stalled_at_ = now;
    returned_at_.reset();
    if (placed_at || now - *stalled_at_ <= kLongestUnplaced) return true;
    // A device that never reported: the picture goes on as guessed, and waits for it again
    // only once it asks for sound.
    stalled_at_.reset();
    given_up_on_ = given_until;
    return false;
  }
  if (!stalled_at_) return false;
  if (!returned_at_) returned_at_ = now;
  if ((placed_at && *placed_at > *stalled_at_) || now - *returned_at_ > kLongestSettle) {
    reset();
    return false;
  }
  return true;
}

void SoundStall::stopped(double now) {
  stalled_at_ = now;
  returned_at_.reset();
  given_up_on_.reset();
}

}  // namespace pelmo::app
