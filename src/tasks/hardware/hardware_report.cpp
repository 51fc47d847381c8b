/*
 * Turns the gathered GPU and audio values into a list of styled text runs, the GPU section first
 * and the audio section second. Each section is either a one-line message, when its source or
 * device is absent, or a body run whose lines are joined with newlines. The small formatters for
 * memory sizes, layouts and sample rates supply the values inside those lines. The finished runs
 * hold their own text, so the sound device record is needed only during the call.
 */
#include "tasks/hardware/hardware_report.h"

#include <cstdio>

namespace pelmo::tasks {

namespace {

// Cuts the text at 255 characters. Callers here pass only numbers; device names and other strings
// are appended outside it, so they are not cut.
template <class... Args>
std::string format(const char* fmt, Args... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

std::string join(const std::vector<std::string>& lines, const char* separator) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes between items only, so the joined text never ends with one and an empty
    // list gives "".
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

std::vector<std::string> audio_lines(const HardwareAudioSource& audio) {
  // The caller must have checked that device is not null, as hardware_report does.
  const SoundIoDevice& d = *audio.device;
  std::vector<std::string> lines{"Name : " + audio.device_name, "Sound backend : " + audio.backend,
                                 "Current layout : " + hardware_layout_name(&d.current_layout),
                                 format("Current frequency : %d Hz", d.sample_rate_current)};
  // An invalid format gets no line at all, and neither does a current latency of 0 below.
  if (d.current_format != SoundIoFormatInvalid)
    lines.push_back(std::string("Current format : ") + soundio_format_string(d.current_format));
  lines.push_back("");
  lines.push_back(format("Min latency : %0.8f sec", d.software_latency_min));
  lines.push_back(format("Max latency : %0.8f sec", d.software_latency_max));
  if (d.software_latency_current != 0)
    lines.push_back(format("Current latency : %0.8f sec", d.software_latency_current));
  lines.push_back("");
  lines.push_back("Supported audio layouts :");
  // A null array counts as empty whatever its count says, which leaves the heading with no entries
  // under it.
  for (int i = 0; i < d.layout_count && d.layouts; ++i) lines.push_back("- " + hardware_layout_name(&d.layouts[i]));
  lines.push_back("");
  lines.push_back("Supported frequencies :");
  for (int i = 0; i < d.sample_rate_count && d.sample_rates; ++i)
    lines.push_back("- " + hardware_samplerate_range_text(&d.sample_rates[i]) + " Hz");
  lines.push_back("");
  lines.push_back("Supported audio formats :");
  for (int i = 0; i < d.format_count && d.formats; ++i)
    lines.push_back(std::string("- ") + soundio_format_string(d.formats[i]));
  return lines;
}

}  // namespace

std::string hardware_memory_text(uint64_t s) {
  // The cast is needed because %llu takes unsigned long long, which uint64_t need not be.
  if (s <= 1023) return format("%llu Bytes", static_cast<unsigned long long>(s));
  // Each limit is one byte below the next unit: 1536 gives "1.50 kiB", while 1048575 is still in
  // kiB and rounds to "1024.00 kiB".
  if (s <= 1048575) return format("%.2f kiB", double(s) / 1024.0);
  if (s <= 1073741823) return format("%.2f MiB", double(float(s) / 1048576.0f));
  return format("%.2f GiB", double(float(s) / 1073741824.0f));
}

std::string hardware_layout_name(const SoundIoChannelLayout* layout) {
  if (!layout) return "Invalid audio layout";
  if (layout->name && layout->name[0]) return layout->name;
  if (layout->channel_count < 1) return "Invalid audio layout";
  std::vector<std::string> names;
  // The second bound keeps the index inside the fixed channels array when channel_count is larger.
  for (int i = 0; i < layout->channel_count && i < SOUNDIO_MAX_CHANNELS; ++i)
    names.push_back(soundio_get_channel_name(layout->channels[i]));
  return join(names, ", ");
}

std::string hardware_samplerate_range_text(const SoundIoSampleRateRange* range) {
  if (!range) return "Invalid sample rate";
  if (range->min == range->max) return format("%d", range->min);
  return format("%d - %d", range->min, range->max);
}

std::vector<HardwareReportRun> hardware_report(const HardwareGpuSource& gpu, const HardwareAudioSource& audio) {
  // Runs carry their own newlines; nothing is added between them, so their order and line ends
  // make the layout.
  std::vector<HardwareReportRun> runs{{"Pelmo HAP Player hardware informations\n\n", true},
                                      {"OpenGL device :\n", true}};
  if (!gpu.have_renderer) {
    runs.push_back({"Fail to find device", false});
  } else if (!gpu.device) {
    runs.push_back({"Invalid device", false});
  } else {
    const HardwareGpuInfo& g = *gpu.device;
    runs.push_back({"\n", false});
    runs.push_back({join({"Name : " + g.renderer, "Vendor : " + g.vendor, "Version : " + g.version,
                          "Headless : " + g.traits.headless, "Low power : " + g.traits.low_power,
                          "Removable : " + g.traits.removable,
                          "GPU Ram used : " + hardware_memory_text(g.held_bytes),
                          "Max Texture dimensions : 16384x16384"},
                         "\n"),
                    false});
  }
  // Ends the last line of the GPU section, since none of the three branches above ends with a
  // newline; the two newlines in the next run then leave two blank lines before the audio heading.
  runs.push_back({"\n", true});
  runs.push_back({"\n\nAudio output device :\n", true});
  if (!audio.have_audio_output) {
    runs.push_back({"Fail to find audio device", false});
  } else if (!audio.device) {
    runs.push_back({"Invalid output device", false});
  } else {
    runs.push_back({"\n", false});
    runs.push_back({join(audio_lines(audio), "\n"), false});
  }
  return runs;
}

}  // namespace pelmo::tasks
