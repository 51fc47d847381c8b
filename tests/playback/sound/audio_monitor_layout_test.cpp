// The layout the output stream opens in, and what each speaker of the device then gets
// from the mixer: the device's own speakers in the chain's plane order, so a 5.1 source on
// a 5.1 or 7.1 device has every channel, Lfe included, on its own speaker.
#include "playback/sound/audio_monitor_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr auto FL = SoundIoChannelIdFrontLeft, FR = SoundIoChannelIdFrontRight, FC = SoundIoChannelIdFrontCenter,
               LFE = SoundIoChannelIdLfe, SL = SoundIoChannelIdSideLeft, SR = SoundIoChannelIdSideRight,
               BL = SoundIoChannelIdBackLeft, BR = SoundIoChannelIdBackRight, BC = SoundIoChannelIdBackCenter,
               FLC = SoundIoChannelIdFrontLeftCenter, FRC = SoundIoChannelIdFrontRightCenter;

SoundIoChannelLayout layout_of(std::vector<SoundIoChannelId> ids) {
  SoundIoChannelLayout l{};
  for (SoundIoChannelId id : ids) l.channels[l.channel_count++] = id;
  return l;
}

std::vector<SoundIoChannelId> ids_of(const SoundIoChannelLayout& l) {
  return std::vector<SoundIoChannelId>(l.channels, l.channels + l.channel_count);
}

// Device layouts as the sound servers report them (PulseAudio's own orders, ALSA's, the
// library's built-in ones).
struct SpeakersCase {
  const char* name;
  std::vector<SoundIoChannelId> device;
  bool carried;
  AudioLayout audio_layout;
  std::vector<SoundIoChannelId> stream;  // in the chain's plane order
};

const SpeakersCase kSpeakers[] = {
    {"Mono", {FC}, true, AUDIO_LAYOUT_MONO, {FC}},
    {"Stereo", {FL, FR}, true, AUDIO_LAYOUT_STEREO, {FL, FR}},
    {"Stereo reversed", {FR, FL}, true, AUDIO_LAYOUT_STEREO, {FL, FR}},
    {"5.1 rear, chain order", {FL, FR, FC, LFE, BL, BR}, true, AUDIO_LAYOUT_5_1, {FL, FR, FC, LFE, BL, BR}},
    {"5.1 rear, ALSA order", {FL, FR, BL, BR, FC, LFE}, true, AUDIO_LAYOUT_5_1, {FL, FR, FC, LFE, BL, BR}},
    {"5.1 side, Lfe last", {FL, FR, FC, SL, SR, LFE}, true, AUDIO_LAYOUT_5_1, {FL, FR, FC, LFE, SL, SR}},
    {"7.1, PulseAudio order", {FL, FR, BL, BR, FC, LFE, SL, SR}, true, AUDIO_LAYOUT_7_1,
     {FL, FR, FC, LFE, SL, SR, BL, BR}},
    {"7.1, Lfe last", {FL, FR, FC, SL, SR, BL, BR, LFE}, true, AUDIO_LAYOUT_7_1, {FL, FR, FC, LFE, SL, SR, BL, BR}},
    {"2.1", {FL, FR, LFE}, false, 0, {}},
    {"Quad", {FL, FR, BL, BR}, false, 0, {}},
    {"5.0", {FL, FR, FC, BL, BR}, false, 0, {}},
    {"Hexagonal: six without Lfe", {FL, FR, FC, BL, BR, BC}, false, 0, {}},
    {"6.0 front", {FL, FR, SL, SR, FLC, FRC}, false, 0, {}},
    {"7.1 wide", {FL, FR, FC, SL, SR, FLC, FRC, LFE}, false, 0, {}},
    {"Two lefts", {FL, FL}, false, 0, {}},
};

TEST(AudioMonitorLayout, SpeakersOfTheDevicesInThePlaneOrder) {
  for (const SpeakersCase& c : kSpeakers) {
    SCOPED_TRACE(c.name);
    const auto s = audio_monitor_layout_of_speakers(layout_of(c.device));
    ASSERT_EQ(s.has_value(), c.carried);
    if (!s) continue;
    EXPECT_EQ(s->audio_layout, c.audio_layout);
    EXPECT_EQ(ids_of(s->layout), c.stream);
    EXPECT_EQ(uint32_t(s->layout.channel_count), audio_layout_nb_channels(c.audio_layout));
  }
}

// A device that lists `listed` and is in `current`.
struct FakeDevice {
  std::vector<SoundIoChannelLayout> listed;
  SoundIoDevice device{};
  FakeDevice(std::vector<SoundIoChannelId> current, std::vector<std::vector<SoundIoChannelId>> lists) {
    for (auto& ids : lists) listed.push_back(layout_of(ids));
    device.current_layout = layout_of(std::move(current));
    device.layouts = listed.data();
    device.layout_count = static_cast<int>(listed.size());
  }
};

