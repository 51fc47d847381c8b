/*
 * Checks the frames of a HAP file by decoding them on a set of threads, with each slot going from
 * free to read to started and back to free. Reading fills the current bank from its first slot,
 * starting hands those slots to threads and switches banks, and joining waits for them and frees
 * them for the next read. The slot states tell each step which slots the previous one left for it.
 * The check itself stores its outcome in the slot's result instead of throwing for a bad frame.
 */
#include "tasks/file_test/hap_tester.h"

#include <sched.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"

namespace {

constexpr uint32_t kMaxThreads = 128;
constexpr uint64_t kLongMax = 9223372036854775807ull;  // 2^63 - 1: the largest offset a seek takes

// Packs four characters with the first in the highest byte, so "Hap1" becomes 0x48617031. It is
// constexpr because the values serve as case labels.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

HapCodec codec_of_fourcc(uint32_t code) {
  switch (code) {
    case fourcc("Hap1"): return HAP_CODEC_HAP;
    case fourcc("Hap5"): return HAP_CODEC_HAP_ALPHA;
    case fourcc("HapY"): return HAP_CODEC_HAP_Q;
    case fourcc("HapM"): return HAP_CODEC_HAP_Q_ALPHA;
    case fourcc("HapA"): return HAP_CODEC_HAP_ALPHA_ONLY;
    case fourcc("Hap7"): return HAP_CODEC_HAP_R;
    default: throw std::runtime_error("Unsupported codec");
  }
}

// Counts the processors this process may run on, which can be fewer than the machine has. A failed
// query gives 0, which makes hap_tester_thread_count fall back to the total.
uint64_t available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<uint64_t>(CPU_COUNT(&set));
}

uint32_t slot_count(const HapTester* tester) { return static_cast<uint32_t>(tester->slot_states.size()); }

// A tester thread: never lets anything out.
void run_worker(const Buffer* buffer, VideoDXTFrame* dxt_frame, HapTesterResult* result) {
  try {
    hap_tester_worker(buffer, dxt_frame, result);
  } catch (const std::bad_alloc&) {
    result->flags = HAP_TESTER_OUT_OF_MEMORY;
  } catch (...) {
    result->flags = HAP_TESTER_CORRUPT_FRAME;
  }
}

}  // namespace

HapTester::HapTester() { mov_demuxer_init(&demuxer); }

HapTester::~HapTester() { hap_tester_close(this); }

// With 8 available of 16 the answer is 8; with 0 and 16 it is 16; with 0 and 0 it is 1; with 256
// available it is 128.
uint32_t hap_tester_thread_count(uint64_t available, uint64_t total) {
  uint64_t t = available != 0 ? available : total;
  if (t == 0) t = 1;
  return static_cast<uint32_t>(std::min<uint64_t>(t, kMaxThreads));
}

void hap_tester_open(HapTester* tester, const char* path, uint32_t nb_threads) {
  // Closing first lets a record be opened again: the threads and buffers of the earlier file are
  // gone before the new ones are set up.
  hap_tester_close(tester);
  mov_demuxer_init(&tester->demuxer);
  // A count given by the caller is capped as well, so 200 becomes 128.
  const uint32_t t = nb_threads != 0 ? std::min(nb_threads, kMaxThreads)
                                     : hap_tester_thread_count(available_processors(), std::thread::hardware_concurrency());
  tester->nb_threads = t;
  tester->bank = 0;
  tester->nb_frames_done = 0;
  tester->next_frame = 0;
  tester->ref_chunk_count = -1;
  tester->nb_valid_frames = tester->nb_invalid_frames = tester->nb_inconsistent_chunk_frames = 0;

  MovDemuxerOpenParams params{};
  params.filepath = path;
  params.demuxing_flags = 0;
  params.demuxing_max_vfr_to_cfr_fps = {60, 1};
  mov_demuxer_open(&tester->demuxer, params);
  if (tester->demuxer.duration_f == 0) throw std::runtime_error("Invalid zero duration");
  const HapCodec codec = codec_of_fourcc(tester->demuxer.codec);

  // With T = 4 there are eight slots: 0 to 3 form bank 0 and 4 to 7 form bank 1.
  const size_t slots = size_t{2} * t;
  tester->buffers.resize(slots);
  for (Buffer& b : tester->buffers) {
    buffer_init(&b);
    b.aux_frame_number = 0;
  }
  tester->dxt_frames.resize(slots);
  // All frames are initialised before the first allocation, because an allocation may throw
  // halfway and hap_tester_close then frees every entry, including those not yet allocated.
  for (VideoDXTFrame& f : tester->dxt_frames) video_dxt_frame_init(&f);
  for (VideoDXTFrame& f : tester->dxt_frames) {
    f.width = tester->demuxer.width;
    f.height = tester->demuxer.height;
    f.hap_codec = codec;
    video_dxt_frame_alloc(&f);
  }
  tester->results.assign(slots, HapTesterResult{});
  tester->threads.resize(slots);
  tester->slot_states.assign(slots, HAP_TESTER_SLOT_FREE);
}

