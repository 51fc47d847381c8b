// Opening, frame reads and decoding of the open movie.
#include "playback/file/file_to_play.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"
#include "media/io/file_io.h"
#include "playback/file/first_frame_check.h"
#include "playback/file/play_log.h"

using pelmo::play_log;

// The read buffers and the demuxer are initialised before open() runs, because open() can return
// early (an empty path, another extension) and the destructor closes and frees all of them
// whatever happened.
FileToPlay::FileToPlay(const std::string& filepath) {
  for (ReadBuffer& b : read_bufs) buffer_init(&b.buf);
  mov_demuxer_init(&mov_demuxer);
  open(filepath);
}

// Takes no lock, so every thread that reads or decodes through this object must be done with it
// before it is destroyed. The file is closed while the demuxer's state still exists, then that
// state is freed.
FileToPlay::~FileToPlay() {
  mov_demuxer_close_file(&mov_demuxer);
  mov_demuxer_free(&mov_demuxer);
  for (ReadBuffer& b : read_bufs) buffer_free(&b.buf);
}

// Returns a copy made under the lock: a decoding thread may replace the text at any moment, so a
// reference to it would be read unguarded.
std::optional<std::string> FileToPlay::error() const {
  std::lock_guard lock(error_lock);
  return error_;
}

void FileToPlay::clear_error() {
  std::lock_guard lock(error_lock);
  error_.reset();
}

// Keeps the latest failure only; an earlier text is overwritten. It can run while the movie's read
// mutex is held, so error_lock comes last in the lock order: take no other lock while holding it.
void FileToPlay::set_error(std::string text) {
  std::lock_guard lock(error_lock);
  error_ = std::move(text);
}

void FileToPlay::open(const std::string& filepath) {
  if (filepath.empty()) {
    set_error("No filepath");
    return;
  }
  // extension() keeps its dot: "clip.MOV" gives ".MOV", cut to "MOV". That spelling goes into the
  // message, while the lower-case copy "mov" is the one compared.
  std::string ext = std::filesystem::path(filepath).extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::string lower = ext;
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold for bytes beyond ASCII.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower != "mov") {
    set_error("Unsupported extension (" + ext + ")");
    return;
  }

  // Set only when the demuxer returned normally, so the checks on tracks, codec, duration and size
  // below never replace the error of a failed open.
  bool opened = false;
  try {
    mov_demuxer_open(&mov_demuxer, MovDemuxerOpenParams{filepath.c_str(), 0, {60, 1}});
    opened = true;
  } catch (const std::runtime_error& e) {
    play_log("Error loading file : %s", e.what());
    set_error(std::string("Error loading file (") + e.what() + ")");
  } catch (const std::bad_alloc&) {
    set_error("Memory error");
  } catch (...) {
    set_error("Unknown error");
  }
  if (opened && mov_demuxer.nb_video_tracks == 0) {
    // Sound alone, or nothing at all: there is no picture to play.
    play_log("No video track");
    set_error("No HAP video track");
  } else if (opened) {
    // The order decides which text remains: a zero duration replaces "Unsupported codec", while
    // the size is looked at only when no error is set yet.
    if (!is_hap_codec()) {
      play_log("Codec unsupported : %u", mov_demuxer.codec);
      set_error("Unsupported codec");
    }
    if (mov_demuxer.duration_f == 0) {
      set_error("Invalid duration");
    } else if (!error() && (mov_demuxer.width == 0 || mov_demuxer.height == 0)) {
      // Nothing to decode into: a picture without pixels is refused.
      set_error("Invalid resolution (" + std::to_string(mov_demuxer.width) + " x " +
                std::to_string(mov_demuxer.height) + ")");
    }
  }
  // Frame 0 is read only for a movie that passed every check above. This step can still set an
  // error itself, and the import is then refused.
  if (!error() && is_hap_codec()) {
    set_chunk_from_first_frame();
  } else {
    chunk_count = 0;
  }
}

// Holds the movie's read mutex from the seek table lookup to the end. When anything throws, the
// error is set and chunk_count keeps the value it had.
void FileToPlay::set_chunk_from_first_frame() {
  if (!mov_demuxer.mutex_read || !mov_demuxer.video_seek_table || mov_demuxer.duration_f == 0) {
    set_error("Error read first frame (no frame)");
    return;
  }
  std::lock_guard lock(*mov_demuxer.mutex_read);
  try {
    const OffsetLen first = mov_demuxer.video_seek_table[0];
    HapFrameInfo info{};
    hap_frame_info_read_from_file(&info, static_cast<int32_t>(mov_demuxer.width),
                                  static_cast<int32_t>(mov_demuxer.height), mov_demuxer.pfile, first.offset, first.len);
    // info lives on the stack: the pointer deletes nothing, it only runs hap_frame_info_free on
    // leaving the block, also when the picture check below throws.
    const std::unique_ptr<HapFrameInfo, decltype(&hap_frame_info_free)> owned(&info, &hap_frame_info_free);
    // Refused before anything of the header's picture size is allocated.
    check_first_frame_picture(info, get_hap_descriptor());
    chunk_count = info.chunk_counts[0];
  } catch (const std::runtime_error& e) {
    set_error(std::string("Error read first frame (") + e.what() + ")");
  } catch (const std::bad_alloc&) {
    set_error("Memory error");
  } catch (...) {
    set_error("Unknown error");
  }
}

