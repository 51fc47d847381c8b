/*
 * Reads the sound of an optional mov file and a list of wav files as one stream of float blocks in
 * the user's layout, cut to the in and out points of the video. Parameters are filled first, with
 * the layout set before tracks are added and each wav file followed by its own tracks.
 * player_audio_reader_init turns them into sources, each with a demuxer, its frames and one
 * converter per frame, and into a single mapping filter fed by all of them. Each
 * player_audio_reader_process call then moves one block through demuxers, converters and mapping,
 * and counts its samples against the total fixed at init.
 */
#include "processing/audio/player_audio_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "media/audio_demuxer/audio_demuxer_mov_pcm.h"
#include "media/audio_demuxer/audio_demuxer_wav.h"
#include "processing/audio/audio_filter_convert.h"
#include "processing/audio/audio_filter_mapping.h"
#include "media/console/engine_console.h"
#include "platform/base/parallel_for.h"

namespace {

// Layout channel count, or 0 after the message for an unknown layout.
uint32_t layout_channels(AudioLayout layout) {
  const uint32_t n = audio_layout_nb_channels(layout);
  if (n == 0) engine_printf("ERR : Unknown audio channel layout : %u\n", layout);
  return n;
}

// True when at least one bit of the mask falls on a channel of the layout. For 2 channels `below`
// is 3, so mask 4 fails and mask 5 passes with its upper bit still set. The case of 64 channels is
// apart because shifting a 64-bit value by 64 is undefined.
bool mask_in_layout(uint64_t mask, uint32_t channels) {
  const uint64_t below = channels >= 64 ? ~uint64_t{0} : (uint64_t{1} << channels) - 1;
  return (mask & below) != 0;
}

// The table never grows: its capacity is the one given to player_audio_reader_params_init, and one
// record too many throws.
void append_info(PlayerAudioReaderParams& params, const PlayerAudioReaderTrackChannelInfo& info) {
  if (!params.track_channel_infos ||
      params.nb_track_channel_infos >= params.nb_track_channel_infos_alloc)
    throw std::runtime_error("Not enough space for audio track info mov");
  params.track_channel_infos[params.nb_track_channel_infos++] = info;
}

// Does not check the capacity, so callers compare nb_sources with nb_sources_alloc first. The slot
// is counted before its demuxer exists, so player_audio_reader_free also visits a source whose
// construction threw halfway.
PlayerAudioReaderSource& next_source(PlayerAudioReader& reader) {
  PlayerAudioReaderSource& s = reader.sources[reader.nb_sources++];
  s = PlayerAudioReaderSource{};
  audio_pcm_frame_array_init(s.frames);
  return s;
}

// Never returns: callers rely on the throw to stop before an unusable range is converted to a
// sample count.
void invalid_duration(const PlayerAudioReader& r) {
  engine_printf(
      "ERROR : Invalid audio duration : In Point : %d ; Out Point : %d : In Sec : %.2f, OutSec : "
      "%.2f ; Duration Out : %.2f\n",
      r.in_point, r.out_point, r.in_sec, r.out_sec, r.out_sec - r.in_sec);
  throw std::runtime_error("Invalid audio duration");
}

}  // namespace

// The copy belongs to the caller, who releases it with delete[]. Null comes back both for a null
// text and for a failed allocation, so callers here reject a null path beforehand and read a null
// result as out of memory.
char* str_clone(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[n];
  if (!copy) {
    engine_printf("Fail to alloc str clone : (%zu)\n", n);
    return nullptr;
  }
  std::memcpy(copy, text, n);
  return copy;
}

// Overwrites the record without releasing what it held, so a used one goes through
// player_audio_reader_params_free first. A capacity of 0 still allocates one element, but the
// stored capacity stays 0 and the first add throws.
void player_audio_reader_params_init(PlayerAudioReaderParams& params, uint32_t nb_wav_files_alloc,
                                     uint32_t nb_track_channel_infos_alloc) {
  params = PlayerAudioReaderParams{};
  params.in_point = -1;
  params.out_point = -1;
  params.out_frequence = 48000;
  params.wav_filepaths = new char*[nb_wav_files_alloc ? nb_wav_files_alloc : 1]();
  params.nb_wav_files_alloc = nb_wav_files_alloc;
  try {
    params.track_channel_infos =
        new PlayerAudioReaderTrackChannelInfo[nb_track_channel_infos_alloc
                                                  ? nb_track_channel_infos_alloc
                                                  : 1]();
  } catch (...) {
    // The second allocation failed: the first table is released here, since the caller gets an
    // exception and no complete record.
    delete[] params.wav_filepaths;
    params.wav_filepaths = nullptr;
    throw;
  }
  params.nb_track_channel_infos_alloc = nb_track_channel_infos_alloc;
}

