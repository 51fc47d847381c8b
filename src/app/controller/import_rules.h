// The rules of a file import that need no window: sorting the given paths by extension,
// the channel order of WAV files, the WAV files found beside a movie, the rate texts and
// the warnings the preferences ask for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmo::app {

// The text after the last dot of the file name; empty when the name has none.
std::string path_extension(const std::string& path);
// The path without its extension (and without the dot).
std::string path_without_extension(const std::string& path);

struct ImportPaths {
  std::optional<std::string> movie;  // the first "mov" path
  std::vector<std::string> wavs;     // every "wav" path, in the given order
  // Set when a path has another extension: the import stops; the extension as written.
  std::optional<std::string> unsupported_extension;
};
// Sorts the paths in input order; "mov" and "wav" without regard to case.
ImportPaths sort_import_paths(const std::vector<std::string>& paths);

// The WAV paths in channel order: sorted without regard to case, then the first path of
// each of "_l", "_r", "_c", "_lfe", "_ls", "_rs" (name without extension, lower-cased),
// then the rest in sorted order. Every path appears once.
std::vector<std::string> reorganize_wavs_paths(const std::vector<std::string>& paths);

// YES when the path exists and is not a folder.
bool is_existing_file(const std::string& path);

// The WAV files to load beside a movie without sound of its own: "<base>.wav" alone when
// it exists, else the first existing variant of each channel-suffix group, in group order.
std::vector<std::string> find_wavs_beside_movie(
    const std::string& movie_path,
    const std::function<bool(const std::string&)>& exists = is_existing_file);

// "%llu %@/s" up to 999, else two decimals with k, M or G; in bits, or in bytes (the bit
// count shifted right by 3) with the unit "B".
std::string bitrate_text(uint64_t bits_per_s, bool in_bits);

// What the warnings of an import are made from.
struct ImportWarningInput {
  std::optional<std::string> data_format_warning;  // from the preferences, for the codec
  bool warn_not_multiple_4 = false;
  bool is_multiple_4 = true;
  bool warn_variable_fps = false;
  bool is_variable_fps = false;
  std::vector<std::string> parser_warnings;
  bool warn_high_bitrate = false;
  double bitrate_bits_by_s = 0;
  double bitrate_limit = 0;
  bool bitrate_in_bits = true;
};
// The warnings in the order they are shown: data format, multiple of 4, variable rate,
// the reader's own, high bitrate.
std::vector<std::string> gather_movie_warnings(const ImportWarningInput& in);
// "1 unsupported audio track", "%lu unsupported audio tracks"; nothing for 0.
std::optional<std::string> unsupported_audio_warning(uint64_t count);

}  // namespace pelmo::app
