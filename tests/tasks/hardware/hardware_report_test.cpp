// The hardware report's texts: memory sizes, layouts, sample rates, and the report with and
// without devices.
#include "tasks/hardware/hardware_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmo::tasks {
namespace {

// Compares the texts of the hardware report with fixed expected strings, first the small
// formatting helpers and then the whole list of runs. The GPU and audio sources are filled by
// hand, so neither a renderer nor a sound device is needed. The audio source points at a
// SoundIoDevice kept on the test's stack, which hardware_report reads on each call. Runs are
// compared as a list or by index where their boundaries and boolean matter, and joined by body_of
// where only the text does.
std::string body_of(const std::vector<HardwareReportRun>& runs) {
  std::string text;
  for (const auto& r : runs) text += r.text;
  return text;
}

TEST(HardwareReport, MemoryTexts) {
  // The values sit on both sides of each unit change. The unit follows from the exact byte count,
  // before rounding: 1048575 bytes are 1023.999 kiB, so they print as 1024.00 kiB and not as 1.00
  // MiB.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 Bytes"},          {1023, "1023 Bytes"},       {1024, "1.00 kiB"},        {1048575, "1024.00 kiB"},
      {1048576, "1.00 MiB"},   {1073741823, "1024.00 MiB"}, {1073741824, "1.00 GiB"}, {3ull << 30, "3.00 GiB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(hardware_memory_text(bytes), text) << bytes;
}

TEST(HardwareReport, LayoutsAndRates) {
  EXPECT_EQ(hardware_layout_name(nullptr), "Invalid audio layout");
  SoundIoChannelLayout named{};
  named.name = "Stereo";
  named.channel_count = 2;
  EXPECT_EQ(hardware_layout_name(&named), "Stereo");
  // Value-initialised, so the name is null and the channel count is zero: there is nothing to
  // build a text from.
  SoundIoChannelLayout unnamed{};
  EXPECT_EQ(hardware_layout_name(&unnamed), "Invalid audio layout");
  unnamed.channel_count = 2;
  unnamed.channels[0] = SoundIoChannelIdFrontLeft;
  unnamed.channels[1] = SoundIoChannelIdLfe;
  // Without a name the layout is described by its channels, joined by a comma and a space. The
  // expected text takes the channel names from libsoundio, so the test does not depend on their
  // wording.
  EXPECT_EQ(hardware_layout_name(&unnamed), std::string(soundio_get_channel_name(SoundIoChannelIdFrontLeft)) + ", " +
                                                soundio_get_channel_name(SoundIoChannelIdLfe));

  EXPECT_EQ(hardware_samplerate_range_text(nullptr), "Invalid sample rate");
  // A range whose ends are equal prints as one number, without the dash.
  const SoundIoSampleRateRange single{48000, 48000}, range{44100, 48000};
  EXPECT_EQ(hardware_samplerate_range_text(&single), "48000");
  EXPECT_EQ(hardware_samplerate_range_text(&range), "44100 - 48000");
}

TEST(HardwareReport, WithoutDevices) {
  HardwareGpuSource no_renderer;
  HardwareAudioSource no_audio;
  const auto runs = hardware_report(no_renderer, no_audio);
  // Comparing the whole vector fixes where one run ends and the next begins, and the boolean of
  // each: true for titles and line breaks, false for the messages.
  EXPECT_EQ(runs, (std::vector<HardwareReportRun>{{"Pelmo HAP Player hardware informations\n\n", true},
                                                  {"OpenGL device :\n", true},
                                                  {"Fail to find device", false},
                                                  {"\n", true},
                                                  {"\n\nAudio output device :\n", true},
                                                  {"Fail to find audio device", false}}));
  // True with no info is a different case from the default source above: the text becomes "Invalid
  // device" instead of "Fail to find device". The audio source likewise has true but a null
  // device.
  HardwareGpuSource no_device{true, std::nullopt};
  HardwareAudioSource no_output{true, "PulseAudio", "Undefined", nullptr};
  const std::string text = body_of(hardware_report(no_device, no_output));
  EXPECT_NE(text.find("OpenGL device :\nInvalid device\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("Audio output device :\nInvalid output device")) << text;
}

TEST(HardwareReport, WithDevices) {
  HardwareGpuSource gpu{true,
                        HardwareGpuInfo{"llvmpipe", "Mesa", "4.5 (Core Profile)", 1048576, {"No", "Yes", "Unknown"}}};
  // The device below only points into these arrays, so they have to live until the last
  // hardware_report call of the test.
  SoundIoChannelLayout layouts[2]{};
  layouts[0].name = "Stereo";
  layouts[0].channel_count = 2;
  layouts[1].name = "5.1";
  layouts[1].channel_count = 6;
  SoundIoSampleRateRange rates[2] = {{48000, 48000}, {44100, 48000}};
  SoundIoFormat formats[2] = {SoundIoFormatFloat32LE, SoundIoFormatS16LE};
  SoundIoDevice device{};
  device.current_layout = layouts[0];
  device.layouts = layouts;
  device.layout_count = 2;
  device.sample_rates = rates;
  device.sample_rate_count = 2;
  device.sample_rate_current = 48000;
  device.formats = formats;
  device.format_count = 2;
  device.current_format = SoundIoFormatFloat32LE;
  device.software_latency_min = 0.002;
  device.software_latency_max = 2.0;
  // Zero leaves the current latency out: the expected text goes from the current format straight
  // to the minimum latency.
  device.software_latency_current = 0;
  HardwareAudioSource audio{true, "PulseAudio", "Null Output", &device};
  const auto runs = hardware_report(gpu, audio);
  // An assertion rather than an expectation, because runs[3] and runs[7] are indexed below.
  ASSERT_EQ(runs.size(), 8u);
  EXPECT_EQ(runs[3], (HardwareReportRun{"Name : llvmpipe\nVendor : Mesa\nVersion : 4.5 (Core Profile)\n"
                                        "Headless : No\nLow power : Yes\nRemovable : Unknown\n"
                                        "GPU Ram used : 1.00 MiB\nMax Texture dimensions : 16384x16384",
                                        false}));
  const std::string f32 = soundio_format_string(SoundIoFormatFloat32LE);
  const std::string s16 = soundio_format_string(SoundIoFormatS16LE);
  EXPECT_EQ(runs[7].text, "Name : Null Output\nSound backend : PulseAudio\nCurrent layout : Stereo\n"
                          "Current frequency : 48000 Hz\nCurrent format : " + f32 + "\n\n"
                          "Min latency : 0.00200000 sec\nMax latency : 2.00000000 sec\n\n"
                          "Supported audio layouts :\n- Stereo\n- 5.1\n\n"
                          "Supported frequencies :\n- 48000 Hz\n- 44100 - 48000 Hz\n\n"
                          "Supported audio formats :\n- " + f32 + "\n- " + s16);
  // A current latency shows; an unset format does not.
  device.software_latency_current = 0.04;
  device.current_format = SoundIoFormatInvalid;
  // The audio source holds the address of the device, so the two changes above reach the report
  // without building the source again.
  const std::string text = hardware_report(gpu, audio)[7].text;
  EXPECT_NE(text.find("Current latency : 0.04000000 sec"), std::string::npos);
  EXPECT_EQ(text.find("Current format"), std::string::npos);
}

}  // namespace
}  // namespace pelmo::tasks