void player_audio_reader_params_free(PlayerAudioReaderParams& params) {
  delete[] params.mov_filepath;
  params.mov_filepath = nullptr;
  // The strings go before the table that points to them, and before nb_wav_files is cleared, as it
  // bounds the loop.
  if (params.wav_filepaths)
    for (uint32_t i = 0; i < params.nb_wav_files; ++i) delete[] params.wav_filepaths[i];
  delete[] params.wav_filepaths;
  params.wav_filepaths = nullptr;
  params.nb_wav_files = params.nb_wav_files_alloc = 0;
  delete[] params.track_channel_infos;
  params.track_channel_infos = nullptr;
  params.nb_track_channel_infos = params.nb_track_channel_infos_alloc = 0;
}

void player_audio_reader_params_set_mov_file(PlayerAudioReaderParams& params, const char* path) {
  if (params.mov_filepath) throw std::runtime_error("input mov file already set");
  if (!path) throw std::runtime_error("invalid mov file path");
  params.mov_filepath = str_clone(path);
  if (!params.mov_filepath) throw std::bad_alloc();
}

// Maps one channel of a mov track to the output channels set in mask. The mask is checked against
// params.layout as it is now, so the layout must be set before. A mask that reaches no channel of
// the layout is dropped without an error.
void player_audio_reader_params_add_mov_track(PlayerAudioReaderParams& params, uint32_t track,
                                              uint32_t channel, uint64_t mask) {
  if (mask == 0) return;
  const uint32_t n = layout_channels(params.layout);
  if (n == 0 || !mask_in_layout(mask, n)) return;
  // Source index 0 stands for the mov file; wav files count from 1.
  append_info(params, {0, track, channel, mask});
}

void player_audio_reader_params_add_wav_file(PlayerAudioReaderParams& params, const char* path) {
  if (!params.wav_filepaths || params.nb_wav_files >= params.nb_wav_files_alloc)
    throw std::runtime_error("Not enough space for wav file");
  if (!path) throw std::runtime_error("invalid mov file path");
  // Cloned only after the capacity check, so a full table leaves no copy behind. Once stored, the
  // copy is released by player_audio_reader_params_free.
  char* copy = str_clone(path);
  if (!copy) throw std::bad_alloc();
  params.wav_filepaths[params.nb_wav_files++] = copy;
}

// Applies to the wav file added last, so the order of calls decides which file a channel belongs
// to.
void player_audio_reader_params_add_wav_track(PlayerAudioReaderParams& params, uint32_t channel,
                                              uint64_t mask) {
  if (params.nb_wav_files == 0) throw std::runtime_error("No wav file assigned");
  // A zero mask skips the layout lookup, which would print its own message for an unknown layout.
  const uint32_t n = mask == 0 ? 0 : layout_channels(params.layout);
  if (mask == 0 || n == 0 || !mask_in_layout(mask, n)) {
    engine_printf("Wav track ignore by mapping : Channel : %u\n", channel);
    return;
  }
  // The count after the add serves as the 1-based source index: with two files added it is 2,
  // which is wav_filepaths[1]. The track index is 0 because a wav source is opened with a single
  // frame.
  append_info(params, {params.nb_wav_files, 0, channel, mask});
}

namespace {

// Reads and converts the next block of every frame of a source. Its converters give the
// block before, so a resampled block has the next one's input to complete it and comes out
// whole at its own time.
void read_source(PlayerAudioReaderSource& s) {
  for (uint32_t k = 0; k < s.nb_frames; ++k) {
    audio_demuxer_read(s.demuxer, *s.frames.frames[k], k);
    AudioFilter* conv = s.converters.filters[k];
    conv->inputs[0] = s.frames.frames[k];
    conv->process(conv);
  }
}

}  // namespace

