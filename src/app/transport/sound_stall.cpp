#include "app/transport/sound_stall.h"

namespace pelmo::app {

bool SoundStall::holds(double now, std::optional<double> given_until, std::optional<double> placed_at) {
  if (given_until && now > *given_until + kGrace) {
    if (!stalled_at_) stalled_at_ = now;
    returned_at_.reset();
    return true;
  }
  if (!stalled_at_) return false;
  if (!returned_at_) returned_at_ = now;
  if ((placed_at && *placed_at > *stalled_at_) || now - *returned_at_ > kLongestSettle) {
    reset();
    return false;
  }
  return true;
}

}  // namespace pelmo::app