uint32_t hap_tester_read_bank(HapTester* tester) {
  const uint32_t t = tester->nb_threads;
  const uint32_t duration = tester->demuxer.duration_f;
  // The comparison comes first because the unsigned subtraction would wrap once next_frame passed
  // the duration. With 10 frames, T = 4 and next_frame 8, the last bank gets 2.
  const uint32_t n = tester->next_frame >= duration ? 0 : std::min(t, duration - tester->next_frame);
  if (n == 0) return 0;
  for (uint32_t k = 0; k < n; ++k) {
    const size_t s = size_t{tester->bank} * t + k;
    const uint32_t f = tester->next_frame + k;
    const OffsetLen where = tester->demuxer.video_seek_table[f];
    Buffer& buffer = tester->buffers[s];
    buffer_alloc(&buffer, where.len);
    if (where.offset >= kLongMax) {
      throw std::runtime_error("Seek from start error (offset > LONG_MAX) : " + std::to_string(where.offset) +
                               ". LONG_MAX : " + std::to_string(kLongMax) + ". ");
    }
    const int sought = fseeko(tester->demuxer.pfile, static_cast<off_t>(where.offset), SEEK_SET);
    if (sought != 0) {
      throw std::runtime_error("Seek from start error (return != 0) : " + std::to_string(sought) +
                               ". Offset from start : " + std::to_string(where.offset) + ". ");
    }
    const size_t got = where.len == 0 ? 0 : std::fread(buffer.data, 1, where.len, tester->demuxer.pfile);
    if (got != where.len) {
      std::printf("Nb bytes read request : %" PRIu32 ". Nb bytes read : %zu\n", where.len, got);
      throw std::runtime_error("File read error");
    }
    buffer.bytes_used = where.len;
    buffer.aux_frame_number = f;
    // Marked only once the bytes are complete, so a failed read leaves its own slot unmarked.
    tester->slot_states[s] = HAP_TESTER_SLOT_READ;
  }
  // Advances after the whole bank was read; a throw above leaves it at the bank's first frame.
  tester->next_frame += n;
  return n;
}

void hap_tester_start_bank(HapTester* tester) {
  const uint32_t t = tester->nb_threads;
  for (uint32_t k = 0; k < t; ++k) {
    const size_t s = size_t{tester->bank} * t + k;
    // Reading fills a bank from its start without gaps, so the first slot that is not read ends a
    // short last bank.
    if (tester->slot_states[s] != HAP_TESTER_SLOT_READ) break;
    const Buffer* buffer = &tester->buffers[s];
    VideoDXTFrame* frame = &tester->dxt_frames[s];
    HapTesterResult* result = &tester->results[s];
    if (!tester->threads[s].start([=] { run_worker(buffer, frame, result); })) {
      // No thread to be had: the frame is checked here rather than skipped.
      run_worker(buffer, frame, result);
    }
    // Also set when the frame was checked on the caller's thread, so that the join counts its
    // result like the others.
    tester->slot_states[s] = HAP_TESTER_SLOT_STARTED;
  }
  // The other bank is the one started earlier, which the caller joins next. On the first pass its
  // slots are all free and that join returns 0.
  tester->bank = static_cast<uint8_t>(1 - tester->bank);
}

uint32_t hap_tester_join_bank(HapTester* tester, uint64_t* first_slot) {
  const uint32_t t = tester->nb_threads;
  const size_t b = size_t{tester->bank} * t;
  if (first_slot) *first_slot = b;
  uint32_t count = 0;
  // The bound on slot_count covers a closed tester, whose arrays are empty while nb_threads keeps
  // its value.
  for (uint32_t k = 0; k < t && b + k < slot_count(tester); ++k) {
    if (tester->slot_states[b + k] != HAP_TESTER_SLOT_STARTED) continue;
    if (tester->threads[b + k].joinable()) tester->threads[b + k].join();
    // Only the state is reset. The result stays in place until the slot is started again, so the
    // caller has to collect it before then.
    tester->slot_states[b + k] = HAP_TESTER_SLOT_FREE;
    ++count;
  }
  tester->nb_frames_done += count;
  return count;
}