// Brings every frame of the source to planar 32-bit float at the reader's rate, whatever its own
// format, so the mapping filter gets inputs of one kind. The frames must exist already, because
// each converter is set up from the format recorded in its frame.
void player_audio_reader_add_track_converters(PlayerAudioReaderSource& source,
                                              const PlayerAudioReader& reader) {
  if (source.nb_frames == 0) throw std::runtime_error("No tracks");
  audio_filter_pool_init(source.converters, source.nb_frames);
  for (uint32_t k = 0; k < source.nb_frames; ++k) {
    const AudioPcmFrame& f = *source.frames.frames[k];
    AudioFilterConvertParams p{};
    p.nb_sec = reader.nb_sec_chunk;
    p.channels = f.channels;
    p.in_descriptor = f.descriptor;
    p.in_is_planar = f.is_planar;
    p.in_frequence = f.frequence;
    p.out_descriptor = AUDIO_PCM_F32_LE;
    p.out_is_planar = 1;
    p.out_frequence = reader.out_frequence;
    p.one_block_late = 1;  // the reader reads one block ahead (see read_source)
    AudioFilter* filter = audio_filter_convert_create(p);
    try {
      audio_filter_pool_add(source.converters, filter);
    } catch (...) {
      // The pool did not take the filter, so nothing else would release it.
      audio_filter_free(filter);
      throw;
    }
  }
}

