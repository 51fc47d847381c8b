// Frames read and decoded through the open movie: every frame of ffmpeg's HAP, HAP Alpha
// and HAP Q movies (fragmented ones too) and of our writer's six variants equals the serial
// decoder's planes; each way a frame can fail marks it corrupt with its own number and
// leaves the plane alone; decodes from two threads at once stay exact.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "hap_movie.h"
#include "media/hap/hap_decode.h"
#include "playback/file/file_to_play.h"

namespace {

using namespace pelmo::testing;

// A movie on disk with the encoded bytes of its frames, which the tests take as the reference. The
// name is the key for movie().
struct Movie {
  std::string name, path;
  uint32_t width, height;
  std::vector<Bytes> frames;
};

// The movies are made once and shared by the tests, which only read them; a test that damages a
// movie writes its own file.
class FileDecode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    movies_ = new std::vector<Movie>;
    for (const HapVariant& v : kHapVariants) {
      for (uint32_t chunks : {1u, 4u}) {
        // 36 by 20 pixels is 9 by 5 blocks of 4 by 4, odd both ways. The name is set first because
        // the path is made from it.
        Movie m{std::string("writer_") + v.name + "_" + std::to_string(chunks), "", 36, 20, {}};
        m.path = dir_->file(m.name + ".mov");
        m.frames = write_hap_movie(m.path, v, m.width, m.height, 4, chunks);
        movies_->push_back(std::move(m));
      }
    }
    // With both tools present the list grows from 12 writer movies to 20: three formats by two
    // chunk counts, and two fragmented ones. 0.2 s at 25 frames per second makes 5 frames.
    if (tool_available("ffmpeg") && tool_available("ffprobe")) {
      for (const char* format : {"hap", "hap_alpha", "hap_q"}) {
        for (const char* chunks : {"1", "4"}) {
          Movie m{std::string("ffmpeg_") + format + "_" + chunks, "", 64, 48, {}};
          m.path = dir_->file(m.name + ".mov");
          ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-t", "0.2", "-c:v", "hap", "-format", format,
                  "-compressor", "snappy", "-chunks", chunks, m.path});
          m.frames = hap_movie_frames(m.path);
          movies_->push_back(std::move(m));
        }
      }
      // Fragmented, with sound: the first fragment inside "moov", and an empty "moov".
      for (const char* movflags : {"frag_keyframe", "frag_keyframe+empty_moov+default_base_moof"}) {
        Movie m{std::string("ffmpeg_fragmented_") + movflags, "", 64, 48, {}};
        m.path = dir_->file(m.name + ".mov");
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-f", "lavfi", "-i", "sine=r=48000", "-t", "0.2",
                "-c:v", "hap", "-c:a", "pcm_s16le", "-movflags", movflags, m.path});
        m.frames = hap_movie_frames(m.path);
        movies_->push_back(std::move(m));
      }
    }
  }
  static void TearDownTestSuite() {
    delete movies_;
    delete dir_;
  }
  // Throws on an unknown name instead of returning nothing. The tests ask for writer movies only,
  // since the ffmpeg ones may be absent.
  static const Movie& movie(const std::string& name) {
    for (const Movie& m : *movies_)
      if (m.name == name) return m;
    throw std::runtime_error("no movie " + name);
  }

  static TempDir* dir_;
  static std::vector<Movie>* movies_;
};
TempDir* FileDecode::dir_ = nullptr;
std::vector<Movie>* FileDecode::movies_ = nullptr;

struct FrameDeleter {
  void operator()(VideoFrame* f) const { video_frame_free(&f); }
};
using FramePtr = std::unique_ptr<VideoFrame, FrameDeleter>;

// A negative descriptor means the movie's own layout. Passing another one makes a frame that the
// movie's data does not fit, as two of the failure cases need.
FramePtr texture_frame(const FileToPlay& file, VideoDataDescriptor descriptor = -1) {
  FramePtr f(video_frame_alloc());
  video_frame_alloc_dxt(f.get(), file.get_width(), file.get_height(),
                        descriptor < 0 ? file.get_hap_descriptor() : descriptor);
  return f;
}