TEST(AudioMonitorLayout, TheStreamTakesTheChainOrderOnlyWhereTheDeviceDoes) {
  const std::vector<SoundIoChannelId> alsa51 = {FL, FR, BL, BR, FC, LFE}, chain51 = {FL, FR, FC, LFE, BL, BR};
  {
    SCOPED_TRACE("a server that routes by position takes any order");
    FakeDevice d(alsa51, {alsa51});
    const auto s = audio_monitor_stream_layout(d.device, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(ids_of(s->layout), chain51);
  }
  {
    SCOPED_TRACE("a device in the chain's order already");
    FakeDevice d(chain51, {});
    const auto s = audio_monitor_stream_layout(d.device, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(ids_of(s->layout), chain51);
  }
  {
    SCOPED_TRACE("a device that lists the chain's order");
    FakeDevice d(alsa51, {{FL, FR}, alsa51, chain51});
    const auto s = audio_monitor_stream_layout(d.device, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(ids_of(s->layout), chain51);
  }
  {
    // Its channels would go to the wrong speakers: the library's own choice.
    SCOPED_TRACE("a device bound to another order");
    FakeDevice d(alsa51, {{FL, FR}, alsa51});
    EXPECT_FALSE(audio_monitor_stream_layout(d.device, false));
  }
  {
    SCOPED_TRACE("speakers the chain has no layout for");
    FakeDevice d({FL, FR, BL, BR}, {{FL, FR, BL, BR}});
    EXPECT_FALSE(audio_monitor_stream_layout(d.device, true));
  }
}

// What each speaker gets: the source's planes hold one value per channel, the mixer mixes
// them down to the layout the stream opened in, and stream channel k goes to the speaker
// the layout names at k.
struct MixDownCase {
  const char* name;
  std::vector<SoundIoChannelId> device;
  AudioLayout source;
  std::map<SoundIoChannelId, float> heard;  // a speaker not listed gets silence
};

// Source values by layout code (0 mono, 1 stereo, 2 5.1): M; L R; L R C Lfe Ls Rs.
constexpr float M = 0.5f;
constexpr float L = 0.125f, R = 0.25f, C = 0.0625f, Lfe = 0.375f, Ls = 0.03125f, Rs = 0.015625f;
const std::vector<float> kSourceValues[] = {{M}, {L, R}, {L, R, C, Lfe, Ls, Rs}};
constexpr float k3 = kAudioMonitorMinus3dB, k6 = kAudioMonitorMinus6dB, k2 = kAudioMonitorTwiceMinus3dB;

const std::vector<SoundIoChannelId> kMono = {FC}, kStereo = {FL, FR}, k51 = {FL, FR, BL, BR, FC, LFE},
                                    k71 = {FL, FR, BL, BR, FC, LFE, SL, SR};

const MixDownCase kMixDowns[] = {
    {"mono source, mono device", kMono, AUDIO_LAYOUT_MONO, {{FC, M}}},
    {"mono source, stereo device", kStereo, AUDIO_LAYOUT_MONO, {{FL, M}, {FR, M}}},
    {"mono source, 5.1 device", k51, AUDIO_LAYOUT_MONO, {{FL, M}, {FR, M}}},
    {"mono source, 7.1 device", k71, AUDIO_LAYOUT_MONO, {{FL, M}, {FR, M}}},
    {"stereo source, mono device", kMono, AUDIO_LAYOUT_STEREO, {{FC, L + R}}},
    {"stereo source, stereo device", kStereo, AUDIO_LAYOUT_STEREO, {{FL, L}, {FR, R}}},
    {"stereo source, 5.1 device", k51, AUDIO_LAYOUT_STEREO, {{FL, L}, {FR, R}}},
    {"stereo source, 7.1 device", k71, AUDIO_LAYOUT_STEREO, {{FL, L}, {FR, R}}},
    {"5.1 source, mono device", kMono, AUDIO_LAYOUT_5_1, {{FC, L + R + k2 * C + k6 * Ls + k6 * Rs}}},
    {"5.1 source, stereo device", kStereo, AUDIO_LAYOUT_5_1, {{FL, L + k3 * C + k6 * Ls}, {FR, R + k3 * C + k6 * Rs}}},
    {"5.1 source, 5.1 device", k51, AUDIO_LAYOUT_5_1, {{FL, L}, {FR, R}, {FC, C}, {LFE, Lfe}, {BL, Ls}, {BR, Rs}}},
    {"5.1 source, 7.1 device: surrounds on the sides", k71, AUDIO_LAYOUT_5_1,
     {{FL, L}, {FR, R}, {FC, C}, {LFE, Lfe}, {SL, Ls}, {SR, Rs}}},
};

TEST(AudioMonitorLayout, EachSpeakerGetsItsChannelOrTheMixDown) {
  constexpr uint32_t n = 5;
  const std::vector<float> zero(n, 0.0f);
  for (const MixDownCase& c : kMixDowns) {
    SCOPED_TRACE(c.name);
    const auto s = audio_monitor_layout_of_speakers(layout_of(c.device));
    ASSERT_TRUE(s);
    AudioMonitorParams p{};
    audio_monitor_params_setup(p, c.source, s->audio_layout, true);
    const std::vector<float>& values = kSourceValues[c.source];
    std::vector<std::vector<float>> in, out(size_t(s->layout.channel_count), std::vector<float>(n, -9.0f));
    for (float v : values) in.emplace_back(n, v);
    std::vector<const float*> in_p;
    for (auto& v : in) in_p.push_back(v.data());
    std::vector<float*> out_p;
    for (auto& v : out) out_p.push_back(v.data());
    audio_monitor_process(p, out_p.data(), in_p.data(), n, 0, zero.data(), 1.0f);

    // Every speaker of the device is fed, each once.
    std::vector<SoundIoChannelId> fed = ids_of(s->layout), device = c.device;
    std::sort(fed.begin(), fed.end());
    std::sort(device.begin(), device.end());
    EXPECT_EQ(fed, device);
    for (int k = 0; k < s->layout.channel_count; ++k) {
      const SoundIoChannelId speaker = s->layout.channels[k];
      const auto it = c.heard.find(speaker);
      const float want = it == c.heard.end() ? 0.0f : it->second;
      for (uint32_t i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ(out[k][i], want) << soundio_get_channel_name(speaker) << " sample " << i;
    }
  }
}

}  // namespace