void player_audio_reader_init(PlayerAudioReader& reader, const PlayerAudioReaderParams& params,
                              uint32_t nb_sec) {
  // Empty first, so a failure at any step below leaves a reader the owner can release.
  reader = PlayerAudioReader{};
  if (nb_sec == 0) throw std::runtime_error("Invalid nb sec output");
  if (params.duration_f == 0)
    throw std::runtime_error("Invalid video duration for audio reader (zero)");

  reader.out_frequence = params.out_frequence;
  reader.nb_sec_chunk = nb_sec;
  reader.layout = params.layout;
  reader.duration_f = params.duration_f;
  reader.fps = params.fps;
  reader.in_point = params.in_point;
  reader.out_point = params.out_point;

  // Done in double, so a zero denominator gives infinity or NaN instead of an integer division
  // fault; the negated test below also rejects NaN.
  const double rate = double(params.fps.num) / double(params.fps.den);
  // A rate with a zero term gives no usable range.
  if (!(rate > 0) || !std::isfinite(rate)) invalid_duration(reader);
  // Worked example: 250 frames at 25 per second end at 10 s. In point 50 starts at 2 s, and out
  // point 99 ends at (99 + 1) / 25 = 4 s because the out frame itself is played. At 48000 Hz that
  // makes 2 x 48000 = 96000 samples.
  reader.out_sec = params.duration_f / rate;
  reader.in_sec = params.in_point > 0 ? params.in_point / rate : 0.0;
  if (params.out_point > 0) {
    const double o = (double(params.out_point) + 1.0) / rate;
    if (reader.out_sec > o)
      reader.out_sec = o;
    else
      engine_printf("Out of range out point sec\n");
  }
  const double total = (reader.out_sec - reader.in_sec) * params.out_frequence;
  // Written as negations so that NaN fails too. The upper bound lies just under 2^64, which keeps
  // the cast to uint64_t defined.
  if (!(reader.out_sec - reader.in_sec > 0) || !(total < 1.8e19)) invalid_duration(reader);
  reader.nb_samples_total = static_cast<uint64_t>(std::round(total));
  reader.nb_samples_done = 0;

  if (params.nb_track_channel_infos == 0 || !params.track_channel_infos)
    throw std::runtime_error("No audio track info\n");
  reader.track_channel_infos = new PlayerAudioReaderTrackChannelInfo[params.nb_track_channel_infos];
  std::memcpy(reader.track_channel_infos, params.track_channel_infos,
              sizeof(PlayerAudioReaderTrackChannelInfo) * params.nb_track_channel_infos);
  reader.nb_track_channel_infos = params.nb_track_channel_infos;

  // One slot per source index up to the highest one mapped: records for sources 0 and 2 give 3
  // slots. Slots are filled in opening order and not by index, so with only wav file 2 mapped it
  // sits in slot 0, and src_index tells which file it is.
  uint32_t highest_src = 0;
  for (uint32_t i = 0; i < reader.nb_track_channel_infos; ++i)
    if (reader.track_channel_infos[i].src_index > highest_src)
      highest_src = reader.track_channel_infos[i].src_index;
  reader.sources = new PlayerAudioReaderSource[uint64_t{highest_src} + 1]();
  reader.nb_sources_alloc = highest_src + 1;

  if (params.mov_filepath) {
    if (reader.nb_sources >= reader.nb_sources_alloc) {
      engine_printf("ERROR : Too much audio track channel audio reader : %d (max alloc : %d)\n",
             int(reader.nb_sources), int(reader.nb_sources_alloc));
      throw std::runtime_error("Too much audio file reader");
    }
    // The highest mapped track bounds how many frames are requested from the demuxer; without a
    // mapped track the mov file is not opened.
    bool any = false;
    uint32_t highest_track = 0;
    for (uint32_t i = 0; i < reader.nb_track_channel_infos; ++i) {
      const PlayerAudioReaderTrackChannelInfo& info = reader.track_channel_infos[i];
      if (info.src_index != 0) continue;
      if (!any || info.track_index > highest_track) highest_track = info.track_index;
      any = true;
    }
    if (!any) {
      engine_printf("INFO : No audio track to read in mov\n");
    } else {
      PlayerAudioReaderSource& s = next_source(reader);
      s.src_index = 0;
      AudioDemuxerMovPcmParams mp{};
      mp.filepath = params.mov_filepath;
      mp.use_file_fps = 0;
      mp.fps = reader.fps;
      mp.in_frame = params.in_point >= 0 ? uint32_t(params.in_point) : 0;
      mp.out_frame = params.out_point >= 0 ? params.out_point : -1;
      s.demuxer = audio_demuxer_mov_pcm_create(mp, reader.nb_sec_chunk);
      // Track indexes start at 0, so the count is one more: highest track 3 asks for 4. The
      // largest value is kept as it is, since adding 1 would wrap to 0.
      const uint32_t max_tracks = highest_track == UINT32_MAX ? UINT32_MAX : highest_track + 1;
      audio_demuxer_create_out_frames(s.frames, s.demuxer, max_tracks);
      s.nb_frames = s.frames.count;
      player_audio_reader_add_track_converters(s, reader);
    }
  }

  // j starts at 1 to match src_index, hence the j - 1 into the path table.
  for (uint32_t j = 1; j <= params.nb_wav_files && params.wav_filepaths; ++j) {
    const char* path = params.wav_filepaths[j - 1];
    if (!path) {
      engine_printf("ERR : Invalid wav path : %d\n", int(j));
      continue;
    }
    // A file none of whose channels is mapped takes no source slot (and so is no error).
    bool mapped = false;
    for (uint32_t i = 0; i < reader.nb_track_channel_infos && !mapped; ++i)
      mapped = reader.track_channel_infos[i].src_index == j;
    if (!mapped) {
      engine_printf("INFO : No audio track to read in wav\n");
      continue;
    }
    if (reader.nb_sources >= reader.nb_sources_alloc)
      throw std::runtime_error("Too much audio file reader");
    PlayerAudioReaderSource& s = next_source(reader);
    s.src_index = j;
    AudioDemuxerWavParams wp{};
    wp.filepath = path;
    // The wav demuxer takes its range in seconds where the mov one takes frames. out_sec is
    // already limited to the video's duration, and -1 is passed when no out point is set.
    wp.start_sec = params.in_point > 0 ? reader.in_sec : 0.0;
    wp.end_sec = params.out_point > 0 ? reader.out_sec : -1.0;
    s.demuxer = audio_demuxer_wav_create(wp, reader.nb_sec_chunk);
    audio_demuxer_create_out_frames(s.frames, s.demuxer, 1);
    s.nb_frames = s.frames.count;
    player_audio_reader_add_track_converters(s, reader);
  }

  // Input channels in source, frame, channel order, each with the mask of its info.
  uint64_t nb_in = 0;
  // Summed in 64 bits so that the check against UINT32_MAX sees the true count before it is
  // narrowed for the mapping parameters.
  uint64_t nb_inputs = 0;
  for (uint32_t i = 0; i < reader.nb_sources; ++i) {
    nb_inputs += reader.sources[i].nb_frames;
    for (uint32_t k = 0; k < reader.sources[i].nb_frames; ++k)
      nb_in += reader.sources[i].frames.frames[k]->channels;
  }
  if (nb_in > UINT32_MAX || nb_inputs > UINT32_MAX)
    throw std::runtime_error("Invalid channels count in");
  // Zero-filled, so a channel that no record names keeps an empty mask.
  std::unique_ptr<uint64_t[]> masks(new uint64_t[nb_in ? nb_in : 1]());
  uint64_t m = 0;
  for (uint32_t i = 0; i < reader.nb_sources; ++i) {
    const PlayerAudioReaderSource& s = reader.sources[i];
    for (uint32_t k = 0; k < s.nb_frames; ++k) {
      // m advances for every channel, mapped or not, to stay in step with the mapping inputs. With
      // two stereo frames followed by a mono wav, channel 0 of the second frame is masks[2] and
      // the wav is masks[4]. If several records name the same channel, the first one counts.
      for (uint32_t c = 0; c < s.frames.frames[k]->channels; ++c, ++m) {
        for (uint32_t n = 0; n < reader.nb_track_channel_infos; ++n) {
          const PlayerAudioReaderTrackChannelInfo& info = reader.track_channel_infos[n];
          if (info.src_index == s.src_index && info.track_index == k && info.channel_index == c) {
            masks[m] = info.channel_mask;
            break;
          }
        }
      }
    }
  }
  AudioFilterMappingParams mp{};
  mp.nb_samples = static_cast<uint32_t>(uint64_t{reader.nb_sec_chunk} * reader.out_frequence);
  mp.frequence = reader.out_frequence;
  mp.nb_inputs = static_cast<uint32_t>(nb_inputs);
  mp.nb_channels_in = static_cast<uint32_t>(nb_in);
  mp.nb_channels_out = layout_channels(reader.layout);
  mp.channel_masks = masks.get();
  reader.mapping_filter = audio_filter_mapping_create(mp);
  // Every source one block ahead of what it gives.
  for (uint32_t i = 0; i < reader.nb_sources; ++i) read_source(reader.sources[i]);
}

