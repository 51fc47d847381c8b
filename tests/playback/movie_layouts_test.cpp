// Movies as other tools write them, made from one small HAP movie of ffmpeg by editing its
// atoms: a track header whose size or matrix is not the frames' (non-square pixels, a
// rotation), atoms before the movie ("free", "skip", "wide", "moov" without "ftyp"), no
// movie atom, no video track, a sample description that lies about the frames' size, a
// sound track of no channels. Each opens or is refused with its own reason, and every one
// that opens gives the frames and the sound of the unedited movie.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/mov_editor.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/frame/video_frame.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "playback/audio/mov_audio_sources.h"
#include "playback/file/file_to_play.h"

namespace {

using namespace pelmo::testing;

struct FrameDeleter {
  void operator()(VideoFrame* f) const { video_frame_free(&f); }
};
using FramePtr = std::unique_ptr<VideoFrame, FrameDeleter>;
using Planes = std::vector<std::vector<uint8_t>>;

constexpr int32_t kOne = 0x10000;  // 1.0 in 16.16

// Every frame of the movie decoded as the player decodes it, plane by plane.
std::vector<Planes> decode_all(FileToPlay& file) {
  std::vector<Planes> frames;
  FramePtr f(video_frame_alloc());
  video_frame_alloc_dxt(f.get(), file.get_width(), file.get_height(), file.get_hap_descriptor());
  for (uint32_t i = 0; i < file.get_duration_f(); ++i) {
    EXPECT_TRUE(file.read_and_decode_frame(i, f.get())) << "frame " << i;
    Planes planes;
    for (uint32_t p = 0; p < f->nb_planes; ++p) planes.emplace_back(f->data[p], f->data[p] + f->data_size[p]);
    frames.push_back(std::move(planes));
  }
  return frames;
}

// The first sound samples of track 0, as stored.
std::vector<uint8_t> first_sound(FileToPlay& file) {
  Mov_Demuxer* d = file.get_mov_demuxer_p();
  if (d->nb_audio_tracks == 0 || !d->audio_tracks[0].is_demuxable) return {};
  std::vector<uint8_t> bytes(1000 * d->audio_tracks[0].bytes_per_frame);
  const uint64_t n = mov_demuxer_read_audio_samples_locked(d, bytes.data(), 0, 0, 1000);
  bytes.resize(n * d->audio_tracks[0].bytes_per_frame);
  return bytes;
}

class MovieLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tool_available("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    // ftyp, wide, mdat, moov: HAP 64 x 36 of 3 frames and a stereo 16-bit sound track.
    source = dir.file("source.mov");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:r=25", "-f", "lavfi", "-i", "sine=f=440:sample_rate=48000",
            "-frames:v", "3", "-t", "0.12", "-c:v", "hap", "-c:a", "pcm_s16le", "-ac", "2", source});
  }
  TempDir dir;
  std::string source;
};

