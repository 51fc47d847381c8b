// Where the recorder places a sample the sink took, from the times its reads arrived: the
// sound tests and the bench judge the player's picture and sound by it.
#include "timed_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pelmo::testing {
namespace {

constexpr int kRate = 48000;
constexpr size_t kBlock = 256;  // frames per read, as parec delivers at 5 ms

// Reads of 256 frames over `seconds`; the sink takes frame i at `taken(i)`, and each read
// arrives 0.3 ms after its last frame was taken (plus `late(i)` for the read ending at i).
template <class Taken, class Late>
std::vector<RecorderRead> reads(double seconds, Taken taken, Late late) {
  std::vector<RecorderRead> out;
  for (size_t end = kBlock; end <= size_t(seconds * kRate); end += kBlock)
    out.push_back({taken(end - 1) + 0.0003 + late(end), end});
  return out;
}

double steady(size_t i) { return 100.0 + double(i) / kRate; }
double on_time(size_t) { return 0; }

struct Case {
  const char* name;
  double (*taken)(size_t);  // when the sink took frame i
  double (*late)(size_t);   // how much later than the quickest the read ending at i arrived
  size_t frame;
};

// The sink's timeline stops for 36 ms at frame 48000 (PipeWire's graph restarting when a
// stream joins it; a suspended sink for longer): it takes the later frames that much later.
double stopped_at_one_second(size_t i) { return steady(i) + (i >= 48000 ? 0.036 : 0); }
// Reads held back in lumps (a busy machine): every fourth arrives on time.
double lumped(size_t end) { return (end / kBlock) % 4 == 0 ? 0 : 0.004 * double((end / kBlock) % 4); }

TEST(TimedRecorder, PlacesEachSampleWhenTheSinkTookIt) {
  const Case cases[] = {
      {"steady", steady, on_time, 30000},
      {"the read holding it lumped with later ones", steady, lumped, 30001},
      {"after the sink stopped, earlier reads say nothing of it", stopped_at_one_second, on_time, 48000 + 600},
      {"before the sink stopped, later reads do not move it", stopped_at_one_second, on_time, 48000 - 600},
      {"the last read's last frame", steady, on_time, 562 * kBlock - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RecorderRead> r = reads(3.0, c.taken, c.late);
    // Off by no more than the quickest delivery.
    EXPECT_NEAR(sink_time_from_reads(r, kRate, c.frame, 2.0), c.taken(c.frame), 0.0005);
  }
}

TEST(TimedRecorder, SampleNotYetReadOrReadOutsideTheWindowIsNotPlaced) {
  const std::vector<RecorderRead> r = reads(1.0, steady, on_time);
  EXPECT_TRUE(std::isnan(sink_time_from_reads(r, kRate, kRate, 2.0)));  // not recorded yet
  // Reads only long after the sample: none within the window.
  const std::vector<RecorderRead> late = {{200.0, 48000}};
  EXPECT_TRUE(std::isnan(sink_time_from_reads(late, kRate, 1000, 0.5)));
  EXPECT_FALSE(std::isnan(sink_time_from_reads(late, kRate, 1000, 1.0)));
}

}  // namespace
}  // namespace pelmo::testing
