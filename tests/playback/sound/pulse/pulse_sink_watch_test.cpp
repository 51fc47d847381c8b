// The PulseAudio query and the sink watch on a private server, started without a sink.
#include "playback/sound/pulse/pulse_sink_watch.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "playback/sound/pulse_server.h"

namespace {

using namespace pelmo::testing;

constexpr int kQueryMs = 5000;

// Each query ends its connection to the server: libpulse calls the state callback once more
// then, which must find the query's own state still alive.
TEST(PulseSinkQuery, TellsWhetherTheServerHasASink) {
  TempDir dir;
  PulseNullSink server(dir.path().string(), false);
  if (!server.running()) GTEST_SKIP() << "no PulseAudio server for the sound test: " << server.failure();
  EXPECT_EQ(pulse_default_sink_state(kQueryMs), PulseSinkState::no_sink);
  ASSERT_TRUE(server.add_sink());
  EXPECT_EQ(pulse_default_sink_state(kQueryMs), PulseSinkState::has_sink);
  server.kill_server();
  EXPECT_EQ(pulse_default_sink_state(kQueryMs), PulseSinkState::no_server);
}

}  // namespace