// Does nothing when the movie has no read mutex; unlock_file makes the same test, so the pair
// stays balanced. The frame reads in this class take this mutex themselves.
void FileToPlay::lock_file() {
  if (mov_demuxer.mutex_read) mov_demuxer.mutex_read->lock();
}

void FileToPlay::unlock_file() {
  if (mov_demuxer.mutex_read) mov_demuxer.mutex_read->unlock();
}

// Guards every use of the seek table by index. Frames count from 0, so with a duration of 100
// frames 99 is accepted and 100 refused.
bool FileToPlay::is_frame_valid(uint32_t index) const {
  // A movie that failed to open may count frames without a seek table to read them.
  return mov_demuxer.video_seek_table && mov_demuxer.pfile && mov_demuxer.mutex_read && index < mov_demuxer.duration_f;
}

// Failures are only logged: unlike the other frame reads, this one leaves error() as it was.
std::shared_ptr<const std::vector<uint8_t>> FileToPlay::get_frame_buf_at_frame(uint32_t index) {
  if (!is_frame_valid(index)) {
    play_log("Invalid frame : %u (duration file : %u)", index, mov_demuxer.duration_f);
    return nullptr;
  }
  const OffsetLen entry = mov_demuxer.video_seek_table[index];
  try {
    // Allocated before the read mutex is taken, so other readers wait for the file access alone.
    auto bytes = std::make_shared<std::vector<uint8_t>>(entry.len);
    std::lock_guard lock(*mov_demuxer.mutex_read);
    mov_demuxer_read_at(&mov_demuxer, bytes->data(), entry.offset, entry.len);
    return bytes;
  } catch (const MovFileChangedError&) {
    // Told once, by the reader.
  } catch (const std::runtime_error& e) {
    play_log("Error reading frame : %u : %s", index, e.what());
  } catch (...) {
    play_log("Unknown error reading frame : %u", index);
  }
  return nullptr;
}

// The frame gets its new buffer and number before the bytes are read, so after false it may
// already be reshaped without holding the sample.
bool FileToPlay::load_frame(uint32_t index, VideoFrame* frame) {
  if (!is_frame_valid(index)) {
    set_error("Invalid frame : " + std::to_string(index) +
              " (duration file : " + std::to_string(mov_demuxer.duration_f) + ")");
    return false;
  }
  const OffsetLen entry = mov_demuxer.video_seek_table[index];
  try {
    video_frame_alloc_buffer(frame, entry.len, VIDEO_DATA_SAMPLE);
    frame->frame_number = index;
    std::lock_guard lock(*mov_demuxer.mutex_read);
    mov_demuxer_read_at(&mov_demuxer, frame->data[0], entry.offset, entry.len);
    return true;
  } catch (const MovFileChangedError& e) {
    set_error(e.what());
  } catch (const std::runtime_error& e) {
    play_log("Error reading frame : %u : %s", index, e.what());
  } catch (const std::bad_alloc&) {
    set_error("Memory error");
  } catch (...) {
    play_log("Unknown error reading frame : %u", index);
    set_error("Unknown error");
  }
  return false;
}

// Swapped under the read mutex because read_and_decode_locked calls the delay while holding it:
// the function is never replaced while it runs.
void FileToPlay::set_read_delay(ReadDelay delay) {
  if (!mov_demuxer.mutex_read) return;  // nothing is read from a movie that did not open
  std::lock_guard lock(*mov_demuxer.mutex_read);
  read_delay_ = std::move(delay);
}

bool FileToPlay::read_and_decode_frame(uint32_t index, VideoFrame* frame) {
  // Frames are reused, so the corrupt mark of an earlier decode has to be cleared first.
  frame->status_flags = 0;
  // Whatever fails below, the frame is marked with its own number: a slot never shows
  // the picture of another frame as this one.
  frame->frame_number = index;
  if (!is_frame_valid(index)) {
    set_error("Invalid frame : " + std::to_string(index) +
              " (duration file : " + std::to_string(mov_demuxer.duration_f) + ")");
    frame->status_flags |= VIDEO_FRAME_STATUS_CORRUPT;
    return false;
  }
  if (mov_demuxer.video_seek_table[index].len == 0) {
    set_error("Invalid frame");
    frame->status_flags |= VIDEO_FRAME_STATUS_CORRUPT;
    return false;
  }
  // Tries each buffer without waiting, so up to three decodes can overlap. A fourth waits for the
  // first buffer, even if another one is released sooner. The lock is held until the decode
  // returns, since the decoder reads from that buffer.
  for (ReadBuffer& b : read_bufs) {
    std::unique_lock lock(b.lock, std::try_to_lock);
    if (lock.owns_lock()) return read_and_decode_locked(index, frame, b.buf);
  }
  std::lock_guard lock(read_bufs[0].lock);
  return read_and_decode_locked(index, frame, read_bufs[0].buf);
}

