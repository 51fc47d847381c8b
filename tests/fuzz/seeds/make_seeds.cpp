// pelmo-fuzz-seeds OUTDIR: writes the seed corpus of every fuzz target into OUTDIR/<target>,
// made by our own test file writers and, when it is installed, by ffmpeg.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "settings/global_settings.h"
#include "settings/panel_settings.h"

namespace fs = std::filesystem;
using namespace pelmo::testing;

namespace {

// Set once by main before the first seed is written. seed() joins every path onto it, so an empty
// value would scatter the corpus under the current directory.
fs::path g_out;

// Makes the target's directory on demand, so a target exists on disk once it has its first seed.
// The name is the whole file name, so two seeds of one target need different names.
void seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path dir = g_out / target;
  fs::create_directories(dir);
  write_file((dir / name).string(), bytes);
}

// Fills n bytes from a fixed recipe, so the same arguments give the same seed file on each run. In
// every 64 bytes the first 32 count upwards and the last 32 come from the top byte of a generator.
std::vector<uint8_t> pattern(size_t n, uint32_t seed_value) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed_value * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    // Steps on for the counted bytes too, so the value at i depends on the position and seed_value
    // alone. Unsigned overflow wraps and is part of the sequence.
    x = x * 1103515245u + 12345u;
    v[i] = i % 64 < 32 ? uint8_t(i) : uint8_t(x >> 24);
  }
  return v;
}

// Builds a track of 300 samples for each channel. For one channel of 24 bits, bytes_per_frame is 1
// * 24 / 8 = 3 and the data is 900 bytes.
MovSoundTrack sound(const std::string& codec, uint16_t version, uint32_t channels, uint16_t bits) {
  MovSoundTrack t;
  t.codec = codec;
  t.version = version;
  t.channels = channels;
  t.sample_size = bits;
  t.bits_v2 = bits;
  t.bytes_per_frame = channels * bits / 8;
  t.data = pattern(size_t(300) * t.bytes_per_frame, channels + bits);
  // These must add up to the 300 samples in data: 100 + 100 + 50 + 50. Change both together.
  t.chunk_samples = {100, 100, 50, 50};
  return t;
}

void movie_seeds() {
  std::vector<std::pair<std::string, MovSpec>> specs;
  {
    MovSpec s;
    s.video.push_back(MovVideoTrack{});
    s.video[0].frames = mov_frames(4, 24);
    // The list stores a copy, so the changes to s below shape the second movie and leave this one
    // as it was.
    specs.emplace_back("hap1_plain.mov", s);
    s.moov_first = true;
    s.video[0].co64 = true;
    // Three frames in the first chunk and one in the second, which has to match the four frames
    // made above.
    s.video[0].chunk_frames = {3, 1};
    specs.emplace_back("hap1_faststart_co64.mov", s);
  }
  {
    MovSpec s;
    s.mdat64 = true;
    MovVideoTrack v;
    v.codec = "Hap5";
    v.depth = 32;
    v.version1_headers = true;
    v.constant_size = true;
    v.frames = mov_frames(5, 16);
    // The counts cover the five frames (2 + 1 + 2), and the durations add up to 2000 + 2000 + 1000
    // = 5000 units.
    v.stts = {{2, 1000}, {1, 2000}, {2, 500}};  // variable frame rate
    v.extensions = {mov_atom("pasp", MovBytes().be32(4).be32(3)), mov_atom("fiel", MovBytes().u8(2).u8(9)),
                    mov_atom("colr", MovBytes().str("nclc").be16(1).be16(1).be16(1))};
    s.video.push_back(v);
    s.udta = {mov_pely(1, 2, 1, 32, 16, 4, 2), mov_pela("straight"), mov_alfa({0, 0, 0, 1, 0, 0, 0, 0, 0, 2})};
    specs.emplace_back("hap5_vfr_udta.mov", s);
  }
  {
    MovSpec s;
    s.video.push_back(MovVideoTrack{});
    s.video[0].codec = "HapY";
    s.video[0].frames = mov_frames(3, 32);
    s.sound.push_back(sound("twos", 0, 2, 16));
    s.sound.push_back(sound("in24", 1, 1, 24));
    // Three channels of 32 bits make 12 bytes a frame. The channel list given to mov_chan below
    // has three entries for the same reason.
    MovSoundTrack lpcm = sound("lpcm", 2, 3, 32);
    lpcm.flags_v2 = 0x9;  // float, packed
    lpcm.rate_v2 = 44100.0;
    lpcm.extensions = {mov_wave_enda(1), mov_chan(0, {1, 2, 3})};
    s.sound.push_back(lpcm);
    MovTimecodeTrack tc;
    tc.start_frame = 90000;
    tc.flags = 1;
    tc.timescale = 30000;
    // 30000 / 1001 is about 29.97 frames a second.
    tc.frame_duration = 1001;
    tc.nb_frames = 30;
    s.timecode.push_back(tc);
    specs.emplace_back("hapq_sound_timecode.mov", s);
  }
  {
    MovSpec s;
    s.ftyp = false;
    s.video.push_back(MovVideoTrack{});
    s.video[0].codec = "HapM";
    s.video[0].frames = mov_frames(2, 40);
    s.sound.push_back(sound("sowt", 0, 6, 16));
    specs.emplace_back("hapm_mdat_first.mov", s);
  }
  // Each movie goes to the movie reader. The audio reader gets only those with a sound track, here
  // the last two of the four.
  for (const auto& [name, spec] : specs) {
    const MovBytes bytes = mov_build(spec);
    seed("mov_demuxer", name, bytes.data);
    if (!spec.sound.empty()) seed("audio_demuxer", name, bytes.data);
  }
}