uint32_t hap_tester_flush(HapTester* tester, uint64_t* first_slot) {
  // A read of 0 frames starts nothing and so leaves the bank unswitched. With 10 frames and T = 4,
  // the loop collects 4 and 4, and this switch reaches the bank holding the last 2.
  tester->bank = static_cast<uint8_t>(1 - tester->bank);
  return hap_tester_join_bank(tester, first_slot);
}

void hap_tester_close(HapTester* tester) {
  // Threads first: they use the buffers and texture frames freed below.
  for (auto& th : tester->threads) {
    if (th.joinable()) th.join();
  }
  tester->threads.clear();
  mov_demuxer_close_file(&tester->demuxer);
  mov_demuxer_free(&tester->demuxer);
  for (Buffer& b : tester->buffers) buffer_free(&b);
  tester->buffers.clear();
  for (VideoDXTFrame& f : tester->dxt_frames) video_dxt_frame_free(&f);
  tester->dxt_frames.clear();
  tester->results.clear();
  // With the arrays empty, a second close finds no thread to join and no buffer to free.
  tester->slot_states.clear();
}

// The checks run from cheap to costly: empty frame, section parsing, texture count, codec, then
// full decompression. A failure before the decompression returns at once with its own flag.
void hap_tester_worker(const Buffer* buffer, VideoDXTFrame* dxt_frame, HapTesterResult* result) {
  *result = HapTesterResult{};
  result->frame_num = buffer->aux_frame_number;
  if (buffer->bytes_used == 0 || !buffer->data) {
    result->flags = HAP_TESTER_EMPTY_FRAME;
    return;
  }
  HapFrameInfo info;
  // Caught here rather than in run_worker, which would report a parsing failure as a corrupt
  // frame.
  try {
    hap_frame_info_init(&info, static_cast<int32_t>(dxt_frame->width), static_cast<int32_t>(dxt_frame->height),
                        buffer->data, buffer->bytes_used);
  } catch (const std::bad_alloc&) {
    result->flags = HAP_TESTER_OUT_OF_MEMORY;
    return;
  } catch (const std::exception&) {
    result->flags = HAP_TESTER_INVALID_HEADER;
    return;
  }
  // Clamped because the field has 8 bits: a count of 256 would be stored as 0. The check below
  // uses the full count.
  result->nb_textures = static_cast<uint8_t>(std::min<uint32_t>(info.texture_count, 255));
  result->chunk_count[0] = info.chunk_counts[0];
  result->chunk_count[1] = info.chunk_counts[1];

  const uint32_t expected = dxt_frame->hap_codec == HAP_CODEC_HAP_Q_ALPHA ? 2 : 1;
  if (info.texture_count != expected) {
    result->flags = HAP_TESTER_INVALID_TEXTURE_COUNT;
    return;
  }
  if (info.hap_codec != dxt_frame->hap_codec) {
    result->flags = HAP_TESTER_INVALID_CODEC;
    return;
  }
  for (uint32_t t = 0; t < expected; ++t) {
    uint64_t written = 0;
    uint32_t format = 0;
    const HapResult r = hap_decode(buffer->data, buffer->bytes_used, t, hap_decode_callback_serial, nullptr,
                                   dxt_frame->textures[t], dxt_frame->texture_sizes[t], &written, &format);
    if (r == HAP_RESULT_INTERNAL_ERROR) {
      // With the serial runner the decoder fails inside only when it cannot allocate the
      // table of a texture's chunks: the frame could not be checked.
      result->flags = HAP_TESTER_OUT_OF_MEMORY;
      return;
    } else if (r != HAP_RESULT_NO_ERROR) {
      // The loop goes on after a corrupt texture, so the second texture of a two-texture frame is
      // still decoded.
      result->flags = HAP_TESTER_CORRUPT_FRAME;
    } else if (written != dxt_frame->texture_sizes[t]) {
      std::printf("ERR : decoding tex %u : Nb bytes decode (%lu) != nb bytes dst : (%u)\n", t,
                  static_cast<unsigned long>(written), dxt_frame->texture_sizes[t]);
      result->flags = HAP_TESTER_CORRUPT_FRAME;
    }
  }
}
