// HAP and DXT decode filters on frames written by our own HAP writer: status flags and
// error texts, texture selection, the zero-filled tail after a short decode, serial and
// parallel chunks, and the DXT filter's checks of its input.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "media/dxt/dxt_decoder.h"
#include "processing/video/filter_dxt_decode.h"
#include "processing/video/filter_hap_decode.h"

namespace {

using pelmo::testing::Bytes;
using pelmo::testing::hap_test_blocks;
using pelmo::testing::hap_write_frame;
using pelmo::testing::hap_write_texture;
using pelmo::testing::HapTextureOptions;

// Feeds handmade HAP frames and textures to the HAP and DXT decode filters and checks pixels,
// flags and messages. The blocks come from hap_test_blocks, get wrapped by the writer helpers and
// are put into a Sample, which run() pushes through a filter while capturing exceptions and
// printed text. As the source blocks are known, the HAP filter's planes are compared with them
// directly, and the DXT filter's pixels with a direct call to the block decoder. Failures show in
// two ways: a thrown text, or a flagged output frame with error_text set and no exception.
constexpr uint32_t kW = 64, kH = 32;

// A sample frame (descriptor 0) viewing `bytes`.
struct Sample {
  VideoFrame* f = video_frame_alloc();
  explicit Sample(const Bytes& bytes, uint32_t number = 0) {
    video_frame_alloc_buffer(f, bytes.size(), VIDEO_DATA_SAMPLE);
    // The bytes are copied, so a Sample may be built from a temporary. The guard matters because
    // data() of an empty vector may be null, which memcpy does not allow even for zero bytes.
    if (!bytes.empty()) std::memcpy(f->data[0], bytes.data(), bytes.size());
    f->frame_number = number;
  }
  ~Sample() { video_frame_free(&f); }
};

Bytes texture(uint8_t format, uint32_t w, uint32_t h, uint32_t block_bytes, uint32_t seed, uint8_t compressor = 0xA,
              uint32_t chunks = 1) {
  // The same size, block size and seed must give the same blocks;
  // ChunkedTexturesSameSeriallyAndInParallel relies on this when it rebuilds its expected bytes
  // separately.
  HapTextureOptions o;
  o.format = format;
  o.compressor = compressor;
  o.chunks = chunks;
  return hap_write_texture(hap_test_blocks(w, h, block_bytes, seed), o);
}

HapTextureOptions opts(uint8_t format, uint8_t compressor) {
  HapTextureOptions o;
  o.format = format;
  o.compressor = compressor;
  return o;
}

// Runs the filter on `in`; returns the error text, empty when nothing was thrown.
std::string run(VideoFilter* f, VideoFrame* in, std::string* out = nullptr) {
  f->inputs[0] = in;
  testing::internal::CaptureStdout();
  std::string error;
  try {
    // Just runtime_error is turned into text. Another type would leave with stdout still captured.
    f->process(f);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  // Ends the capture on both paths, thrown or not, so that the caller's own failure messages reach
  // the console and the next run can start a new capture.
  const std::string printed = testing::internal::GetCapturedStdout();
  if (out) *out = printed;
  return error;
}

TEST(HapDecodeFilter, StatusFlagsAndTexts) {
  const Bytes hap = hap_write_frame({texture(0xB, kW, kH, 8, 1)});
  const Bytes hap_alpha = hap_write_frame({texture(0xE, kW, kH, 16, 2)});
  const Bytes hap_q = hap_write_frame({texture(0xF, kW, kH, 16, 3)});
  const Bytes hap_q_alpha = hap_write_frame({texture(0xF, kW, kH, 16, 3), texture(0x1, kW, kH, 8, 4)});
  Bytes bad_snappy = hap_q;
  // Byte 3 is the type of the texture, with the compressor in the high half and the format in the
  // low half, so 0xAF turns into 0xBF. The header still parses as HAP Q, and the failure comes
  // from unpacking the data.
  bad_snappy[3] = 0xBF;  // declared snappy, stored raw
  // The printed column holds the start of the output, since some messages go on with a detail that
  // the table does not fix.
  const struct {
    const char* name;
    HapCodec codec;
    Bytes sample;
    std::string error, printed;
    uint32_t status;
  } cases[] = {
      {"empty sample", HAP_CODEC_HAP, {}, "Decoding error : invalid frame", "", VIDEO_FRAME_STATUS_EMPTY_INPUT},
      {"garbage", HAP_CODEC_HAP, Bytes(16, 0xEE), "Decoding error : corrupt frame (header)",
       "ERR decoding header tex hap : ", VIDEO_FRAME_STATUS_CORRUPT},
      {"hap alpha as hap", HAP_CODEC_HAP, hap_alpha, "Decoding error : corrupt frame (codec)",
       "ERR codec found doesn't match expected\n", VIDEO_FRAME_STATUS_WRONG_CODEC},
      {"hap q alpha as hap q", HAP_CODEC_HAP_Q, hap_q_alpha, "Decoding error : corrupt frame (textures count)",
       "ERR 2 textures found, 1 expected\n", VIDEO_FRAME_STATUS_WRONG_CODEC},
      {"hap q as hap q alpha", HAP_CODEC_HAP_Q_ALPHA, hap_q, "Decoding error : corrupt frame (textures count)",
       "ERR 1 textures found, 2 expected\n", VIDEO_FRAME_STATUS_WRONG_CODEC},
      {"bad snappy", HAP_CODEC_HAP_Q, bad_snappy, "Fail to decode hap frame",
       "ERR decoding tex 0 hap : ", VIDEO_FRAME_STATUS_CORRUPT},
      {"good", HAP_CODEC_HAP, hap, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new filter for each case keeps the flags of one from showing up in the next.
    VideoFilterPtr f(filter_hap_decode_create({c.codec, kW, kH, 0, 0}));
    Sample in(c.sample, 5);
    std::string printed;
    EXPECT_EQ(run(f.get(), in.f, &printed), c.error);
    // Compares as many characters as the table gives. An empty entry therefore matches whatever
    // was printed, as in the "empty sample" and "good" rows.
    EXPECT_EQ(printed.substr(0, c.printed.size()), c.printed);
    // The output frame has to exist even after an exception, because that is where the caller
    // finds the status flags.
    ASSERT_NE(f->output, nullptr);
    EXPECT_EQ(f->output->status_flags, c.status);
  }
  // Not a sample at all: refused before anything is flagged.
  VideoFilterPtr f(filter_hap_decode_create({HAP_CODEC_HAP, kW, kH, 0, 0}));
  Sample png(hap, 1);
  // The bytes are still a valid HAP frame, so the refusal rests on the descriptor alone.
  png.f->data_descriptor = VIDEO_DATA_PNG;
  EXPECT_EQ(run(f.get(), png.f), "Invalid data descriptor hap decode");
  EXPECT_EQ(run(f.get(), nullptr), "Invalid inputs");
}

TEST(HapDecodeFilter, ShortDecodeIsFlaggedAndItsTailZeroed) {
  VideoFilterPtr f(filter_hap_decode_create({HAP_CODEC_HAP_ALPHA, kW, kH, 0, 0}));
  // 64x32 pixels are 16 x 8 blocks of 16 bytes, 2048 bytes in total.
  const Bytes blocks = hap_test_blocks(kW, kH, 16, 9);
  Sample full(hap_write_frame({hap_write_texture(blocks, opts(0xE, 0xA))}), 1);
  ASSERT_EQ(run(f.get(), full.f), "");
  // The pointer is kept over the later runs, so the test also depends on the filter reusing one
  // output frame.
  const VideoFrame* out = f->output;
  ASSERT_EQ(out->data_size[0], blocks.size());
  EXPECT_EQ(Bytes(out->data[0], out->data[0] + out->data_size[0]), blocks);
  EXPECT_STREQ(f->error_text, "");

  // A frame of a 32x16 picture fills a quarter of the plane; the rest must not keep frame 1.
  const Bytes small_blocks = hap_test_blocks(kW / 2, kH / 2, 16, 10);
  // 32x16 pixels are 8 x 4 blocks, 512 bytes, a complete texture in itself but a quarter of what
  // the filter was configured for.
  Sample small(hap_write_frame({hap_write_texture(small_blocks, opts(0xE, 0xA))}), 2);
  std::string printed;
  // A short decode does not throw: the frame is delivered, and the problem is told through the
  // printed line, status_flags and error_text.
  EXPECT_EQ(run(f.get(), small.f, &printed), "");
  EXPECT_EQ(printed, "ERR decoding tex 0 hap : Nb bytes decode (512) != nb bytes dxt (2048)\n");
  EXPECT_EQ(out->status_flags, uint32_t{VIDEO_FRAME_STATUS_CORRUPT});
  EXPECT_STREQ(f->error_text, "Corrupt hap frame");
  EXPECT_EQ(out->frame_number, 2u);
  EXPECT_EQ(Bytes(out->data[0], out->data[0] + small_blocks.size()), small_blocks);
  // The last 2048 - 512 = 1536 bytes must be zero. Without the clearing they would still show
  // blocks of the first frame.
  EXPECT_EQ(Bytes(out->data[0] + small_blocks.size(), out->data[0] + out->data_size[0]),
            Bytes(blocks.size() - small_blocks.size(), 0));

  // The next good frame clears the flags and the text.
  EXPECT_EQ(run(f.get(), full.f), "");
  EXPECT_EQ(out->status_flags, 0u);
  EXPECT_STREQ(f->error_text, "");
}

TEST(HapDecodeFilter, TextureSelectionOfHapQAlpha) {
  // At 128 blocks the colour plane takes 2048 bytes and the alpha plane 1024, so a mix-up of the
  // planes shows in the sizes too.
  const Bytes colour = hap_test_blocks(kW, kH, 16, 21), alpha = hap_test_blocks(kW, kH, 8, 22);
  Sample in(hap_write_frame({hap_write_texture(colour, opts(0xF, 0xB)), hap_write_texture(alpha, opts(0x1, 0xB))}), 3);
  // Selection 0 keeps both textures, 1 the colour and 2 the alpha; 7 must act like 2. The
  // descriptor changes with the choice, because the DXT filter checks it against its own codec.
  const struct {
    uint32_t select;
    VideoDataDescriptor descriptor;
    std::vector<Bytes> planes;
  } cases[] = {
      {0, VIDEO_DATA_HAP_Q_ALPHA, {colour, alpha}},
      {1, VIDEO_DATA_HAP_Q, {colour}},
      {2, VIDEO_DATA_HAP_ALPHA_ONLY, {alpha}},
      {7, VIDEO_DATA_HAP_ALPHA_ONLY, {alpha}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.select);
    VideoFilterPtr f(filter_hap_decode_create({HAP_CODEC_HAP_Q_ALPHA, kW, kH, c.select, 1}));
    ASSERT_EQ(run(f.get(), in.f), "");
    const VideoFrame* out = f->output;
    EXPECT_EQ(out->data_descriptor, c.descriptor);
    ASSERT_EQ(out->nb_planes, c.planes.size());
    for (size_t p = 0; p < c.planes.size(); ++p)
      EXPECT_EQ(Bytes(out->data[p], out->data[p] + out->data_size[p]), c.planes[p]);
    EXPECT_EQ(out->frame_number, 3u);
  }
}

TEST(HapDecodeFilter, ChunkedTexturesSameSeriallyAndInParallel) {
  const Bytes blocks = hap_test_blocks(256, 128, 16, 31);
  // The texture has 2048 blocks, 32768 bytes. Seven does not divide that evenly, so chunks of
  // unequal size are covered next to the single chunk and the 16 equal ones.
  for (uint32_t chunks : {1u, 7u, 16u}) {
    SCOPED_TRACE(chunks);
    Sample in(hap_write_frame({texture(0xE, 256, 128, 16, 31, 0xC, chunks)}));
    for (uint8_t parallel : {0, 1}) {
      VideoFilterPtr f(filter_hap_decode_create({HAP_CODEC_HAP_ALPHA, 256, 128, 0, parallel}));
      ASSERT_EQ(run(f.get(), in.f), "");
      EXPECT_EQ(Bytes(f->output->data[0], f->output->data[0] + f->output->data_size[0]), blocks);
    }
  }
}

TEST(DxtDecodeFilter, OutputPlaneHoldsWholeBlocks) {
  VideoFilterPtr f(filter_dxt_decode_create({HAP_CODEC_HAP, 1918, 1082, PIX_FMT_PACKED_RGBX8, 0}));
  VideoFilterPtr hap(filter_hap_decode_create({HAP_CODEC_HAP, 1918, 1082, 0, 0}));
  Sample in(hap_write_frame({texture(0xB, 1918, 1082, 8, 41)}));
  ASSERT_EQ(run(hap.get(), in.f), "");
  // The HAP filter's output frame is passed on without a copy, so that filter has to stay alive
  // while this one runs.
  ASSERT_EQ(run(f.get(), hap->output), "");
  const VideoFrame* out = f->output;
  EXPECT_EQ(out->width, 1918u);
  EXPECT_EQ(out->height, 1082u);
  // The picture keeps its size while the allocation rounds up to multiples of 4: 1918 to 1920 and
  // 1082 to 1084. Decoding whole blocks needs that room on the right and at the bottom.
  EXPECT_EQ(out->alloc_width, 1920u);
  EXPECT_EQ(out->alloc_height, 1084u);
  EXPECT_EQ(out->linesize[0], 1920 * 4);
  EXPECT_EQ(out->pix_fmt, uint32_t{PIX_FMT_PACKED_RGBX8});
}

TEST(DxtDecodeFilter, MatchesTheBlockDecodersForEveryCodec) {
  const struct {
    HapCodec codec;
    std::vector<Bytes> textures;
    int32_t type;
  } cases[] = {
      {HAP_CODEC_HAP, {hap_test_blocks(kW, kH, 8, 51)}, DXT_DECODE_BC1},
      {HAP_CODEC_HAP_ALPHA, {hap_test_blocks(kW, kH, 16, 52)}, DXT_DECODE_BC3},
      {HAP_CODEC_HAP_Q, {hap_test_blocks(kW, kH, 16, 53)}, DXT_DECODE_YCOCG},
      {HAP_CODEC_HAP_Q_ALPHA, {hap_test_blocks(kW, kH, 16, 54), hap_test_blocks(kW, kH, 8, 55)}, DXT_DECODE_YCOCG_BC4},
      {HAP_CODEC_HAP_ALPHA_ONLY, {hap_test_blocks(kW, kH, 8, 56)}, DXT_DECODE_BC4},
      {HAP_CODEC_HAP_R, {hap_test_blocks(kW, kH, 16, 57)}, DXT_DECODE_BC7},
  };
  for (const auto& c : cases) {
    // The flag goes through both values for each codec, including those without YCoCg data, and
    // the reference decoder gets the same value.
    for (uint8_t ycocg_float : {0, 1}) {
      SCOPED_TRACE(std::to_string(c.codec) + (ycocg_float ? " float" : " integer"));
      VideoFrame* tex = video_frame_alloc();
      // Relies on the texture descriptors following VIDEO_DATA_HAP in the order of HapCodec. A
      // codec inserted in one enum and not in the other would mislabel the frame.
      video_frame_alloc_dxt(tex, kW, kH, VIDEO_DATA_HAP + static_cast<int32_t>(c.codec));
      for (size_t p = 0; p < c.textures.size(); ++p)
        std::memcpy(tex->data[p], c.textures[p].data(), c.textures[p].size());
      tex->frame_number = 12;
      VideoFilterPtr f(filter_dxt_decode_create({c.codec, kW, kH, PIX_FMT_PACKED_RGBA8, ycocg_float}));
      ASSERT_EQ(run(f.get(), tex), "");
      DxtDecoderCtx ctx;
      ASSERT_EQ(dxt_decoder_ctx_init(&ctx, kW, kH, c.type, ycocg_float), 0);
      Bytes want(kW * kH * 4);
      // The second texture is null for codecs with a single one. The reference is written with
      // tight rows of 64 * 4 = 256 bytes.
      ASSERT_EQ(dxt_decoder_decode_frame(&ctx, c.textures[0].data(),
                                         c.textures.size() > 1 ? c.textures[1].data() : nullptr, want.data(), kW * 4),
                0);
      const VideoFrame* out = f->output;
      EXPECT_EQ(out->frame_number, 12u);
      // Row by row, because the filter's linesize may be larger than the 256 bytes of a reference
      // row.
      for (uint32_t y = 0; y < kH; ++y)
        ASSERT_EQ(std::memcmp(out->data[0] + y * out->linesize[0], want.data() + y * kW * 4, kW * 4), 0) << y;
      video_frame_free(&tex);
    }
  }
}

TEST(DxtDecodeFilter, RefusesAnInputUnlikeItsConfiguration) {
  VideoFilterPtr f(filter_dxt_decode_create({HAP_CODEC_HAP_Q_ALPHA, kW, kH, PIX_FMT_PACKED_RGBA8, 0}));
  auto texture_frame = [](VideoDataDescriptor d, uint32_t w, uint32_t h) {
    VideoFrame* t = video_frame_alloc();
    video_frame_alloc_dxt(t, w, h, d);
    // Clears the planes so that the frame has defined contents; the checks look at its
    // description, not its blocks.
    for (uint32_t p = 0; p < t->nb_planes; ++p) std::memset(t->data[p], 0, t->data_size[p]);
    return t;
  };
  const struct {
    const char* name;
    VideoDataDescriptor d;
    uint32_t w, h;
    int damage;  // 1: plane 0 short, 2: plane 1 missing
    const char* error;
  } cases[] = {
      {"another codec", VIDEO_DATA_HAP_Q, kW, kH, 0, "Invalid data descriptor dxt decode"},
      {"raw pixels", VIDEO_DATA_RAW, kW, kH, 0, "Invalid data descriptor dxt decode"},
      {"another size", VIDEO_DATA_HAP_Q_ALPHA, kW, kH + 4, 0, "Invalid input size dxt decode"},
      {"short plane", VIDEO_DATA_HAP_Q_ALPHA, kW, kH, 1, "Invalid input size dxt decode"},
      {"no alpha plane", VIDEO_DATA_HAP_Q_ALPHA, kW, kH, 2, "Invalid input size dxt decode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The allocator is given a texture descriptor even for the raw case, and the label is changed
    // afterwards. The planes then match the configuration and the descriptor is the one thing
    // wrong.
    VideoFrame* t = texture_frame(c.d == VIDEO_DATA_RAW ? VIDEO_DATA_HAP_Q_ALPHA : c.d, c.w, c.h);
    if (c.d == VIDEO_DATA_RAW) t->data_descriptor = VIDEO_DATA_RAW;
    // Takes one 16-byte block off the colour plane, 2048 to 2032 bytes, the smallest shortfall in
    // whole blocks.
    if (c.damage == 1) t->data_size[0] -= 16;
    // The descriptor still announces colour and alpha, so the plane count has to be checked
    // separately.
    if (c.damage == 2) t->nb_planes = 1;
    // One filter serves all rows, so a refusal must leave it able to judge the next input.
    EXPECT_EQ(run(f.get(), t), c.error);
    video_frame_free(&t);
  }
  EXPECT_EQ(run(f.get(), nullptr), "Invalid inputs");
}

}  // namespace