void wav_seeds() {
  struct Case {
    const char* name;
    WavFmt fmt;
    bool rf64;
  };
  // Format tag 1 is integer PCM and 3 is float. Under the extensible tag 0xFFFE the last number of
  // the format makes that choice instead: 1 for s32_ext, 3 for f64_ext.
  const Case cases[] = {
      {"s16.wav", {1, 2, 48000, 16, 1}, false},  {"u8.wav", {1, 1, 8000, 8, 1}, false},
      {"s24.wav", {1, 3, 44100, 24, 1}, false},  {"s32_ext.wav", {0xFFFE, 2, 96000, 32, 1}, false},
      {"f32.wav", {3, 2, 48000, 32, 1}, false},  {"f64_ext.wav", {0xFFFE, 1, 48000, 64, 3}, false},
      {"s16_rf64.wav", {1, 2, 48000, 16, 1}, true}, {"f32_rf64.wav", {3, 4, 22050, 32, 1}, true},
  };
  // Each file holds 200 frames. For s24.wav that is 200 * 3 channels * 3 bytes = 1800 bytes, and
  // both readers get the same file.
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes =
        wav_build_simple(c.fmt, pattern(size_t(200) * c.fmt.channels * (c.fmt.bits / 8), c.fmt.bits), c.rf64);
    seed("wav_demuxer", c.name, bytes);
    seed("audio_demuxer", c.name, bytes);
  }
  // Chunks in another order, an odd chunk with its pad byte, and a ds64 after "fmt ".
  const std::vector<uint8_t> odd = wav_build({wav_chunk("LIST", {'I', 'N', 'F', 'O', 'x'}),
                                              wav_fmt_chunk(WavFmt{}), wav_chunk("junk", {1, 2, 3}),
                                              wav_data_chunk(pattern(400, 7))});
  seed("wav_demuxer", "odd_chunks.wav", odd);
  // In RF64 a 32-bit data size of 0xFFFFFFFF means that the real size is in ds64, here 400 bytes
  // for 100 samples. A reader that looks for ds64 only before "fmt " would miss it.
  const std::vector<uint8_t> rf64 = wav_build(
      {wav_fmt_chunk(WavFmt{}), wav_ds64_chunk(400, 100), wav_data_chunk(pattern(400, 9), 0xFFFFFFFFu)}, "RF64");
  seed("wav_demuxer", "rf64_ds64_late.wav", rf64);
}

