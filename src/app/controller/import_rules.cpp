/*
 * Sorts imported paths into a movie and its WAV files, puts the WAV files in channel order, looks
 * for ones that belong to a movie, and words the warnings of an import. These are free functions
 * without shared state. The path helpers work on the text alone; is_existing_file asks the disk,
 * while find_wavs_beside_movie leaves that to the test it is given.
 */
#include "app/controller/import_rules.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace pelmo::app {
namespace {

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes beyond ASCII can be in a plain char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Where the extension's dot is, or npos: only a dot inside the file name counts.
std::size_t extension_dot(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return std::string::npos;
  // In "a.b/c" the dot belongs to the folder, so the file has no extension.
  if (slash != std::string::npos && dot < slash) return std::string::npos;
  return dot;
}

std::string format(const char* fmt, double v, const char* unit) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v, unit);
  return buf;
}

}  // namespace

std::string path_extension(const std::string& path) {
  const std::size_t dot = extension_dot(path);
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string path_without_extension(const std::string& path) {
  const std::size_t dot = extension_dot(path);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

ImportPaths sort_import_paths(const std::vector<std::string>& paths) {
  ImportPaths out;
  for (const auto& path : paths) {
    const std::string ext = path_extension(path);
    const std::string ext_lc = lower(ext);
    if (ext_lc == "mov") {
      // The first movie wins; later ones are passed over without being reported.
      if (!out.movie) out.movie = path;
    } else if (ext_lc == "wav") {
      out.wavs.push_back(path);
    } else {
      // Reported as written in the path, not in lower case. The first such file ends the sorting,
      // and what was gathered before it stays in the result.
      out.unsupported_extension = ext;
      return out;
    }
  }
  return out;
}

std::vector<std::string> reorganize_wavs_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> sorted = paths;
  // The sort ignores case, and being stable it keeps the given order for names that differ just in
  // case.
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  std::vector<std::string> result;
  static const std::array<const char*, 6> kOrder{"_l", "_r", "_c", "_lfe", "_ls", "_rs"};
  // Each suffix takes at most one path; everything left over follows in sorted order. For a_R.wav,
  // b_L.wav and a_L.wav the result is a_L, a_R, b_L.
  for (const char* suffix : kOrder) {
    auto it = std::find_if(sorted.begin(), sorted.end(), [&](const std::string& p) {
      return ends_with(lower(path_without_extension(p)), suffix);
    });
    if (it == sorted.end()) continue;
    result.push_back(*it);
    sorted.erase(it);
  }
  result.insert(result.end(), sorted.begin(), sorted.end());
  return result;
}

bool is_existing_file(const std::string& path) {
  // With an error_code these calls return false on a failure instead of throwing.
  std::error_code ec;
  return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

std::vector<std::string> find_wavs_beside_movie(
    const std::string& movie_path, const std::function<bool(const std::string&)>& exists) {
  const std::string base = path_without_extension(movie_path);
  // A single file with the movie's own name takes precedence over files per channel.
  if (exists(base + ".wav")) return {base + ".wav"};
  static const std::vector<std::vector<const char*>> kGroups{
      {"_L", "_l"},           {"_R", "_r"},           {"_C", "_c"},
      {"_Lfe", "_LFE", "_lfe"}, {"_Ls", "_LS", "_ls"}, {"_Rs", "_RS", "_rs"}};
  std::vector<std::string> found;
  for (const auto& group : kGroups) {
    for (const char* suffix : group) {
      const std::string candidate = base + suffix + ".wav";
      if (exists(candidate)) {
        found.push_back(candidate);
        // One spelling per channel is enough. On a file system that ignores case, the others would
        // list the same file again.
        break;
      }
    }
  }
  return found;
}

std::string bitrate_text(uint64_t bits_per_s, bool in_bits) {
  const char* unit = in_bits ? "bits" : "B";
  // Eight bits to the byte, remainder dropped: 8000000 bits give 1000000 bytes, shown as "1.00
  // MB/s", or as "8.00 Mbits/s" in bits.
  const uint64_t n = in_bits ? bits_per_s : bits_per_s >> 3;
  if (n <= 999) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%" PRIu64 " %s/s", n, unit);
    return buf;
  }
  if (n <= 999999) return format("%.2f k%s/s", static_cast<double>(n) / 1000.0, unit);
  const double f = static_cast<double>(static_cast<float>(n));
  if (n <= 999999999) return format("%.2f M%s/s", f / 1000000.0, unit);
  return format("%.2f G%s/s", f / 1000000000.0, unit);
}

std::vector<std::string> gather_movie_warnings(const ImportWarningInput& in) {
  std::vector<std::string> w;
  if (in.data_format_warning) w.push_back(*in.data_format_warning);
  if (in.warn_not_multiple_4 && !in.is_multiple_4) w.push_back("Not multiple 4");
  if (in.is_variable_fps && in.warn_variable_fps) w.push_back("Variable video fps");
  w.insert(w.end(), in.parser_warnings.begin(), in.parser_warnings.end());
  // A bitrate equal to the limit gives no warning.
  if (in.warn_high_bitrate && in.bitrate_bits_by_s > in.bitrate_limit) {
    // Rounded halves away from zero; a negative or absurd limit reads as 0.
    auto rounded = [](double v) -> uint64_t {
      if (!(v > 0)) return 0;
      // Converting a double beyond the range of uint64_t is undefined, so the value is capped a
      // little below 2^64, which is about 1.845e19.
      if (v >= 1.8e19) return UINT64_MAX;
      return static_cast<uint64_t>(std::round(v));
    };
    w.push_back("High bitrate (" + bitrate_text(rounded(in.bitrate_bits_by_s), in.bitrate_in_bits) +
                " > " + bitrate_text(rounded(in.bitrate_limit), in.bitrate_in_bits) + ")");
  }
  return w;
}

std::optional<std::string> unsupported_audio_warning(uint64_t count) {
  if (count == 0) return std::nullopt;
  if (count == 1) return std::string("1 unsupported audio track");
  return std::to_string(count) + " unsupported audio tracks";
}

}  // namespace pelmo::app
