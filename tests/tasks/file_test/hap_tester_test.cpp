/*
 * Runs movies through a HAP checker that decodes frames on several threads, and compares the
 * flags, frame numbers and chunk counts it reports with those of files built for the purpose. The
 * checker works on two banks of slots, so one bank can be filled while the other decodes. The
 * helpers write a movie, open a tester, repeat join, read and start until no frame is left, then
 * flush the rest. Results sit in slots that later frames reuse, so they are copied out after each
 * join. Other tests call the bank functions or the worker directly, for overlap, an empty slot,
 * failed opening and shortened files.
 */
#include "tasks/file_test/hap_tester.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/mov_editor.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "playback/hap_movie.h"

namespace {

using pelmo::testing::Bytes;
using pelmo::testing::HapTextureOptions;
using pelmo::testing::HapVariant;
using pelmo::testing::kHapVariants;
using pelmo::testing::TempDir;

// The reference points into kHapVariants and so outlives the test. An unknown name throws, so a
// misspelt one fails the test instead of running it on another variant.
const HapVariant& variant(const std::string& name) {
  for (const auto& v : kHapVariants)
    if (name == v.name) return v;
  throw std::logic_error("no variant " + name);
}

// What a whole test of a movie gives: the results in the order they were collected and the
// size of every non-empty batch (joins and the final flush).
struct TesterRun {
  std::vector<HapTesterResult> results;
  std::vector<uint32_t> batches;
  // Empty when the movie was read to its end. When it is set, the results still hold the frames
  // read in the banks before the failure.
  std::optional<std::string> read_error;
  uint32_t nb_frames_done = 0;
};

// Must run before the bank is read into again, because the slots from first onwards are then
// reused. Joins that return nothing, such as those at the start of a run, leave no entry in
// batches.
void collect(const HapTester& tester, uint64_t first, uint32_t count, TesterRun& run) {
  if (count == 0) return;
  run.batches.push_back(count);
  for (uint32_t k = 0; k < count; ++k) run.results.push_back(tester.results[first + k]);
}

// The caller's loop: join the current bank, read the next frames into it, start it; flush.
TesterRun run_tester(HapTester& tester) {
  TesterRun run;
  for (;;) {
    uint64_t first = 0;
    // The join comes before the read, since both work on the current bank and reading fills the
    // slots whose results are being fetched. Starting a bank makes the other one current, so the
    // first two joins of a run find nothing to collect.
    const uint32_t joined = hap_tester_join_bank(&tester, &first);
    collect(tester, first, joined, run);
    uint32_t read = 0;
    try {
      read = hap_tester_read_bank(&tester);
    } catch (const std::runtime_error& e) {
      // Breaking out rather than returning lets the flush below collect the bank that was started
      // earlier and may still be decoding. The text is copied because the exception ends with this
      // block.
      run.read_error = e.what();
      break;
    }
    if (read == 0) break;
    hap_tester_start_bank(&tester);
  }
  uint64_t first = 0;
  const uint32_t flushed = hap_tester_flush(&tester, &first);
  collect(tester, first, flushed, run);
  run.nb_frames_done = tester.nb_frames_done;
  return run;
}

TesterRun test_movie(const std::string& path, uint32_t threads = 0) {
  HapTester tester;
  hap_tester_open(&tester, path.c_str(), threads);
  TesterRun run = run_tester(tester);
  hap_tester_close(&tester);
  return run;
}

// Builds one texture section on its own, using format and block size number t of the variant. This
// lets a test put a texture into a movie of another codec, or leave out the second texture of a
// two-texture frame.
Bytes texture(const HapVariant& v, uint32_t t, uint32_t w, uint32_t h, uint32_t chunks, uint32_t seed) {
  HapTextureOptions options;
  options.format = v.formats[t];
  // A texture split into chunks needs another compressor code than one stored in a single piece.
  options.compressor = chunks > 1 ? 0xC : 0xB;
  options.chunks = chunks;
  return pelmo::testing::hap_write_texture(pelmo::testing::hap_test_blocks(w, h, v.block_bytes[t], seed), options);
}

// A 64 x 32 movie of `v` with six good frames of 4 chunks, frame `bad` replaced by `frame`.
std::string movie_with_frame(const TempDir& dir, const HapVariant& v, uint32_t bad, const Bytes& frame) {
  // The track keeps the codec and the 64 x 32 size of the good frames whatever the replaced frame
  // contains, and that mismatch is what several cases rely on.
  pelmo::testing::MovSpec spec;
  pelmo::testing::MovVideoTrack track;
  track.codec = v.fourcc;
  track.width = 64;
  track.height = 32;
  for (uint32_t i = 0; i < 6; ++i)
    track.frames.push_back(i == bad ? frame : pelmo::testing::hap_variant_frame(v, 64, 32, 4, i + 1));
  spec.video.push_back(track);
  // The name is fixed, so a later call with the same directory replaces the movie. Callers must be
  // done with the earlier one by then.
  const std::string path = dir.file("movie.mov");
  pelmo::testing::mov_write(path, spec);
  return path;
}

TEST(HapTesterThreads, CountFollowsTheMachine) {
  // A non-zero available count wins over the total, as 8 of 64 gives 8. When it is 0 the total is
  // used, as 0 and 6 give 6. The result is held between 1 and 128: 300 gives 128, and two zeros
  // give 1.
  const struct {
    uint64_t available, total;
    uint32_t expected;
  } cases[] = {{200, 200, 128}, {0, 6, 6}, {0, 300, 128}, {0, 0, 1}, {8, 64, 8}, {128, 0, 128}};
  for (const auto& c : cases)
    EXPECT_EQ(hap_tester_thread_count(c.available, c.total), c.expected) << c.available << " " << c.total;
}

TEST(HapTester, GoodFramesOfEveryVariantPass) {
  TempDir dir;
  for (const auto& v : kHapVariants) {
    const std::string path = dir.file(std::string(v.name) + ".mov");
    pelmo::testing::write_hap_movie(path, v, 36, 20, 3, 3);  // not a multiple of 4: blocks round up
    const TesterRun run = test_movie(path, 2);
    ASSERT_FALSE(run.read_error) << v.name;
    ASSERT_EQ(run.results.size(), 3u) << v.name;
    // Three frames on two threads leave the last bank half full, so a partial bank is checked for
    // each variant too. The second chunk count must be 0 for a variant with a single texture.
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(run.results[i].frame_num, i) << v.name;
      EXPECT_EQ(run.results[i].flags, 0u) << v.name;
      EXPECT_EQ(run.results[i].nb_textures, v.textures) << v.name;
      EXPECT_EQ(run.results[i].chunk_count[0], 3u) << v.name;
      EXPECT_EQ(run.results[i].chunk_count[1], v.textures == 2 ? 3u : 0u) << v.name;
    }
  }
}