void hap_seeds() {
  struct Tex {
    uint8_t format;
    uint32_t block_bytes;
  };
  // The low half of a HAP section type with the bytes of one 4x4 block. A 32x16 picture has 8 * 4
  // = 32 blocks, so 256 bytes at 8 a block and 512 at 16.
  const Tex texs[] = {{0xB, 8}, {0xE, 16}, {0xF, 16}, {0x1, 8}, {0xC, 16}};
  // Numbers the files across all textures, so five textures with four options each end at tex_19.
  // Its value at the start of a texture also varies the block contents.
  int n = 0;
  for (const Tex& t : texs) {
    const Bytes blocks = hap_test_blocks(32, 16, t.block_bytes, n);
    // The second value is the high half of the section type: 0xA stores the blocks as they are,
    // 0xB packs them with Snappy, and 0xC splits them into chunks described by decode
    // instructions.
    const std::vector<HapTextureOptions> options = {
        {t.format, 0xA, 1, {}, false, false},
        {t.format, 0xB, 1, {}, false, n % 2 == 0},
        {t.format, 0xC, 4, {}, false, false},
        {t.format, 0xC, 3, {0x0A, 0x0B}, true, false},
    };
    for (const HapTextureOptions& o : options) {
      seed("hap_decode", "tex_" + std::to_string(n++) + ".hap", hap_write_frame({hap_write_texture(blocks, o)}));
    }
  }
  // HAP Q Alpha: a multiple-images container of scaled YCoCg DXT5 and RGTC1.
  const Bytes color = hap_write_texture(hap_test_blocks(32, 16, 16, 1), {0xF, 0xC, 2, {}, false, false});
  const Bytes alpha = hap_write_texture(hap_test_blocks(32, 16, 8, 2), {0x1, 0xB, 1, {}, false, false});
  seed("hap_decode", "hapm.hap", hap_write_frame({color, alpha}));
  seed("hap_decode", "hapm_long.hap", hap_write_frame({color, alpha}, true));

  // Texture blocks for the block decoders: a type byte, a size byte, then the blocks.
  for (uint8_t type = 0; type < 7; ++type) {
    // The size byte climbs from 0x35 for type 0 to 0x95 for type 6: the low four bits stay at 5
    // and the high four go from 3 to 9.
    Bytes b = {type, uint8_t(0x35 + type * 16)};
    // Always 16 blocks of 16 bytes, whatever the type, so each file is 2 + 256 bytes long.
    const Bytes blocks = hap_test_blocks(16, 16, 16, type);
    b.insert(b.end(), blocks.begin(), blocks.end());
    seed("dxt_blocks", "type_" + std::to_string(type) + ".bin", b);
  }
  // Every BC7 mode: the mode is the position of the lowest set bit of byte 0.
  for (int mode = 0; mode < 8; ++mode) {
    Bytes b = {6, 0x01};
    Bytes block = hap_test_blocks(4, 4, 16, 20 + mode);
    // Setting bit 0 first makes sure the lowest set bit lands exactly at the mode after the shift.
    // For byte 0x42 and mode 3: 0x43 << 3 is 0x218, cut to 0x18, whose lowest set bit is bit 3.
    block[0] = uint8_t((block[0] | 1) << mode);
    b.insert(b.end(), block.begin(), block.end());
    seed("dxt_blocks", "bc7_mode_" + std::to_string(mode) + ".bin", b);
  }
}

// Movies, frames and sound files written by ffmpeg.
void ffmpeg_seeds() {
  // A missing tool is not an error: the program still succeeds, with a smaller corpus.
  if (!tool_available("ffmpeg") || !tool_available("ffprobe")) {
    std::printf("pelmo-fuzz-seeds: no ffmpeg, its seeds are left out\n");
    return;
  }
  TempDir tmp;
  for (const char* format : {"hap", "hap_alpha", "hap_q"}) {
    const std::string mov = tmp.file(std::string(format) + ".mov");
    // 0.12 s at 25 frames a second gives three video frames, which keeps the seed small.
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=32x16:r=25", "-f", "lavfi", "-i", "sine=f=440:r=8000", "-t", "0.12",
            "-ac", "2", "-c:v", "hap", "-format", format, "-chunks", "2", "-c:a", "pcm_s16le", "-timecode",
            "01:00:00:00", mov});
    seed("mov_demuxer", std::string("ffmpeg_") + format + ".mov", read_file(mov));
    seed("audio_demuxer", std::string("ffmpeg_") + format + ".mov", read_file(mov));
    // The movie also yields a bare frame for the frame decoder. Only the first is taken, and the
    // list can be empty, so it is checked before the index.
    const std::vector<Bytes> frames = hap_movie_frames(mov);
    if (!frames.empty()) seed("hap_decode", std::string("ffmpeg_") + format + ".hap", frames[0]);
  }
  const std::string faststart = tmp.file("faststart.mov");
  // The faststart flag makes ffmpeg move "moov" in front of the media data, so the reader meets
  // the index first.
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=16x16:r=30000/1001", "-f", "lavfi", "-i", "sine=r=8000", "-t", "0.1",
          "-c:v", "hap", "-c:a", "pcm_f32be", "-movflags", "+faststart", faststart});
  seed("mov_demuxer", "ffmpeg_faststart.mov", read_file(faststart));
  seed("audio_demuxer", "ffmpeg_faststart.mov", read_file(faststart));
  // Fragmented: the first fragment inside "moov", then an empty "moov" with fragments based
  // at the "moof" and where the previous track fragment's data ended.
  for (const char* movflags : {"frag_keyframe", "frag_keyframe+empty_moov+default_base_moof",
                               "frag_keyframe+empty_moov+omit_tfhd_offset"}) {
    // Every pass writes to this same path, so the bytes have to be read into the corpus before the
    // next pass.
    const std::string fragmented = tmp.file("fragmented.mov");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=16x16:r=25", "-f", "lavfi", "-i", "sine=r=8000", "-t", "0.12", "-c:v",
            "hap", "-c:a", "pcm_s16le", "-movflags", movflags, fragmented});
    const std::string name = std::string("ffmpeg_") + movflags + ".mov";
    seed("mov_demuxer", name, read_file(fragmented));
    seed("audio_demuxer", name, read_file(fragmented));
  }

  // Pictures in every PNG colour type and depth the reader turns into RGBA or RGBX.
  for (const char* pix_fmt : {"rgba", "rgb24", "rgb48be", "rgba64be", "gray", "gray16be", "ya8", "pal8", "monob"}) {
    const std::string png = tmp.file(std::string(pix_fmt) + ".png");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=12x10", "-frames:v", "1", "-pix_fmt", pix_fmt, png});
    seed("png_read", std::string("ffmpeg_") + pix_fmt + ".png", read_file(png));
  }

  struct Wav {
    const char* name;
    std::vector<std::string> args;
  };
  const Wav wavs[] = {
      {"ffmpeg_s16.wav", {"-c:a", "pcm_s16le"}},
      {"ffmpeg_s24_ext.wav", {"-c:a", "pcm_s24le", "-ac", "3"}},
      {"ffmpeg_f32_rf64.wav", {"-c:a", "pcm_f32le", "-rf64", "always"}},
  };
  for (const Wav& w : wavs) {
    const std::string path = tmp.file(w.name);
    // ffmpeg applies options to the file named after them, so the codec options are added behind
    // the input and the output path must come last.
    std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=f=1000:r=8000", "-t", "0.05"};
    args.insert(args.end(), w.args.begin(), w.args.end());
    args.push_back(path);
    ffmpeg(args);
    seed("wav_demuxer", w.name, read_file(path));
    seed("audio_demuxer", w.name, read_file(path));
  }
}

