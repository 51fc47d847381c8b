// Video filters: ms per frame at 1080p and 4K for the HAP decode filter (HAP and HAP Q
// frames written by ffmpeg with 1, 8 and 16 chunks, serial and parallel), the DXT decode
// filter per codec, and the PNG and JPEG encode filters on the decoded picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "processing/image/filter_jpeg_encode.h"
#include "processing/image/filter_png_encode.h"
#include "processing/video/filter_dxt_decode.h"
#include "processing/video/filter_hap_decode.h"

namespace {

// The name goes into both the movie's file name and the benchmark names.
struct Size {
  const char* name;
  uint32_t w, h;
};
constexpr Size kSizes[] = {{"1080p", 1920, 1080}, {"4K", 3840, 2160}};

// One HAP frame written by ffmpeg. The name, for example "hap/1080p/chunks:8", is also searched by
// main to pick cases, so its form matters beyond the report.
struct HapCase {
  std::string name;
  Size size;
  HapCodec codec;
  std::vector<uint8_t> sample;
};

// Runs `filter` on `in` once per iteration.
void run_filter(benchmark::State& state, VideoFilter* filter, VideoFrame* in) {
  // The filter only borrows the frame here; the callers release it after the run.
  filter->inputs[0] = in;
  for (auto _ : state) {
    try {
      filter->process(filter);
    } catch (const std::exception& e) {
      // A filter that throws marks this benchmark as failed and leaves the loop, so the remaining
      // benchmarks still run.
      state.SkipWithError(e.what());
      break;
    }
    benchmark::DoNotOptimize(filter->output);
  }
}

void bm_hap_decode(benchmark::State& state, const HapCase* c, bool parallel) {
  VideoFilterPtr f(filter_hap_decode_create({c->codec, c->size.w, c->size.h, 0, parallel}));
  VideoFrame* in = video_frame_alloc();
  video_frame_alloc_buffer(in, c->sample.size(), VIDEO_DATA_SAMPLE);
  // The frame gets its own copy of the bytes, since the case is const and is shared by the serial
  // and parallel runs.
  std::memcpy(in->data[0], c->sample.data(), c->sample.size());
  run_filter(state, f.get(), in);
  video_frame_free(&in);
}

// Texture planes of `codec` holding blocks of a decoded test pattern (when given) or
// reproducible blocks.
void bm_dxt_decode(benchmark::State& state, Size size, HapCodec codec, bool ycocg_float, const HapCase* source) {
  // tex has two possible owners: the HAP filter, when a source is given, or this function. hap is
  // declared out here so that its output lives through the measured run.
  VideoFrame* tex = nullptr;
  VideoFilterPtr hap;
  if (source) {
    hap.reset(filter_hap_decode_create({codec, size.w, size.h, 0, 1}));
    VideoFrame* in = video_frame_alloc();
    video_frame_alloc_buffer(in, source->sample.size(), VIDEO_DATA_SAMPLE);
    std::memcpy(in->data[0], source->sample.data(), source->sample.size());
    hap->inputs[0] = in;
    hap->process(hap.get());
    // The HAP filter runs just once, outside the timing. After that only its output is needed, so
    // the compressed input can go.
    video_frame_free(&in);
    tex = hap->output;
  } else {
    tex = video_frame_alloc();
    // The texture's data type is found by adding the codec's number, so the texture types must
    // stand in the same order as the codecs.
    video_frame_alloc_dxt(tex, size.w, size.h, VIDEO_DATA_HAP + static_cast<int32_t>(codec));
    for (uint32_t p = 0; p < tex->nb_planes; ++p) {
      // 7 + p gives each plane a different argument. The result must hold at least data_size[p]
      // bytes, because the copy below reads that many.
      const auto blocks = pelmo::testing::hap_test_blocks(size.w, size.h, tex->block_bytes[p], 7 + p);
      std::memcpy(tex->data[p], blocks.data(), tex->data_size[p]);
    }
  }
  VideoFilterPtr f(filter_dxt_decode_create({codec, size.w, size.h, PIX_FMT_PACKED_RGBA8, ycocg_float}));
  run_filter(state, f.get(), tex);
  // The library multiplies the value by the iterations and divides by the time: a 1080p frame has
  // 2.0736 Mpixel, so 2 ms per frame gives 1036.8.
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(size.w) * size.h * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
  // Only the frame allocated here is released; the other one goes with the HAP filter.
  if (!source) video_frame_free(&tex);
}

// The RGBA picture of a decoded HAP frame (a test pattern, as snapshots show pictures).
VideoFrame* decoded_picture(const HapCase& c) {
  VideoFilterPtr hap(filter_hap_decode_create({c.codec, c.size.w, c.size.h, 0, 1}));
  VideoFilterPtr dxt(filter_dxt_decode_create({c.codec, c.size.w, c.size.h, PIX_FMT_PACKED_RGBX8, 1}));
  VideoFrame* in = video_frame_alloc();
  video_frame_alloc_buffer(in, c.sample.size(), VIDEO_DATA_SAMPLE);
  std::memcpy(in->data[0], c.sample.data(), c.sample.size());
  hap->inputs[0] = in;
  hap->process(hap.get());
  // The DXT filter reads the HAP filter's output in place, so the HAP filter has to stay alive
  // until this step is done.
  dxt->inputs[0] = hap->output;
  dxt->process(dxt.get());
  VideoFrame* out = video_frame_alloc();
  // The output belongs to the DXT filter, which is destroyed on return, so the picture is copied.
  // The caller must free the copy.
  video_frame_alloc_and_copy(out, dxt->output, true);
  video_frame_free(&in);
  return out;
}

void bm_png_encode(benchmark::State& state, const HapCase* c, uint8_t channels, uint32_t mode) {
  VideoFrame* pic = decoded_picture(*c);
  // The input picture is the same for 3 and 4 channels, so a difference between those runs comes
  // from the encoding alone.
  VideoFilterPtr f(filter_png_encode_create({channels, 8, mode}));
  run_filter(state, f.get(), pic);
  // The output may be null when the run was skipped on an error. The size is that of the last
  // encoded file: 1536 bytes are reported as 1.5.
  if (f->output) state.counters["file_KiB"] = f->output->data_size[0] / 1024.0;
  video_frame_free(&pic);
}

void bm_jpeg_encode(benchmark::State& state, const HapCase* c, uint32_t quality) {
  VideoFrame* pic = decoded_picture(*c);
  VideoFilterPtr f(filter_jpeg_encode_create({c->size.w, c->size.h, quality}));
  run_filter(state, f.get(), pic);
  if (f->output) state.counters["file_KiB"] = f->output->data_size[0] / 1024.0;
  video_frame_free(&pic);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelmo::testing::TempDir dir;
  std::vector<HapCase> cases;
  // 2 sizes, 2 formats and 3 chunk counts make 12 cases, so the vector does not reallocate while
  // it is filled. Pointers to the cases are taken only afterwards and must hold until the
  // benchmarks have run.
  cases.reserve(16);
  for (const Size& s : kSizes) {
    for (const auto& [format, codec] : {std::pair{"hap", HAP_CODEC_HAP}, std::pair{"hap_q", HAP_CODEC_HAP_Q}}) {
      for (int chunks : {1, 8, 16}) {
        const std::string path = dir.file(std::string(format) + s.name + std::to_string(chunks) + ".mov");
        pelmo::testing::ffmpeg({"-f", "lavfi", "-i",
                                "testsrc2=s=" + std::to_string(s.w) + "x" + std::to_string(s.h) + ":r=25", "-frames:v",
                                "1", "-c:v", "hap", "-format", format, "-compressor", "snappy", "-chunks",
                                std::to_string(chunks), path});
        auto frames = pelmo::testing::hap_movie_frames(path);
        // Ends the program before anything is registered, as frames[0] below needs at least one
        // frame.
        if (frames.empty()) {
          std::fprintf(stderr, "no frame in %s\n", path.c_str());
          return 1;
        }
        cases.push_back(
            {std::string(format) + "/" + s.name + "/chunks:" + std::to_string(chunks), s, codec, std::move(frames[0])});
      }
    }
  }
  // Real time is used because the parallel decoding may work on other threads, which the main
  // thread's processor time would not show.
  auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
  for (const HapCase& c : cases) {
    ms(benchmark::RegisterBenchmark(("hap_decode_filter/" + c.name + "/serial").c_str(), bm_hap_decode, &c, false));
    ms(benchmark::RegisterBenchmark(("hap_decode_filter/" + c.name + "/parallel").c_str(), bm_hap_decode, &c, true));
  }
  // HAP Q Alpha is listed twice to compare the two values of ycocg_float on the same codec and
  // sizes.
  const struct {
    const char* name;
    HapCodec codec;
    bool ycocg_float;
  } codecs[] = {
      {"hap", HAP_CODEC_HAP, false},
      {"hap_alpha", HAP_CODEC_HAP_ALPHA, false},
      {"hap_q", HAP_CODEC_HAP_Q, true},
      {"hap_q_alpha/int", HAP_CODEC_HAP_Q_ALPHA, false},
      {"hap_q_alpha/float", HAP_CODEC_HAP_Q_ALPHA, true},
      {"hap_alpha_only", HAP_CODEC_HAP_ALPHA_ONLY, false},
      {"hap_r", HAP_CODEC_HAP_R, false},
  };
  for (const Size& s : kSizes) {
    for (const auto& c : codecs) {
      // HAP and HAP Q: the blocks of ffmpeg's frame; the others: reproducible blocks.
      const HapCase* source = nullptr;
      // "chunks:8" matches neither "chunks:1" nor "chunks:16", so at most one case fits a size and
      // codec. Codecs without a movie keep the null source and get generated blocks.
      for (const HapCase& hc : cases)
        if (hc.size.w == s.w && hc.codec == c.codec && hc.name.find("chunks:8") != std::string::npos) source = &hc;
      ms(benchmark::RegisterBenchmark((std::string("dxt_decode_filter/") + c.name + "/" + s.name).c_str(),
                                      bm_dxt_decode, s, c.codec, c.ycocg_float, source));
    }
  }
  for (const HapCase& c : cases) {
    // One HAP case per size supplies the picture, which makes 2 sizes times 4 encoder settings, 8
    // benchmarks.
    if (c.codec != HAP_CODEC_HAP || c.name.find("chunks:8") == std::string::npos) continue;
    ms(benchmark::RegisterBenchmark(("png_encode/rgb/default/" + std::string(c.size.name)).c_str(), bm_png_encode, &c,
                                    3, 2));
    ms(benchmark::RegisterBenchmark(("png_encode/rgba/default/" + std::string(c.size.name)).c_str(), bm_png_encode, &c,
                                    4, 2));
    ms(benchmark::RegisterBenchmark(("png_encode/rgb/mode0/" + std::string(c.size.name)).c_str(), bm_png_encode, &c, 3,
                                    0));
    ms(benchmark::RegisterBenchmark(("jpeg_encode/q90/" + std::string(c.size.name)).c_str(), bm_jpeg_encode, &c, 90));
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