// The planes the serial decoder makes of `frame`, shaped like `like`.
std::vector<Bytes> serial_planes(const Bytes& frame, const VideoFrame* like) {
  std::vector<Bytes> planes;
  // Texture i of the encoded frame goes to plane i, with the sizes taken from like. The byte count
  // must equal the plane size, so a short decode is caught too.
  for (uint32_t i = 0; i < like->nb_planes; ++i) {
    Bytes plane(like->data_size[i]);
    uint64_t bytes = 0;
    uint32_t format = 0;
    EXPECT_EQ(hap_decode(frame.data(), frame.size(), i, hap_decode_callback_serial, nullptr, plane.data(),
                         plane.size(), &bytes, &format),
              HAP_RESULT_NO_ERROR);
    EXPECT_EQ(bytes, plane.size());
    planes.push_back(std::move(plane));
  }
  return planes;
}

bool planes_equal(const VideoFrame* f, const std::vector<Bytes>& planes) {
  if (planes.size() != f->nb_planes) return false;
  // The size test comes first, so memcmp does not read past a shorter plane.
  for (uint32_t i = 0; i < f->nb_planes; ++i)
    if (planes[i].size() != f->data_size[i] || std::memcmp(planes[i].data(), f->data[i], planes[i].size()) != 0)
      return false;
  return true;
}

void fill_plane(VideoFrame* f, uint8_t value) {
  for (uint32_t i = 0; i < f->nb_planes; ++i) std::memset(f->data[i], value, f->data_size[i]);
}

bool plane_is(const VideoFrame* f, uint8_t value) {
  for (uint32_t i = 0; i < f->nb_planes; ++i)
    for (uint32_t k = 0; k < f->data_size[i]; ++k)
      if (f->data[i][k] != value) return false;
  return true;
}

TEST_F(FileDecode, EveryFrameEqualsTheSerialDecoder) {
  if (movies_->size() == 12) std::printf("ffmpeg is not installed: writer movies only\n");
  for (const Movie& m : *movies_) {
    SCOPED_TRACE(m.name);
    FileToPlay file(m.path);
    ASSERT_FALSE(file.error()) << *file.error();
    ASSERT_EQ(file.get_duration_f(), m.frames.size());
    FramePtr frame = texture_frame(file);
    for (uint32_t i = 0; i < m.frames.size(); ++i) {
      // The one frame is reused, so it is overwritten before each decode: bytes left from the
      // frame before cannot pass as the new picture.
      fill_plane(frame.get(), 0xEE);
      ASSERT_TRUE(file.read_and_decode_frame(i, frame.get())) << "frame " << i;
      EXPECT_EQ(frame->status_flags, 0u);
      EXPECT_EQ(frame->frame_number, i);
      EXPECT_TRUE(planes_equal(frame.get(), serial_planes(m.frames[i], frame.get()))) << "frame " << i;
    }
    EXPECT_FALSE(file.error());
  }
}