TEST(HapTester, DamagedFramesGiveTheirFlagWithTheirNumber) {
  const HapVariant& hap = variant("hap");
  const HapVariant& hap_alpha = variant("hap_alpha");
  const HapVariant& hap_q = variant("hap_q");
  const HapVariant& hap_q_alpha = variant("hap_q_alpha");
  // The first four bytes, the section header, stay intact. The frame therefore passes the header,
  // texture count and codec checks and fails only when its data is decompressed.
  Bytes snappy_garbage = texture(hap, 0, 64, 32, 1, 9);
  for (size_t i = 4; i < snappy_garbage.size(); ++i) snappy_garbage[i] = static_cast<uint8_t>(0xFF - i);
  // The cases differ in how far a frame gets: an unreadable header, a wrong number of textures, a
  // format that does not fit the movie's codec, and data that does not decode to the expected
  // size.
  const struct {
    const char* name;
    const HapVariant& movie;
    Bytes frame;
    uint32_t flags;
  } cases[] = {
      {"bytes that are no HAP section", hap, Bytes(40, 0xFF), HAP_TESTER_INVALID_HEADER},
      {"HAP Q Alpha frame with one texture", hap_q_alpha, texture(hap_q_alpha, 0, 64, 32, 1, 3),
       HAP_TESTER_INVALID_TEXTURE_COUNT},
      {"HAP Q frame with an alpha texture", hap_q, pelmo::testing::hap_variant_frame(hap_q_alpha, 64, 32, 1, 3),
       HAP_TESTER_INVALID_TEXTURE_COUNT},
      {"HAP frame holding a DXT5 texture", hap, texture(hap_alpha, 0, 64, 32, 1, 3), HAP_TESTER_INVALID_CODEC},
      {"texture of another size", hap, texture(hap, 0, 32, 32, 1, 3), HAP_TESTER_CORRUPT_FRAME},
      {"snappy bytes overwritten", hap, snappy_garbage, HAP_TESTER_CORRUPT_FRAME},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // With four threads, frame 0 is the first slot of the first bank and frame 4 the first slot of
    // the second, so a flag is checked in both banks.
    for (uint32_t bad : {0u, 4u}) {
      const std::string path = movie_with_frame(dir, c.movie, bad, c.frame);
      const TesterRun run = test_movie(path, 4);
      // A damaged frame does not end the run: it gives a result like the others, and its
      // neighbours must keep flags of 0.
      ASSERT_EQ(run.results.size(), 6u) << c.name;
      for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(run.results[i].frame_num, i) << c.name;
        EXPECT_EQ(run.results[i].flags, i == bad ? c.flags : 0u) << c.name << " frame " << i;
      }
    }
  }
}