// Stands in for a real window when settings are saved: it reports a given rectangle and is visible
// and not full screen.
class FixedWindow : public SettingsWindow {
 public:
  explicit FixedWindow(PanelRect r) : r_(r) {}
  PanelRect frame() const override { return r_; }
  bool is_full_screen() const override { return false; }
  bool is_visible() const override { return true; }

 private:
  PanelRect r_;
};

void prefs_seeds() {
  const GlobalSettings defaults;
  const std::string a = defaults.get_xml_str_content();
  // Built from the string's range, so the file has no terminating zero byte.
  seed("prefs_file", "defaults.xml", std::vector<uint8_t>(a.begin(), a.end()));

  GlobalSettings s;
  // Fractional and negative coordinates put number forms into the file that whole positive ones
  // would not.
  const FixedWindow main_win({100.5, 200.25, 1280, 720});
  const FixedWindow meters({-30, 10, 300, 600});
  s.set_main_win_params(&main_win);
  s.set_panel_audio_meter_params(&meters);
  s.setUi_custom_bg_color(pelmo::SrgbColor::from_bytes(1, 2, 3));
  s.setView_bg_mode(3);
  // The ampersand, quotes and angle brackets have a meaning in XML, so this path exercises
  // escaping when written and unescaping when read.
  s.setSnapshot_custom_folder_path(std::string("/home/user/Snap & \"shots\" <1>"));
  s.setWarn_bitrate_limit(123456.789);
  s.set_ui_bool_state(true, "ui_video_area_visible");
  s.set_ui_bool_state(false, "some_state");
  const std::string b = s.get_xml_str_content();
  seed("prefs_file", "changed.xml", std::vector<uint8_t>(b.begin(), b.end()));
}

void expression_seeds() {
  // Valid and broken texts side by side: "(1+2" is never closed. Others hang on precedence:
  // "2^3^2" is 512 grouped from the right and 64 from the left, and "-2^2" is -4 or 4.
  const char* texts[] = {"1920/2", "sqrt(2)*100", "2^3^2", "-2^2", "atan2(1,1)*4", "ncr(5,2)+npr(5,2)",
                         "fac 20", "sin 2^2", "(1+2", "5,10", "x*scaled(y, 2) - pi", "0x1A % 7"};
  int i = 0;
  for (const char* t : texts) {
    const std::string text(t);
    seed("expression", "text" + std::to_string(i++), std::vector<uint8_t>(text.begin(), text.end()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pelmo-fuzz-seeds OUTDIR\n");
    return 2;
  }
  g_out = argv[1];
  try {
    // Deletes the whole output directory, so seeds of an earlier run do not linger. OUTDIR must
    // not hold anything worth keeping.
    fs::remove_all(g_out);
    movie_seeds();
    wav_seeds();
    hap_seeds();
    prefs_seeds();
    expression_seeds();
    // Runs last because it depends on outside tools: if one throws, the other seeds are already on
    // disk, though the program still returns 1.
    ffmpeg_seeds();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelmo-fuzz-seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