// Frame 0 is decoded first, so the read buffer holds its bytes; then the plane is filled
// with a mark. A failed frame must leave the mark: no picture of frame 0 under another number.
TEST_F(FileDecode, FailedFramesAreCorruptAndNeverStale) {
  // Frames far larger than the file stream's buffer, so a cut frame cannot be read from it.
  const std::string path = dir_->file("failing.mov");
  write_hap_movie(path, kHapVariants[0], 512, 256, 4, 4);
  FileToPlay file(path);
  ASSERT_FALSE(file.error());
  const Movie& q = movie("writer_hap_q_1");
  FileToPlay file_q(q.path);

  // shape is the layout of the frame handed to the decode; where it differs from the movie's, the
  // mismatch is the failure under test. An empty error or log is not compared.
  const struct {
    std::string name;
    FileToPlay* file;
    uint32_t index;
    VideoDataDescriptor shape;
    std::string error, log;
  } cases[] = {
      {"zero-length entry", &file, 1, VIDEO_DATA_HAP, "Invalid frame", ""},
      {"invalid index", &file, 4, VIDEO_DATA_HAP, "Invalid frame : 4 (duration file : 4)", ""},
      {"far index", &file, 0xFFFFFFFF, VIDEO_DATA_HAP, "Invalid frame : 4294967295 (duration file : 4)", ""},
      {"codec mismatch", &file_q, 2, VIDEO_DATA_HAP, "Corrupt frame : 2", "ERR codec found doesn't match expected"},
      {"texture count", &file, 2, VIDEO_DATA_HAP_Q_ALPHA, "Corrupt frame : 2", "ERR 1 textures found, 2 expected"},
      // A file cut under the reader changed on disk: told once by the reader, not per frame.
      {"truncated file", &file, 3, VIDEO_DATA_HAP, "", ""},
  };
  // Frame 1 gets length 0 in the table held in memory; the file itself is unchanged. This must
  // precede the loop, whose first row reads that entry.
  file.get_mov_demuxer_p()->video_seek_table[1].len = 0;
  // The row that cuts the file has to stay last: the reader then refuses later reads, and the
  // decode of frame 0 at the start of a row would fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FramePtr frame = texture_frame(*c.file, c.shape);
    FramePtr good = texture_frame(*c.file);
    ASSERT_TRUE(c.file->read_and_decode_frame(0, good.get()));
    // A frame of a foreign layout cannot take frame 0, so only a frame of the movie's own layout
    // is decoded into beforehand.
    if (c.shape == c.file->get_hap_descriptor()) {
      ASSERT_TRUE(c.file->read_and_decode_frame(0, frame.get()));
    }
    if (c.name == "truncated file") {
      // The cut comes after frame 0 is decoded and at the very offset of frame 3, so none of that
      // frame's bytes remain.
      const OffsetLen last = file.get_mov_demuxer_p()->video_seek_table[3];
      std::filesystem::resize_file(path, last.offset);  // the frame is gone
    }
    fill_plane(frame.get(), 0xEE);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.file->read_and_decode_frame(c.index, frame.get()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(frame->status_flags, uint32_t{VIDEO_FRAME_STATUS_CORRUPT});
    // The requested number is kept even when it is out of range, 0xFFFFFFFF included.
    EXPECT_EQ(frame->frame_number, c.index);
    EXPECT_TRUE(plane_is(frame.get(), 0xEE));
    if (!c.error.empty()) {
      EXPECT_EQ(c.file->error().value_or(""), c.error);
    }
    if (!c.log.empty()) {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("Error reading frame : " + std::to_string(c.index) + " :"), std::string::npos) << log;
  }
  // The file changed under the reader: no frame of it is read any more, nor told per frame.
  EXPECT_TRUE(file.file_changed_on_disk());
  FramePtr frame = texture_frame(file);
  fill_plane(frame.get(), 0xEE);
  testing::internal::CaptureStderr();
  // The state lasts: frame 0, which decoded in the rows above, now fails too, and without a word
  // on stderr.
  EXPECT_FALSE(file.read_and_decode_frame(0, frame.get()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(frame->status_flags, uint32_t{VIDEO_FRAME_STATUS_CORRUPT});
  EXPECT_TRUE(plane_is(frame.get(), 0xEE));
  // A frame that fails to decode does not count as a changed file.
  EXPECT_FALSE(file_q.file_changed_on_disk());
}

TEST_F(FileDecode, DamagedFrameIsCorrupt) {
  const HapVariant& hap = kHapVariants[0];
  std::vector<Bytes> frames = {hap_variant_frame(hap, 16, 16, 1, 1), hap_variant_frame(hap, 16, 16, 4, 2),
                               hap_variant_frame(hap, 16, 16, 1, 3)};
  // Flipping one byte keeps the frame's length, so the header still parses and the failure comes
  // from the chunk data; frame 2 fails earlier, at its header. The two decoder messages checked
  // below tell these apart.
  frames[1][frames[1].size() - 3] ^= 0xFF;  // inside the last snappy chunk
  frames[2][3] = 0x77;                      // unknown section type
  MovSpec spec;
  MovVideoTrack t;
  t.width = t.height = 16;
  t.frames = frames;
  spec.video.push_back(t);
  const std::string path = dir_->file("damaged.mov");
  mov_write(path, spec);
  FileToPlay file(path);
  ASSERT_FALSE(file.error());
  FramePtr frame = texture_frame(file);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(file.read_and_decode_frame(1, frame.get()));
  EXPECT_EQ(frame->status_flags, uint32_t{VIDEO_FRAME_STATUS_CORRUPT});
  EXPECT_FALSE(file.read_and_decode_frame(2, frame.get()));
  EXPECT_EQ(frame->status_flags, uint32_t{VIDEO_FRAME_STATUS_CORRUPT});
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("ERR decoding tex 0 hap : "), std::string::npos) << log;
  EXPECT_NE(log.find("ERR decoding header tex hap : "), std::string::npos) << log;
  EXPECT_NE(log.find("Error reading frame : Corrupt frame : 2"), std::string::npos) << log;
  // Two failures leave the reader usable: the untouched frame 0 still decodes, into the same
  // frame.
  EXPECT_TRUE(file.read_and_decode_frame(0, frame.get()));
}

// The cache worker and the main thread's pause frame decode through one movie at once.
TEST_F(FileDecode, DecodesFromTwoThreadsAtOnce) {
  const Movie& m = movie("writer_hap_q_alpha_4");
  FileToPlay file(m.path);
  ASSERT_FALSE(file.error());
  // Filled before the second thread starts, so both threads only read it.
  std::vector<std::vector<Bytes>> expected;
  {
    FramePtr like = texture_frame(file);
    for (const Bytes& f : m.frames) expected.push_back(serial_planes(f, like.get()));
  }
  // One counter per thread, read after the join, so neither needs to be atomic.
  int mismatches[2] = {0, 0};
  auto run = [&](int who) {
    FramePtr frame = texture_frame(file);
    for (int round = 0; round < 50; ++round) {
      // With 4 frames, round 0 takes frame 0 on one thread and 1 on the other, round 3 takes 3 and
      // 0, so at equal rounds the threads decode different frames.
      const uint32_t i = static_cast<uint32_t>((round + who) % m.frames.size());
      if (!file.read_and_decode_frame(i, frame.get()) || !planes_equal(frame.get(), expected[i])) ++mismatches[who];
    }
  };
  std::thread other(run, 1);
  run(0);
  other.join();
  EXPECT_EQ(mismatches[0], 0);
  EXPECT_EQ(mismatches[1], 0);
}

TEST_F(FileDecode, EncodedSamples) {
  const Movie& m = movie("writer_hap_alpha_1");
  FileToPlay file(m.path);
  ASSERT_FALSE(file.error());
  // Allocated without texture planes: load_frame supplies the encoded sample as data[0] and sets
  // the descriptor to match.
  FramePtr frame(video_frame_alloc());
  for (uint32_t i = 0; i < m.frames.size(); ++i) {
    ASSERT_TRUE(file.load_frame(i, frame.get()));
    EXPECT_EQ(frame->data_descriptor, VIDEO_DATA_SAMPLE);
    ASSERT_EQ(frame->data_size[0], m.frames[i].size());
    EXPECT_EQ(std::memcmp(frame->data[0], m.frames[i].data(), m.frames[i].size()), 0);
    // The second way to the same bytes. The result is empty for an index past the end, hence the
    // ASSERT before it is dereferenced.
    auto bytes = file.get_frame_buf_at_frame(i);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, m.frames[i]);
  }
  EXPECT_TRUE(file.is_frame_valid(3));
  EXPECT_FALSE(file.is_frame_valid(4));
  testing::internal::CaptureStderr();
  // The message is the same but its place differs: get_frame_buf_at_frame writes it to stderr, and
  // after load_frame it is found in error(). With 4 frames the last valid index is 3.
  EXPECT_FALSE(file.get_frame_buf_at_frame(4));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid frame : 4 (duration file : 4)\n");
  EXPECT_FALSE(file.load_frame(4, frame.get()));
  EXPECT_EQ(file.error().value_or(""), "Invalid frame : 4 (duration file : 4)");
}

}  // namespace