TEST_F(MovieLayouts, OpenedOrRefusedAsTheFileIs) {
  FileToPlay plain(source);
  ASSERT_FALSE(plain.error()) << *plain.error();
  ASSERT_EQ(plain.get_width(), 64u);
  ASSERT_EQ(plain.get_height(), 36u);
  const std::vector<Planes> reference = decode_all(plain);
  const std::vector<uint8_t> reference_sound = first_sound(plain);
  ASSERT_EQ(reference.size(), 3u);
  ASSERT_FALSE(reference_sound.empty());

  auto move_root = [](MovEdit& e, const std::string& type, size_t to) {
    MovAtomNode n = e.root_atom(type);
    e.root.erase(e.root.begin() + std::ptrdiff_t(e.root_index(type)));
    e.root.insert(e.root.begin() + std::ptrdiff_t(to), n);
  };
  struct Case {
    const char* name;
    std::function<void(MovEdit&)> edit;
    std::string error;  // empty: opens
    std::vector<std::string> display_lines;
  };
  const Case cases[] = {
      {"unedited", [](MovEdit&) {}, "", {}},
      {"anamorphic: 21:16 pixel aspect, track 84 x 36",
       [](MovEdit& e) {
         e.set_track_size("vide", 84, 36);
         e.add_sample_description_atom("vide", mov_atom("pasp", MovBytes{}.be32(21).be32(16)));
       },
       "",
       {"Pixel aspect : 21:16", "Display size : 84 x 36 pixels"}},
      {"track 84 x 36 without a pixel aspect atom", [](MovEdit& e) { e.set_track_size("vide", 84, 36); }, "",
       {"Pixel aspect : 21:16", "Display size : 84 x 36 pixels"}},
      {"rotated a quarter clockwise: the track header's size is the one before its matrix",
       [](MovEdit& e) { e.set_track_matrix("vide", 0, kOne, -kOne, 0); },
       "",
       {"Rotation : 90 degrees clockwise", "Display size : 36 x 64 pixels"}},
      {"rotated a quarter anticlockwise: the track header's size is the one before its matrix",
       [](MovEdit& e) { e.set_track_matrix("vide", 0, -kOne, kOne, 0); },
       "",
       {"Rotation : 270 degrees clockwise", "Display size : 36 x 64 pixels"}},
      {"upside down", [](MovEdit& e) { e.set_track_matrix("vide", -kOne, 0, 0, -kOne); }, "",
       {"Rotation : 180 degrees clockwise"}},
      {"mirrored: no rotation to tell", [](MovEdit& e) { e.set_track_matrix("vide", -kOne, 0, 0, kOne); }, "", {}},
      {"a description that gives no size: the track header's",
       [](MovEdit& e) {
         e.set_sample_description_u16("vide", 8 + 32, 0);
         e.set_sample_description_u16("vide", 8 + 34, 0);
       },
       "", {}},
      {"free before ftyp", [](MovEdit& e) { e.root.insert(e.root.begin(), mov_node("free", MovBytes{}.zeros(24))); },
       "", {}},
      {"skip before ftyp", [](MovEdit& e) { e.root.insert(e.root.begin(), mov_node("skip", MovBytes{}.zeros(3))); },
       "", {}},
      {"wide first, no ftyp", [](MovEdit& e) { e.root.erase(e.root.begin() + std::ptrdiff_t(e.root_index("ftyp"))); },
       "", {}},
      {"moov first, no ftyp",
       [&](MovEdit& e) {
         e.root.erase(e.root.begin() + std::ptrdiff_t(e.root_index("ftyp")));
         move_root(e, "moov", 0);
       },
       "", {}},
      {"free, then moov before the media, no ftyp",
       [&](MovEdit& e) {
         e.root.erase(e.root.begin() + std::ptrdiff_t(e.root_index("ftyp")));
         move_root(e, "moov", 0);
         e.root.insert(e.root.begin(), mov_node("free", MovBytes{}.zeros(8)));
       },
       "", {}},
      {"no moov", [](MovEdit& e) { e.root.erase(e.root.begin() + std::ptrdiff_t(e.root_index("moov"))); },
       "Error loading file (Fail to parse root atom)", {}},
      {"free first and no moov",
       [](MovEdit& e) {
         e.root.erase(e.root.begin() + std::ptrdiff_t(e.root_index("moov")));
         e.root.insert(e.root.begin(), mov_node("free", MovBytes{}.zeros(8)));
       },
       "Error loading file (Not a mov file)", {}},
      {"sound and no video track", [](MovEdit& e) { e.remove_trak("vide"); }, "No HAP video track", {}},
      {"frames larger than their description says",
       [](MovEdit& e) { e.set_sample_description_u16("vide", 8 + 32, 32); },  // the entry's width
       "Error read first frame (not a 32 x 36 picture)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovEdit edit(source);
    c.edit(edit);
    const std::string path = dir.file("edited.mov");
    edit.write(path);
    testing::internal::CaptureStdout();
    FileToPlay file(path);
    testing::internal::GetCapturedStdout();
    if (!c.error.empty()) {
      ASSERT_TRUE(file.error().has_value());
      EXPECT_EQ(*file.error(), c.error);
      continue;
    }
    ASSERT_FALSE(file.error()) << *file.error();
    EXPECT_EQ(file.get_width(), 64u);
    EXPECT_EQ(file.get_height(), 36u);
    EXPECT_EQ(file.get_display_arr_str_for_info(), c.display_lines);
    EXPECT_TRUE(decode_all(file) == reference);
    EXPECT_EQ(first_sound(file), reference_sound);
  }
}

// A sound track that says it has no channels cannot be played: it stays among the movie's
// tracks as an unsupported one, so the import counts it with the others.
TEST_F(MovieLayouts, ASoundTrackOfNoChannelsIsAnUnsupportedTrack) {
  MovEdit edit(source);
  edit.set_sample_description_u16("soun", 8 + 24, 0);  // the sound description's channel count
  const std::string path = dir.file("no_channels.mov");
  edit.write(path);
  testing::internal::CaptureStdout();
  auto file = std::make_shared<FileToPlay>(path);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(file->error()) << *file->error();
  EXPECT_FALSE(have_supported_audio_tracks(*file));
  AllAudioSrcTracks tracks;
  tracks.add_tracks(get_array_mov_audio_tracks(file));
  EXPECT_EQ(tracks.get_number_unsupported_audio_tracks(), 1u);
  EXPECT_EQ(tracks.get_number_supported_audio_tracks(), 0u);
}

}  // namespace