// Allocates a frame of exactly one block in the format the mapping produces, for use as `out` in
// player_audio_reader_process.
void player_audio_reader_init_out_frame(AudioPcmFrame& frame, const PlayerAudioReader& reader) {
  if (reader.nb_sec_chunk == 0) throw std::runtime_error("Invalid nb sec out");
  audio_pcm_frame_alloc_data(frame, AUDIO_PCM_F32_LE, layout_channels(reader.layout),
                             reader.out_frequence, 1,
                             uint64_t{reader.nb_sec_chunk} * reader.out_frequence);
}

// Returns how many samples of the block belong to the range. Init has already read block 0, so the
// first call reads block 1 while the converters give block 0.
uint64_t player_audio_reader_process(PlayerAudioReader& reader, AudioPcmFrame& out) {
  AudioFilter* mapping = reader.mapping_filter;
  if (!mapping) throw std::runtime_error("Invalid audio reader");
  // The sources have readers and filters of their own: they are read and converted side by
  // side, then mapped in source and frame order.
  uint32_t slots = 0;
  for (uint32_t i = 0; i < reader.nb_sources; ++i) slots += reader.sources[i].nb_frames;
  // Checked before any input is written, because the loop below fills one entry of mapping->inputs
  // per frame.
  if (slots > mapping->nb_inputs) throw std::runtime_error("Inconsistent inputs mapping");
  if (reader.nb_sources > 1)
    pelmo::parallel_for(reader.nb_sources, [&reader](size_t i) { read_source(reader.sources[i]); });
  else if (reader.nb_sources == 1)
    read_source(reader.sources[0]);
  // This walk must keep the source and frame order used for the masks in player_audio_reader_init,
  // or channels would be routed with the masks of others.
  uint32_t slot = 0;
  for (uint32_t i = 0; i < reader.nb_sources; ++i) {
    PlayerAudioReaderSource& s = reader.sources[i];
    for (uint32_t k = 0; k < s.nb_frames; ++k)
      mapping->inputs[slot++] = s.converters.filters[k]->out_frame;
  }
  mapping->process(mapping);
  audio_pcm_frame_copy(out, *mapping->out_frame);
  uint64_t n = out.nb_samples;
  // The last block is cut to what remains and its tail silenced. With 120000 samples in blocks of
  // 48000 the calls return 48000, 48000, 24000, then 0. nb_samples_done never passes the total, so
  // the unsigned subtraction cannot wrap.
  if (n > reader.nb_samples_total - reader.nb_samples_done) {
    n = reader.nb_samples_total - reader.nb_samples_done;
    out.nb_samples = static_cast<uint32_t>(n);
    audio_pcm_frame_fill_silence_to_end(out);
  }
  reader.nb_samples_done += n;
  return n;
}

// Also releases a reader whose init threw partway: only the nb_sources slots taken so far are
// visited, and the pointers are cleared afterwards.
void player_audio_reader_free(PlayerAudioReader& reader) {
  if (reader.sources) {
    for (uint32_t i = 0; i < reader.nb_sources; ++i) {
      PlayerAudioReaderSource& s = reader.sources[i];
      audio_demuxer_free(s.demuxer);
      s.demuxer = nullptr;
      // The converters go before the frames, since their inputs point into s.frames.
      audio_filter_pool_free(s.converters);
      audio_pcm_frame_array_free(&s.frames);
    }
    delete[] reader.sources;
  }
  reader.sources = nullptr;
  reader.nb_sources = reader.nb_sources_alloc = 0;
  delete[] reader.track_channel_infos;
  reader.track_channel_infos = nullptr;
  reader.nb_track_channel_infos = 0;
  audio_filter_free(reader.mapping_filter);
  reader.mapping_filter = nullptr;
}