TEST(HapTester, ChunkCountsOfEachFrameAreRecorded) {
  TempDir dir;
  const HapVariant& hap = variant("hap");
  // Frame 2 has 3 chunks among frames of 4 and shares a bank of three with frames 0 and 1, so a
  // count taken from a neighbouring slot would show.
  const std::string path = movie_with_frame(dir, hap, 2, pelmo::testing::hap_variant_frame(hap, 64, 32, 3, 7));
  const TesterRun run = test_movie(path, 3);
  ASSERT_EQ(run.results.size(), 6u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(run.results[i].chunk_count[0], i == 2 ? 3u : 4u);
}

// The reader refuses a sample of size 0 when it opens a movie, so an empty frame reaches
// the check only as a slot without bytes.
TEST(HapTester, AFrameWithoutBytesIsInvalidWithoutAParse) {
  Buffer empty;
  buffer_init(&empty);
  // The worker takes the frame number from the buffer, so a result can be traced to its frame even
  // when nothing was parsed.
  empty.aux_frame_number = 12;
  VideoDXTFrame frame;
  video_dxt_frame_init(&frame);
  // Size and codec have to be set before the allocation, which depends on them.
  frame.width = 8;
  frame.height = 8;
  frame.hap_codec = HAP_CODEC_HAP;
  video_dxt_frame_alloc(&frame);
  HapTesterResult result{};
  // A leftover value, as a reused slot would have. The worker must set it back to 0 even though it
  // stops before parsing.
  result.nb_textures = 9;
  hap_tester_worker(&empty, &frame, &result);
  EXPECT_EQ(result.flags, HAP_TESTER_EMPTY_FRAME);
  EXPECT_EQ(result.frame_num, 12u);
  EXPECT_EQ(result.nb_textures, 0u);
  video_dxt_frame_free(&frame);
}

TEST(HapTester, FiveFramesOnFourThreadsComeBackAsFourThenOneInFrameOrder) {
  TempDir dir;
  const std::string path = dir.file("five.mov");
  pelmo::testing::write_hap_movie(path, variant("hap"), 64, 32, 5, 1);
  const TesterRun run = test_movie(path, 4);
  // The loop reads 4 frames, then 1, joins the 4, and finds no more to read. The single frame
  // comes back from the final flush.
  EXPECT_EQ(run.batches, (std::vector<uint32_t>{4, 1}));
  ASSERT_EQ(run.results.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(run.results[i].frame_num, i);
  EXPECT_EQ(run.nb_frames_done, 5u);
}

// The second bank is read and started before the first one is joined: both decode at once.
TEST(HapTester, TheNextBankStartsWhileThePreviousOneMayStillDecode) {
  TempDir dir;
  const std::string path = dir.file("nine.mov");
  pelmo::testing::write_hap_movie(path, variant("hap_q"), 64, 32, 9, 2);
  HapTester tester;
  hap_tester_open(&tester, path.c_str(), 4);
  // Two banks of four slots, one slot per thread in each bank.
  ASSERT_EQ(tester.buffers.size(), 8u);
  ASSERT_EQ(hap_tester_read_bank(&tester), 4u);
  hap_tester_start_bank(&tester);
  // A value no join would give, so the 4 below shows that the first slot is written even when
  // nothing was joined.
  uint64_t first = 99;
  EXPECT_EQ(hap_tester_join_bank(&tester, &first), 0u);  // bank 1: nothing started yet
  EXPECT_EQ(first, 4u);
  ASSERT_EQ(hap_tester_read_bank(&tester), 4u);
  hap_tester_start_bank(&tester);
  int started = 0;
  // A slot counts as started until it is joined, whether or not its thread has finished, so the
  // total of 8 does not depend on decoding speed.
  for (uint32_t s : tester.slot_states) started += s == HAP_TESTER_SLOT_STARTED;
  EXPECT_EQ(started, 8);
  // Starting bank 1 made bank 0 current again, so this join waits for frames 0 to 3 and leaves
  // bank 1 running.
  EXPECT_EQ(hap_tester_join_bank(&tester, &first), 4u);
  EXPECT_EQ(first, 0u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(tester.results[k].frame_num, k);
  // Closing with a bank still started waits for its threads.
  hap_tester_close(&tester);
  // A second close finds nothing left to release and must be accepted.
  hap_tester_close(&tester);
  EXPECT_TRUE(tester.threads.empty());
}

TEST(HapTester, OpeningFailuresAreClearErrorsAndTheTesterClosesAfterThem) {
  TempDir dir;
  pelmo::testing::MovSpec other;
  pelmo::testing::MovVideoTrack track;
  track.codec = "avc1";
  track.frames = pelmo::testing::mov_frames(2, 100);
  other.video.push_back(track);
  pelmo::testing::mov_write(dir.file("avc.mov"), other);

  const struct {
    std::string path;
    // An empty message means the wording is not fixed; the test then asks only that there is some
    // text.
    std::string message;
  } cases[] = {{dir.file("avc.mov"), "Unsupported codec"}, {dir.file("missing.mov"), ""}};
  for (const auto& c : cases) {
    HapTester tester;
    try {
      hap_tester_open(&tester, c.path.c_str(), 2);
      // Reached only when opening did not throw.
      ADD_FAILURE() << c.path << " opened";
    } catch (const std::runtime_error& e) {
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
      EXPECT_STRNE(e.what(), "");
    }
    // Opening may have stopped halfway, so closing has to cope with a tester that is partly set
    // up, and with a repeated call.
    hap_tester_close(&tester);
    hap_tester_close(&tester);
  }
}

// A movie cut inside a frame keeps the frames before the cut; a file that shrinks after
// opening is a read error for the frame that is no longer there.
TEST(HapTester, CutMoviesAreReportedAndNeverCrash) {
  TempDir dir;
  const std::string path = dir.file("cut.mov");
  // Frames larger than the stream's buffer, so every read goes to the file.
  const auto frames = pelmo::testing::write_hap_movie(path, variant("hap"), 256, 256, 6, 1);
  // The writer lays mdat out before moov: move the index to the front so the cut hits the
  // media only.
  pelmo::testing::MovSpec spec;
  pelmo::testing::MovVideoTrack track;
  track.codec = "Hap1";
  track.width = 256;
  track.height = 256;
  track.frames = frames;
  spec.moov_first = true;
  spec.video.push_back(track);
  pelmo::testing::mov_write(path, spec);
  const auto size = std::filesystem::file_size(path);
  // Half of the last frame is cut off. The index is intact and still lists six frames, but the one
  // that no longer fits is dropped at opening, so the run ends normally after five.
  std::filesystem::resize_file(path, size - frames.back().size() / 2);
  const TesterRun cut = test_movie(path, 2);
  EXPECT_FALSE(cut.read_error);
  ASSERT_EQ(cut.results.size(), 5u);
  for (const auto& r : cut.results) EXPECT_EQ(r.flags, 0u);

  // The whole movie is written again, so that all six frames are present when the tester opens it
  // and the loss happens afterwards.
  pelmo::testing::mov_write(path, spec);
  HapTester tester;
  hap_tester_open(&tester, path.c_str(), 2);
  // Takes away all of frame 5 and half of frame 4. Frames 0 to 3 can still be read, and the read
  // of the third bank fails at frame 4.
  std::filesystem::resize_file(path, size - frames.back().size() - frames[4].size() / 2);
  const TesterRun shrunk = run_tester(tester);
  ASSERT_TRUE(shrunk.read_error);
  EXPECT_EQ(*shrunk.read_error, "File read error");
  EXPECT_EQ(shrunk.results.size(), 4u);  // the bank of frames 0 and 1, then 2 and 3
}

TEST(HapTester, ACleanMovieWrittenByFfmpegHasNoProblem) {
  if (!pelmo::testing::tool_available("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir dir;
  // The three formats that ffmpeg's HAP encoder can write.
  const struct {
    const char* format;
  } formats[] = {{"hap"}, {"hap_alpha"}, {"hap_q"}};
  for (const auto& f : formats) {
    const std::string path = dir.file(std::string(f.format) + ".mov");
    pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=96x48:rate=25", "-frames:v", "7", "-c:v", "hap",
                            "-format", f.format, "-chunks", "2", path});
    const TesterRun run = test_movie(path);
    ASSERT_FALSE(run.read_error) << f.format;
    ASSERT_EQ(run.results.size(), 7u) << f.format;
    for (uint32_t i = 0; i < 7; ++i) {
      EXPECT_EQ(run.results[i].frame_num, i);
      EXPECT_EQ(run.results[i].flags, 0u) << f.format << " frame " << i;
    }
  }
}

// The file test goes through the frames the movie presents: those its edit list selects,
// with the first one held while an empty edit delays the movie.
TEST(HapTester, EditListsGiveTheFramesTested) {
  if (!pelmo::testing::tool_available("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir dir;
  const std::string source = dir.file("source.mov");
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x32:rate=25", "-frames:v", "50", "-c:v", "hap", source});
  // Each edit is a duration in milliseconds and a start in the media, where a frame lasts 512
  // units. At 25 fps, 400 ms is 10 frames and 800 ms is 20, so the first case gives 30. A start of
  // -1 is an empty edit: its 1000 ms repeat the first frame 25 times, and the 50 real frames bring
  // the total to 75.
  const struct {
    const char* name;
    std::vector<pelmo::testing::MovEdit::EditEntry> edits;
    size_t frames;
  } cases[] = {
      {"frames 0-9 then 30-49", {{400, 0}, {800, 30 * 512}}, 30},
      {"1 s late", {{1000, -1}, {2000, 0}}, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the unedited source, so the edit lists do not build on one
    // another.
    pelmo::testing::MovEdit edit(source);
    edit.set_edit_list("vide", c.edits);
    const std::string path = dir.file("edited.mov");
    edit.write(path);
    const TesterRun run = test_movie(path);
    ASSERT_FALSE(run.read_error);
    ASSERT_EQ(run.results.size(), c.frames);
    for (const auto& r : run.results) EXPECT_EQ(r.flags, 0u) << r.frame_num;
  }
}

}  // namespace
