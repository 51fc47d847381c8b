/*
 * Pins down the import decisions that need no window: which dropped paths are taken, in which
 * order sound files map to channels, which sound files beside a movie are picked up, and which
 * warnings appear with what text. Each test feeds plain values to a free function and compares the
 * whole result, order included. The file lookup goes through a predicate, so no file has to exist
 * on disk.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/controller/import_rules.h"

namespace pelmo::app {
namespace {

// One list of paths and its expected sorting. The movie and wavs of a row count only when
// unsupported is unset, because the loop stops comparing after a refused extension.
struct SortCase {
  std::vector<std::string> paths;
  std::optional<std::string> movie;
  std::vector<std::string> wavs;
  std::optional<std::string> unsupported;
};

TEST(ImportRules, SortsPathsByExtension) {
  // The first movie wins, so b.mov is dropped. Extensions match in either case while the path
  // keeps its spelling. A path without an extension is refused with an empty text, which is
  // different from nullopt, meaning nothing was refused.
  const std::vector<SortCase> cases = {
      {{"/m/a.mov", "/m/b.mov", "/m/c.wav"}, "/m/a.mov", {"/m/c.wav"}, std::nullopt},
      {{"/m/clip.MOV", "/m/clip.WAV"}, "/m/clip.MOV", {"/m/clip.WAV"}, std::nullopt},
      {{"/m/clip.mov", "/m/clip.txt", "/m/x.wav"}, "/m/clip.mov", {}, "txt"},
      {{"/m/noext"}, std::nullopt, {}, ""},
      {{"/m.d/noext"}, std::nullopt, {}, ""},  // a dot in a folder name is no extension
      {{"/m/archive.tar.Mov"}, "/m/archive.tar.Mov", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const ImportPaths got = sort_import_paths(c.paths);
    EXPECT_EQ(got.unsupported_extension, c.unsupported) << c.paths.front();
    if (c.unsupported) continue;
    EXPECT_EQ(got.movie, c.movie) << c.paths.front();
    EXPECT_EQ(got.wavs, c.wavs) << c.paths.front();
  }
}

TEST(ImportRules, WavsComeInChannelOrderEachOnce) {
  const std::vector<std::string> in = {"/d/x_R.wav", "/d/x_L.wav", "/d/x_Lfe.wav", "/d/x_C.wav",
                                       "/d/music.wav"};
  // Left, right, centre and Lfe lead whatever the input order; a name without a channel suffix
  // comes last.
  EXPECT_EQ(reorganize_wavs_paths(in),
            (std::vector<std::string>{"/d/x_L.wav", "/d/x_R.wav", "/d/x_C.wav", "/d/x_Lfe.wav",
                                      "/d/music.wav"}));
  // Two files for one channel: the first in sorted order takes it, the other follows.
  const auto twice = reorganize_wavs_paths({"/d/b_l.wav", "/d/a_L.wav", "/d/z.wav"});
  EXPECT_EQ(twice, (std::vector<std::string>{"/d/a_L.wav", "/d/b_l.wav", "/d/z.wav"}));
  // "_ls" does not end in "_l": surround files are not taken for the left channel.
  EXPECT_EQ(reorganize_wavs_paths({"/d/x_Ls.wav", "/d/x_L.wav"}),
            (std::vector<std::string>{"/d/x_L.wav", "/d/x_Ls.wav"}));
}

TEST(ImportRules, FindsWavsBesideTheMovie) {
  // Both spellings of the LFE file exist, yet only one may be returned, so the channel is not
  // loaded twice.
  std::set<std::string> files = {"/m/shot_R.wav", "/m/shot_L.wav", "/m/shot_LFE.wav", "/m/shot_lfe.wav"};
  auto exists = [&](const std::string& p) { return files.count(p) > 0; };
  EXPECT_EQ(find_wavs_beside_movie("/m/shot.mov", exists),
            (std::vector<std::string>{"/m/shot_L.wav", "/m/shot_R.wav", "/m/shot_LFE.wav"}));
  // A sound file with the movie's own name displaces the channel files altogether.
  files.insert("/m/shot.wav");
  EXPECT_EQ(find_wavs_beside_movie("/m/shot.mov", exists), (std::vector<std::string>{"/m/shot.wav"}));
  EXPECT_TRUE(find_wavs_beside_movie("/m/other.mov", exists).empty());
}

TEST(ImportRules, BitrateTexts) {
  struct Case {
    uint64_t bits;
    bool in_bits;
    const char* text;
  };
  // The unit follows the converted value, in steps of 1000. 1234567 bits are 154320.875 bytes,
  // shown as 154.32 kB/s; 7999 bits are 999.875 bytes, which is cut to 999 B/s and not rounded up
  // to a kilobyte.
  const Case cases[] = {
      {999, true, "999 bits/s"},           {1000, true, "1.00 kbits/s"},
      {1234567, true, "1.23 Mbits/s"},     {1234567, false, "154.32 kB/s"},
      {1000000, false, "125.00 kB/s"},     {7999, false, "999 B/s"},
      {2500000000ull, true, "2.50 Gbits/s"}, {0, false, "0 B/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(bitrate_text(c.bits, c.in_bits), c.text) << c.bits;
}

TEST(ImportRules, WarningsComeTogetherInTheirOrder) {
  ImportWarningInput in;
  in.data_format_warning = "Codec HAP";
  in.warn_not_multiple_4 = true;
  in.is_multiple_4 = false;
  in.warn_variable_fps = true;
  in.is_variable_fps = true;
  EXPECT_EQ(gather_movie_warnings(in),
            (std::vector<std::string>{"Codec HAP", "Not multiple 4", "Variable video fps"}));

  ImportWarningInput rate;
  rate.warn_high_bitrate = true;
  rate.bitrate_bits_by_s = 1234567;
  rate.bitrate_limit = 1000000;
  rate.parser_warnings = {"reader says"};
  EXPECT_EQ(gather_movie_warnings(rate),
            (std::vector<std::string>{"reader says", "High bitrate (1.23 Mbits/s > 1.00 Mbits/s)"}));
  // The same numbers are still compared; only the text changes, 1000000 bits becoming 125.00 kB/s.
  rate.bitrate_in_bits = false;
  EXPECT_EQ(gather_movie_warnings(rate).back(), "High bitrate (154.32 kB/s > 125.00 kB/s)");
  rate.bitrate_limit = 1234567;  // strictly greater only
  EXPECT_EQ(gather_movie_warnings(rate), (std::vector<std::string>{"reader says"}));
  // With a limit of 0 the bitrate is above it, so only the switch can keep the warning away.
  rate.warn_high_bitrate = false;
  rate.bitrate_limit = 0;
  EXPECT_EQ(gather_movie_warnings(rate), (std::vector<std::string>{"reader says"}));

  // Switched off, nothing but the reader's own warnings.
  in.warn_not_multiple_4 = in.warn_variable_fps = false;
  in.data_format_warning.reset();
  EXPECT_TRUE(gather_movie_warnings(in).empty());

  EXPECT_FALSE(unsupported_audio_warning(0));
  EXPECT_EQ(unsupported_audio_warning(1), "1 unsupported audio track");
  EXPECT_EQ(unsupported_audio_warning(2), "2 unsupported audio tracks");
}

}  // namespace
}  // namespace pelmo::app
