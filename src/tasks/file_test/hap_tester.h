// The HAP file tester: reads every video frame of a HAP .mov file, parses its HAP sections
// and decompresses each texture completely into a buffer of the expected size, and records
// per frame whether that worked. It opens its own reader of the file (never the movie open
// for playback) and decodes on up to 128 threads of its own, one frame per thread.
//
// Frames flow through two banks of T slots (T = the number of threads): while the threads
// of one bank decode, the caller collects the results of the other bank and reads the next
// frames into it, so reading and decoding overlap. The caller's loop is:
//   join the current bank (collect its results), read the next frames into it, start it;
// and at the end (a read of 0 frames) flush, which collects the bank started last.
//
// All functions run on the caller's thread except hap_tester_worker, which runs on a tester
// thread; a tester thread touches only its own slot, and the caller reads or refills a slot
// only after joining its thread, so no lock is needed.
#pragma once

#include <cstdint>
#include <vector>

#include "media/frame/buffer.h"
#include "media/frame/video_dxt_frame.h"
#include "media/mov/mov_demuxer.h"
#include "tasks/file_test/tester_thread.h"

// Result flags: exactly one value is stored, by the first failure found.
enum : uint32_t {
  HAP_TESTER_INVALID_HEADER = 0x02,         // the HAP sections fail to parse
  HAP_TESTER_INVALID_TEXTURE_COUNT = 0x04,  // not 2 for HAP Q Alpha, not 1 for the others
  HAP_TESTER_INVALID_CODEC = 0x08,          // the texture formats give another variant
  HAP_TESTER_CORRUPT_FRAME = 0x10,          // a texture fails to decompress or has another size
  HAP_TESTER_EMPTY_FRAME = 0x20,            // the frame has no bytes
  HAP_TESTER_OUT_OF_MEMORY = 0x40,          // memory ran out while checking: not checked
};

// Slot states.
enum : uint32_t {
  HAP_TESTER_SLOT_FREE = 0,
  HAP_TESTER_SLOT_READ = 1,     // bytes present, not started
  HAP_TESTER_SLOT_STARTED = 2,  // a thread decodes it (or has decoded it, not yet joined)
};

struct HapTesterResult {
  uint32_t frame_num;
  uint32_t flags;  // 0 for a good frame
  uint8_t nb_textures;
  uint32_t chunk_count[2];  // of texture 0 and texture 1; 0 when absent
};

// The tester record. A new record is closed and safe to close again; it closes itself when
// it goes away. Slot i of bank b is entry b x T + i of every per-slot array.
struct HapTester {
  HapTester();
  ~HapTester();
  HapTester(const HapTester&) = delete;
  HapTester& operator=(const HapTester&) = delete;

  Mov_Demuxer demuxer;
  uint32_t nb_frames_done = 0;  // frames whose results have been collected
  uint32_t nb_threads = 0;      // T, 1 to 128
  uint8_t bank = 0;             // 0 or 1
  uint32_t next_frame = 0;      // next frame to read
  // Kept by the caller that turns results into a report: the chunk count of the first
  // valid frame (-1 until then) and the frame counters.
  int32_t ref_chunk_count = -1;
  uint32_t nb_valid_frames = 0;
  uint32_t nb_invalid_frames = 0;
  uint32_t nb_inconsistent_chunk_frames = 0;

  // 2T entries each once open.
  std::vector<Buffer> buffers;  // the frames' bytes: bytes_used = length, aux_frame_number = frame
  std::vector<VideoDXTFrame> dxt_frames;  // sized once for the movie's width, height and variant
  std::vector<HapTesterResult> results;
  std::vector<pelmo::tasks::TesterThread> threads;  // joinable while a started slot is not joined
  std::vector<uint32_t> slot_states;
};

// T for a machine with `available` logical processors for this process and `total` in
// all: the available count, else the total, else 1; at most 128.
uint32_t hap_tester_thread_count(uint64_t available, uint64_t total);

// Opens the file at `path` (UTF-8) and prepares 2T slots; `nb_threads` 0 takes T from the
// machine (tests give their own). Runtime errors: the reader's own, "Invalid zero
// duration", "Unsupported codec", the texture allocation errors; std::bad_alloc. The
// caller closes the tester after a failure.
void hap_tester_open(HapTester* tester, const char* path, uint32_t nb_threads = 0);

// Reads up to T next frames into the current bank; returns how many (0 once every frame
// was read). Read failures are runtime errors; the slots read before stay unstarted.
uint32_t hap_tester_read_bank(HapTester* tester);

// Starts one thread per read slot of the current bank, then switches to the other bank.
void hap_tester_start_bank(HapTester* tester);

// Waits for the started slots of the current bank; returns how many, and stores the index
// of the bank's first slot in `first_slot`. The joined slots are first_slot to
// first_slot + count - 1, in frame order.
uint32_t hap_tester_join_bank(HapTester* tester, uint64_t* first_slot);

// Switches the bank, then hap_tester_join_bank: collects the bank started last.
uint32_t hap_tester_flush(HapTester* tester, uint64_t* first_slot);

// Waits for every thread still running, closes the file and frees everything.
void hap_tester_close(HapTester* tester);

// Checks one frame: its bytes, the texture buffers sized for the movie, its result.
void hap_tester_worker(const Buffer* buffer, VideoDXTFrame* dxt_frame, HapTesterResult* result);
