/*
 * Sets up a sound source from a movie track or a WAV file and keeps its channel routing, range and
 * position. The init functions fill a fresh record through create, which turns a failure of that
 * setup into error text, so the caller has to look at error(). A WAV source opens its reader while
 * it is made, whereas a movie PCM source cannot be read until set_mov_demuxer accepts one. Range
 * and position setters work under mutex_state_ and raise a change counter, by which a running read
 * learns that the position it reached is stale.
 */
#include "playback/audio/audio_src_track.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <vector>

#include "media/audio/audio_alloc.h"
#include "playback/audio/audio_src_log.h"

namespace {

constexpr uint32_t kFourccMp4a = 0x6D703461;  // "mp4a"

// Output bits of a layout's channels.
uint64_t layout_bits(AudioLayout layout) {
  const uint32_t n = audio_layout_nb_channels(layout);
  // Shifting a 64-bit value by 64 is undefined, so from 64 channels on the full mask is given
  // directly. Six channels give (1 << 6) - 1 = 0x3F.
  return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// Mask of a mono WAV file from the end of its name (lower-cased, without extension).
uint64_t mono_mask_from_name(const std::string& path) {
  std::string name = std::filesystem::path(path).stem().string();
  // tolower is only defined for unsigned char values and EOF, so a negative char from a non-ASCII
  // name has to be converted first.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&name](const char* suffix) { return name.ends_with(suffix); };
  // The underscore belongs to each suffix, so the order of these tests does not matter: "mix_lrs"
  // matches neither "_rs" nor "_ls".
  if (ends("_l")) return 0x1;
  if (ends("_r")) return 0x2;
  if (ends("_c")) return 0x4;
  if (ends("_lfe")) return 0x8;
  if (ends("_ls") || ends("_lss")) return 0x10;
  if (ends("_rs") || ends("_rss")) return 0x20;
  if (ends("_lrs")) return 0x40;
  if (ends("_rrs")) return 0x80;
  // Without a known suffix the channel goes to outputs 0 and 1 together, the value
  // is_src_channels_mono looks for.
  return 0x3;
}

}  // namespace

AudioSrcTrack::AudioSrcTrack() = default;

AudioSrcTrack::~AudioSrcTrack() {
  if (!rec_) return;
  delete[] rec_->default_channel_masks;
  delete[] rec_->user_channel_masks;
  // wav_ is also set when the open failed; wav_demuxer_init ran before it, so the close gets an
  // initialised demuxer.
  if (wav_) wav_demuxer_close(*wav_);
  if (rec_->demuxer && rec_->demuxer_type == AUDIO_SRC_DEMUXER_NONE) audio_src_log("Unknown demuxer type");
  audio_buffer_free(rec_->reverse_buf);
  // The movie reader is only released here when this was its last user.
}

// Runs in create's handlers, where rec_ is still null if the record itself could not be allocated.
// is_alloc wins over e. The record starts with is_pcm at 1, so clearing it is what makes
// set_mov_demuxer and need_be_play_for_layout turn the source down.
void AudioSrcTrack::fail(const std::exception* e, bool is_alloc) {
  // A source that could not be made plays nothing: it counts with the unsupported ones.
  if (rec_) rec_->is_pcm = 0;
  if (is_alloc) {
    error_ = "Memory error";
  } else if (e) {
    audio_src_log("Error init : %s", e->what());
    error_ = std::string("Audio track error : ") + e->what();
  } else {
    error_ = "Unknown error";
  }
}

// Both tables are obtained before the record is touched: on failure channels stays 0 and the loops
// over the masks run zero times. A null mapping leaves the channels unassigned; otherwise it must
// hold `channels` entries.
void AudioSrcTrack::alloc_masks(uint32_t channels, const uint64_t* mapping) {
  auto* def = new (std::nothrow) uint64_t[channels];
  auto* user = new (std::nothrow) uint64_t[channels];
  if (!def || !user) {
    delete[] def;
    delete[] user;
    throw std::runtime_error("Mapping Memory Error");
  }
  for (uint32_t c = 0; c < channels; ++c) def[c] = user[c] = mapping ? mapping[c] : 0;
  rec_->default_channel_masks = def;
  rec_->user_channel_masks = user;
  rec_->channels = channels;
}

// The bad_alloc handler has to stand before the std::exception one, its base class, or running out
// of memory would be reported as an ordinary track error. The track exists before the try, so what
// fill had already stored stays in it for the destructor to release.
template <typename Fill>
std::shared_ptr<AudioSrcTrack> AudioSrcTrack::create(const std::string& path, Fill&& fill) {
  auto t = std::make_shared<AudioSrcTrack>();
  t->src_filepath_ = path;
  try {
    t->rec_ = std::make_unique<PlayerAudioSrcTrack>();
    fill(t.get());
  } catch (const std::bad_alloc&) {
    t->fail(nullptr, true);
  } catch (const std::exception& e) {
    t->fail(&e, false);
  } catch (...) {
    t->fail(nullptr, false);
  }
  return t;
}

std::shared_ptr<AudioSrcTrack> AudioSrcTrack::init_mov_pcm(const std::string& path, uint32_t track_index,
                                                           uint32_t channels, uint32_t frequency,
                                                           AudioPcmDescriptor descriptor, const uint64_t* mapping,
                                                           uint64_t nb_samples) {
  return create(path, [&](AudioSrcTrack* t) {
    PlayerAudioSrcTrack& r = *t->rec_;
    // Checked before the descriptor is used to look up the sample size.
    if (descriptor > AUDIO_PCM_LAST) throw std::runtime_error("Unknown audio descriptor");
    if (channels == 0) throw std::runtime_error("Invalid channel count for track (0)");
    if (frequency == 0) throw std::runtime_error("Invalid frequency for track (0)");
    r.frequence = frequency;
    t->alloc_masks(channels, mapping);
    r.is_shown_for_mapping = 1;
    r.track_origin = AUDIO_SRC_ORIGIN_MOV;
    r.mov_track_index = track_index;
    r.descriptor = descriptor;
    r.is_pcm = 1;
    // The type is set while the reader pointer is still null: is_use_for_render already accepts
    // the track, but reads refuse it until set_mov_demuxer has run.
    r.demuxer_type = AUDIO_SRC_DEMUXER_MOV;
    r.nb_bytes_by_sample = audio_pcm_descriptor_bytes_per_sample(descriptor);
    r.nb_samples = nb_samples;
  });
}

std::shared_ptr<AudioSrcTrack> AudioSrcTrack::init_mov_not_pcm(const std::string& path, uint32_t track_index,
                                                               uint32_t channels, uint32_t frequency,
                                                               uint32_t codec_dataformat, const uint64_t* mapping) {
  return create(path, [&](AudioSrcTrack* t) {
    PlayerAudioSrcTrack& r = *t->rec_;
    // The code is named in the track's line even when the track is refused below.
    r.codec_dataformat = codec_dataformat;
    if (channels == 0) throw std::runtime_error("Invalid channel count for track (0)");
    if (frequency == 0) throw std::runtime_error("Invalid frequency for track (0)");
    r.frequence = frequency;
    t->alloc_masks(channels, mapping);
    r.is_shown_for_mapping = 1;
    r.track_origin = AUDIO_SRC_ORIGIN_MOV;
    r.mov_track_index = track_index;
    // demuxer_type keeps its default, AUDIO_SRC_DEMUXER_NONE, which keeps the track out of
    // rendering while it can still be listed with its codec.
    r.is_pcm = 0;
  });
}

std::shared_ptr<AudioSrcTrack> AudioSrcTrack::init_with_wav_filepath(const std::string& path) {
  return create(path, [&](AudioSrcTrack* t) {
    PlayerAudioSrcTrack& r = *t->rec_;
    r.track_origin = AUDIO_SRC_ORIGIN_WAV;
    r.is_shown_for_mapping = 1;
    t->wav_.reset(new (std::nothrow) WavDemuxer);
    if (!t->wav_) throw std::runtime_error("Wav demuxer Memory Error");
    wav_demuxer_init(*t->wav_);
    // A reference, so the checks below see the values the open fills in.
    const WavDemuxer& w = *t->wav_;
    wav_demuxer_open(*t->wav_, path.c_str());
    if (w.channels == 0) throw std::runtime_error("Invalid channel count for track (0)");
    r.frequence = w.frequence;
    r.nb_samples = w.nb_samples;
    const AudioPcmDescriptor desc = wav_demuxer_get_descriptor(w);
    if (desc == AUDIO_PCM_UNSUPPORTED) {
      // Both branches refuse the file; is_float only chooses the message.
      if (w.is_float) {
        audio_src_log("Unsupported wav quantification float %d bits", w.bits_per_sample);
        throw std::runtime_error("Unsupported Wav float format");
      }
      audio_src_log("Unsupported wav quantification int %d bits", w.bits_per_sample);
      throw std::runtime_error("Unsupported Wav integer format");
    }
    r.descriptor = desc;
    r.nb_bytes_by_sample = audio_pcm_descriptor_bytes_per_sample(desc);
    // Default mapping: channel c to output c; a mono file by the end of its name.
    std::vector<uint64_t> masks(w.channels);
    if (w.channels == 1) {
      masks[0] = mono_mask_from_name(path);
    } else {
      // Three channels get 0x1, 0x2 and 0x4. From channel 64 on there is no bit left and the shift
      // would be undefined, so the mask is 0.
      for (uint32_t c = 0; c < w.channels; ++c) masks[c] = c < 64 ? uint64_t{1} << c : 0;
    }
    t->alloc_masks(w.channels, masks.data());
    // Set last, so a WAV that failed in any step above keeps a null reader and reads refuse it.
    // The pointer does not own: wav_ does.
    r.demuxer = t->wav_.get();
    r.demuxer_type = AUDIO_SRC_DEMUXER_WAV;
  });
}

// A refusal leaves the track as it was, including a reader accepted earlier.
bool AudioSrcTrack::set_mov_demuxer(std::shared_ptr<Mov_Demuxer> demuxer) {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (!rec_ || error_ || rec_->track_origin != AUDIO_SRC_ORIGIN_MOV || !rec_->is_pcm || !demuxer ||
      !demuxer->mutex_read) {
    audio_src_log("Invalid movie reader for track");
    return false;
  }
  const PlayerAudioSrcTrack& r = *rec_;
  // The reads trust the track's sample size and count: they must be the reader's.
  bool ok = r.mov_track_index < demuxer->nb_audio_tracks && demuxer->audio_tracks;
  if (ok) {
    const MovAudioTrackData& m = demuxer->audio_tracks[r.mov_track_index];
    // With 2 channels of 3 bytes, the reader's frame must be 6 bytes; the product is widened to 64
    // bits so that it cannot wrap. The track may claim fewer samples than the reader has, never
    // more, or reads would run past its data.
    ok = m.is_demuxable && m.channels == r.channels &&
         m.bytes_per_frame == uint64_t{r.channels} * r.nb_bytes_by_sample && r.nb_samples <= m.nb_samples;
  }
  if (!ok) {
    audio_src_log("Invalid movie reader for track");
    return false;
  }
  // The member takes the shared reference first, then the record gets its raw pointer from the
  // member, since the parameter is empty after the move.
  mov_demuxer_ = std::move(demuxer);
  rec_->demuxer = mov_demuxer_.get();
  rec_->demuxer_type = AUDIO_SRC_DEMUXER_MOV;
  return true;
}

// --- Mapping ---

uint64_t AudioSrcTrack::get_enabled_user_channel_mask(uint32_t channel) const {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (!rec_ || channel >= rec_->channels) {
    audio_src_log("Invalid channel : %d", static_cast<int>(channel));
    return 0;
  }
  return rec_->user_channel_masks[channel];
}

uint64_t AudioSrcTrack::get_default_channel_mask(uint32_t channel) const {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (!rec_ || channel >= rec_->channels) {
    audio_src_log("Invalid channel : %d", static_cast<int>(channel));
    return 0;
  }
  return rec_->default_channel_masks[channel];
}

void AudioSrcTrack::set_user_audio_mapping(uint64_t mask, uint32_t channel) {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (!rec_ || channel >= rec_->channels) {
    audio_src_log("Invalid channel : %d", static_cast<int>(channel));
    return;
  }
  // Stored as given, even with bits beyond the layout: the layout functions cut those off when
  // they use the mask. The default mask stays unchanged.
  rec_->user_channel_masks[channel] = mask;
}

// Locks the non-recursive state mutex itself, so a caller must not already hold it.
uint64_t AudioSrcTrack::get_enabled_user_channels() const {
  std::lock_guard<std::mutex> lock(mutex_state_);
  uint64_t m = 0;
  for (uint32_t c = 0; rec_ && c < rec_->channels; ++c) m |= rec_->user_channel_masks[c];
  return m;
}

bool AudioSrcTrack::have_src_channel_assign() const { return get_enabled_user_channels() != 0; }

// Judges the default masks, so a user's remapping does not change the answer. A mono WAV named
// with "_l" has 0x1 and gives false; a source without channels gives true.
bool AudioSrcTrack::is_src_channels_mono() const {
  std::lock_guard<std::mutex> lock(mutex_state_);
  for (uint32_t c = 0; rec_ && c < rec_->channels; ++c) {
    if (rec_->default_channel_masks[c] != 0x3) return false;
  }
  return true;
}

uint64_t AudioSrcTrack::get_out_mute_mask_for_layout(AudioLayout layout) const {
  if (layout > AUDIO_LAYOUT_7_1) {
    audio_src_log("ERR : Unknown audio channel layout : %u", layout);
    return ~uint64_t{0};
  }
  const uint64_t bits = layout_bits(layout);
  std::lock_guard<std::mutex> lock(mutex_state_);
  // Starts with every output mute and clears the ones a channel feeds. In a two-channel layout,
  // user masks 0x1 and 0x4 clear bit 0 only, as 0x4 lies outside the layout. Bits above the layout
  // stay set.
  uint64_t m = ~uint64_t{0};
  for (uint32_t c = 0; rec_ && c < rec_->channels; ++c) m &= ~(rec_->user_channel_masks[c] & bits);
  return m;
}

bool AudioSrcTrack::need_be_play_for_layout(AudioLayout layout) const {
  // These helpers and get_enabled_user_channels each lock for themselves, so no lock is taken
  // here.
  if (is_embeded_hidden() || !is_pcm()) return false;
  if (layout > AUDIO_LAYOUT_7_1) {
    audio_src_log("ERR : Unknown audio channel layout : %u", layout);
    return false;
  }
  return (get_enabled_user_channels() & layout_bits(layout)) != 0;
}

void AudioSrcTrack::mute_track() {
  std::lock_guard<std::mutex> lock(mutex_state_);
  for (uint32_t c = 0; rec_ && c < rec_->channels; ++c) rec_->user_channel_masks[c] = 0;
}

// Moves a plain left/right pair to outputs 2 and 3. The default masks must be exactly 0x1 and 0x2,
// so a second call changes nothing. User masks are overwritten too, dropping any mapping set
// before.
void AudioSrcTrack::set_stereo_to_second_stereo() {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (!rec_ || rec_->channels != 2 || rec_->default_channel_masks[0] != 0x1 || rec_->default_channel_masks[1] != 0x2)
    return;
  rec_->default_channel_masks[0] = rec_->user_channel_masks[0] = 0x4;
  rec_->default_channel_masks[1] = rec_->user_channel_masks[1] = 0x8;
}

void AudioSrcTrack::hide_track_for_mapping() {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (rec_) rec_->is_shown_for_mapping = 0;
}

void AudioSrcTrack::show_track_for_mapping() {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (rec_) rec_->is_shown_for_mapping = 1;
}

bool AudioSrcTrack::is_embedded_track() const { return rec_ && rec_->track_origin == AUDIO_SRC_ORIGIN_MOV; }
bool AudioSrcTrack::is_external_wav_track() const { return rec_ && rec_->track_origin == AUDIO_SRC_ORIGIN_WAV; }

// The reader is given once, before any read; no lock, so the reads may ask too.
bool AudioSrcTrack::file_changed_on_disk() const {
  if (!rec_ || !rec_->demuxer) return false;
  // The reader is a void pointer and demuxer_type alone decides the cast, so the two fields must
  // change together.
  if (rec_->demuxer_type == AUDIO_SRC_DEMUXER_WAV)
    return wav_demuxer_file_changed(*static_cast<const WavDemuxer*>(rec_->demuxer));
  if (rec_->demuxer_type == AUDIO_SRC_DEMUXER_MOV)
    return mov_demuxer_file_changed(static_cast<const Mov_Demuxer*>(rec_->demuxer));
  return false;
}

bool AudioSrcTrack::is_embeded_hidden() const {
  std::lock_guard<std::mutex> lock(mutex_state_);
  return rec_ && rec_->track_origin == AUDIO_SRC_ORIGIN_MOV && !rec_->is_shown_for_mapping;
}

bool AudioSrcTrack::is_pcm() const { return rec_ && rec_->is_pcm; }

// Unlike is_embeded_hidden, this also leaves out a WAV track whose shown flag is cleared.
bool AudioSrcTrack::is_use_for_render() const {
  std::lock_guard<std::mutex> lock(mutex_state_);
  return rec_ && (rec_->demuxer_type == AUDIO_SRC_DEMUXER_WAV || rec_->demuxer_type == AUDIO_SRC_DEMUXER_MOV) &&
         rec_->is_shown_for_mapping;
}

// --- Range and position ---

namespace {

// Seconds x rate, rounded half away from zero; negative and NaN give 0, and the result
// stays below 2^62 so that start + length never wraps.
uint64_t time_to_samples(double s, uint32_t rate) {
  const double x = std::round(s * static_cast<double>(rate));
  // Written as a negation because every ordered comparison with NaN is false: `x <= 0.0` would let
  // NaN reach the cast.
  if (!(x > 0.0)) return 0;
  constexpr double kMax = 4611686018427387904.0;  // 2^62
  // The cap is tested before the cast, as converting a double too large for uint64_t is undefined.
  return x >= kMax ? uint64_t{1} << 62 : static_cast<uint64_t>(x);
}

}  // namespace

void AudioSrcTrack::set_start_range(double start_s, double end_s) {
  std::lock_guard<std::mutex> lock(mutex_state_);
  // A source that could not be made has no rate, hence no range to play.
  if (!rec_ || rec_->frequence == 0) return;
  PlayerAudioSrcTrack& r = *rec_;
  const uint64_t in = time_to_samples(start_s, r.frequence);
  const uint64_t out = time_to_samples(end_s, r.frequence);
  if (out <= in) {
    audio_src_log("ERROR : Invalid in point samples : %lld and out_point : %lld", static_cast<long long>(in),
                  static_cast<long long>(out));
    // A length of 0 makes the reads take their non-looping path even when a loop is asked for.
    r.range_nb_samples = 0;
    ++range_or_position_changes_;
    return;
  }
  // At 48000 Hz, 1.0 s to 2.5 s gives in 48000, out 120000 and length 72000. If the track has
  // 100000 samples, data is read up to 100000 and the last 20000 play as silence.
  r.range_start_sample = in;
  r.range_nb_samples = out - in;
  r.range_exact_start = start_s * static_cast<double>(r.frequence);
  // Kept unrounded for the loop: 0 to 0.125 s at 44100 Hz is 5512.5 samples, so the passes
  // alternate between 5513 and 5512 instead of each being 5513.
  r.range_exact_samples = (end_s - start_s) * static_cast<double>(r.frequence);
  r.loop_pass = 0;
  // Data is read up to the out sample (exclusive) or the end of the track; a track that
  // ends before `in` gives silence for the whole range.
  r.range_read_end = std::min(out, r.nb_samples);
  // A read still running took its copy of the record earlier; the new count makes store_read_end
  // drop its result instead of overwriting this change. The read position itself is not moved
  // here.
  ++range_or_position_changes_;
}

void AudioSrcTrack::set_next_sample_to_read_from_time(double s) {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (!rec_) return;
  rec_->next_sample_to_read = time_to_samples(s, rec_->frequence);
  // Passes are counted from the position, so a looping read starts again with the first pass's
  // length.
  rec_->loop_pass = 0;
  ++range_or_position_changes_;
}

uint64_t AudioSrcTrack::next_sample_to_read() const {
  std::lock_guard<std::mutex> lock(mutex_state_);
  return rec_ ? rec_->next_sample_to_read : 0;
}

// --- Other ---

void AudioSrcTrack::get_audio_track_descriptor(AudioTrackDescriptor* desc) const {
  if (!desc) return;
  // On this path *desc is left untouched, so the caller cannot take it as filled in.
  if (!is_pcm() || !rec_) {
    audio_src_log("Can't get track descriptor for non pcm data");
    return;
  }
  audio_track_descriptor_set(*desc, rec_->descriptor, rec_->channels, rec_->frequence, 0);
}

std::string AudioSrcTrack::get_description_for_ui() const {
  const uint32_t ch = channels();
  std::string text = ch == 1 ? "Mono" : ch == 2 ? "Stereo" : std::to_string(static_cast<int>(ch)) + " channels";
  text += ", ";
  if (!rec_ || rec_->is_pcm) {
    text += audio_pcm_descriptor_name(rec_ ? rec_->descriptor : AUDIO_PCM_UNSUPPORTED);
  } else if (rec_->codec_dataformat == kFourccMp4a) {
    text += "AAC (Unsupported)";
  } else {
    // Goes from the high byte down, so 0x616C6163 reads "alac"; a byte that is not printable shows
    // as '?'.
    for (int shift = 24; shift >= 0; shift -= 8) {
      const unsigned char c = static_cast<unsigned char>(rec_->codec_dataformat >> shift);
      text += std::isprint(c) ? static_cast<char>(c) : '?';
    }
    text += " (Unsupported)";
  }
  text += ", " + std::to_string(static_cast<int>(rec_ ? rec_->frequence : 0)) + " Hz";
  return text;
}

// Names the reader type, not its presence: a movie PCM track says "Mov" even before it has been
// given a reader.
std::string AudioSrcTrack::description() const {
  const uint32_t type = rec_ ? rec_->demuxer_type : AUDIO_SRC_DEMUXER_NONE;
  return std::string("AudioSrcTrack : Demuxer Type : ") + (type == AUDIO_SRC_DEMUXER_WAV   ? "Wav"
                                                           : type == AUDIO_SRC_DEMUXER_MOV ? "Mov"
                                                                                           : "Unsupported");
}