// Only the file read is serialised by the movie's mutex. Decoding runs after it is released, on
// the caller's own buffer, so one thread can decode while another reads.
bool FileToPlay::read_and_decode_locked(uint32_t index, VideoFrame* frame, Buffer& read_buf) {
  const OffsetLen entry = mov_demuxer.video_seek_table[index];
  bool read_ok = false;
  {
    std::lock_guard lock(*mov_demuxer.mutex_read);
    try {
      read_buf.bytes_used = 0;
      buffer_alloc(&read_buf, entry.len);
      // Started before the delay, so a simulated slow disk counts as read time and read_waits()
      // can report it while the read is still going on.
      read_meter_.read_started(FrameReadMeter::now());
      if (read_delay_) read_delay_(entry.len);
      mov_demuxer_read_at(&mov_demuxer, read_buf.data, entry.offset, entry.len);
      read_meter_.read_done(entry.len, FrameReadMeter::now());
      read_buf.bytes_used = entry.len;
      read_ok = true;
    } catch (const MovFileChangedError&) {
      // Told once, by the reader; the frame shows as damaged.
    } catch (const std::runtime_error& e) {
      play_log("Error reading frame : %u : %s", index, e.what());
    } catch (const std::bad_alloc&) {
      play_log("Error Memory error : %u", index);
      set_error("Memory error");
    } catch (...) {
      play_log("Unknown error reading frame : %u", index);
    }
  }
  if (!read_ok) {
    // The buffer holds no bytes of this frame (maybe those of the previous one): nothing
    // to decode.
    frame->status_flags |= VIDEO_FRAME_STATUS_CORRUPT;
    return false;
  }

  bool corrupt = false;
  HapFrameInfo info{};
  try {
    // Parsed against the frame's own size, the one its planes were shaped for, rather than the
    // demuxer's.
    hap_frame_info_init(&info, static_cast<int32_t>(frame->width), static_cast<int32_t>(frame->height), read_buf.data,
                        read_buf.bytes_used);
  } catch (const std::exception& e) {
    play_log("ERR decoding header tex hap : %s", e.what());
    corrupt = true;
  }
  if (!corrupt) {
    // Both tests come before decoding because the loop below uses the texture index as plane
    // index: two planes for VIDEO_DATA_HAP_Q_ALPHA, one otherwise. hap_codec counts from
    // VIDEO_DATA_HAP, so 0 must match that descriptor itself; the sum is made in 64 bits so it
    // cannot wrap.
    const uint32_t expected = frame->data_descriptor == VIDEO_DATA_HAP_Q_ALPHA ? 2 : 1;
    if (info.texture_count != expected) {
      play_log("ERR %u textures found, %u expected", info.texture_count, expected);
      corrupt = true;
    } else if (static_cast<int64_t>(VIDEO_DATA_HAP) + info.hap_codec != frame->data_descriptor) {
      play_log("ERR codec found doesn't match expected");
      corrupt = true;
    }
  }
  if (!corrupt) {
    // A bad texture does not end the loop: the next one is still decoded, and each failure gets
    // its own log line.
    for (uint32_t i = 0; i < info.texture_count; ++i) {
      uint64_t bytes = 0;
      uint32_t format = 0;
      const HapResult r = hap_decode(read_buf.data, read_buf.bytes_used, i, hap_decode_callback_parallel, nullptr,
                                     frame->data[i], frame->data_size[i], &bytes, &format);
      if (r != HAP_RESULT_NO_ERROR) {
        play_log("ERR decoding tex %u hap : %s", i, hap_result_to_string(r));
        // A texture must fill its plane exactly. With fewer bytes, the rest of the plane could
        // still show an earlier picture.
        corrupt = true;
      } else if (bytes != frame->data_size[i]) {
        play_log("ERR : decoding tex %u : Nb bytes decode (%lu) != nb bytes dst : (%u)", i,
                 static_cast<unsigned long>(bytes), frame->data_size[i]);
        corrupt = true;
      }
    }
  }
  // Header, format and decoding failures all end here. The planes may be partly overwritten by
  // then, so the flag, not the pixels, tells whether the picture can be used.
  if (corrupt) {
    frame->status_flags |= VIDEO_FRAME_STATUS_CORRUPT;
    play_log("Error reading frame : Corrupt frame : %u", index);
    set_error("Corrupt frame : " + std::to_string(index));
    return false;
  }
  return true;
}
