// The PulseAudio query and the sink watch on a private server, started without a sink, and
// on a socket that takes the connection and never answers.
#include "playback/sound/pulse/pulse_sink_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fixtures/temp_dir.h"
#include "playback/sound/pulse_server.h"
#include "playback/sound/silent_pulse_server.h"

namespace {

using namespace std::chrono_literals;
using namespace pelmo::testing;

constexpr int kQueryMs = 5000;

// Waits up to 20 s for `done`, which another thread makes true.
template <class Done>
bool wait_for(Done done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(10ms);
  return done();
}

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

// A server that takes the connection and says nothing is told apart from no server at all.
TEST(PulseSinkQuery, SilentServerIsNoAnswer) {
  TempDir dir;
  {
    SilentPulseServer silent(dir.file("silent"));
    ASSERT_TRUE(silent.listening());
    EXPECT_EQ(pulse_default_sink_state(300), PulseSinkState::no_answer);
    EXPECT_EQ(silent.connections(), 1);
  }
  SilentPulseServer nobody(dir.file("missing/socket"));
  ASSERT_FALSE(nobody.listening());  // the name is set, nothing listens there
  EXPECT_EQ(pulse_default_sink_state(kQueryMs), PulseSinkState::no_server);
}

// The watch follows the server's sink: reported when it comes, gone when it goes, reported
// again when it comes back.
TEST(PulseSinkWatch, ReportsEachSinkThatComesAfterNone) {
  TempDir dir;
  PulseNullSink server(dir.path().string(), false);
  if (!server.running()) GTEST_SKIP() << "no PulseAudio server for the sound test: " << server.failure();
  std::atomic<int> reports{0};
  auto watch = PulseSinkWatch::start([&] { ++reports; });
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(watch->has_sink());

  ASSERT_TRUE(server.add_sink());
  EXPECT_TRUE(wait_for([&] { return reports == 1; }));
  EXPECT_TRUE(watch->has_sink());

  ASSERT_TRUE(server.remove_sink());
  EXPECT_TRUE(wait_for([&] { return !watch->has_sink(); }));
  EXPECT_EQ(reports, 1);

  ASSERT_TRUE(server.add_sink());
  EXPECT_TRUE(wait_for([&] { return reports == 2; }));
  EXPECT_TRUE(watch->has_sink());

  // A lost server has no sink to connect to.
  server.kill_server();
  EXPECT_TRUE(wait_for([&] { return !watch->has_sink(); }));
  watch.reset();
  EXPECT_EQ(reports, 2);
}

}  // namespace
