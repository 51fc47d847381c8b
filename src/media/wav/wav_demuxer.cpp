#include "media/wav/wav_demuxer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/types.h>

#include "media/io/file_io.h"
#include "media/console/engine_console.h"

namespace {

constexpr const char* kReadEof = "Can't read value (end of file ?";
constexpr const char* kRead = "Can't read value";

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint64_t le64(const uint8_t* p) { return uint64_t{le32(p)} | uint64_t{le32(p + 4)} << 32; }

// Reads exactly `len` bytes at `offset`; a short read throws `error`.
void read_exact(FILE* f, uint64_t offset, void* dst, size_t len, const char* error) {
  file_seek_set(f, offset);
  if (fread(dst, 1, len, f) != len) throw std::runtime_error(error);
}

// The name of a sample format this reader does not read, for the refusal's text.
std::string format_name(uint16_t tag) {
  switch (tag) {
    case 2:
      return "MS ADPCM";
    case 6:
      return "A-law";
    case 7:
      return "mu-law";
    case 0x11:
      return "IMA ADPCM";
    case 0x50:
      return "MPEG";
    case 0x55:
      return "MP3";
    default:
      return "format tag " + std::to_string(tag);
  }
}

// "fmt " chunk whose payload starts at `pos` and declares `size` bytes.
void parse_fmt(WavDemuxer& wav, uint64_t pos, uint32_t size) {
  if (size < 16) throw std::runtime_error("Invalid fmt chunk size");
  uint8_t b[4];
  read_exact(wav.pfile, pos, b, 4, kRead);
  const uint16_t tag = le16(b);
  const uint16_t channels = le16(b + 2);
  read_exact(wav.pfile, pos + 4, b, 4, kReadEof);
  const uint32_t rate = le32(b);
  read_exact(wav.pfile, pos + 14, b, 2, kRead);  // after byte rate and block align
  const uint16_t bits = le16(b);

  uint8_t is_float;
  if (tag == 1) {
    is_float = 0;
  } else if (tag == 0xFFFE) {
    if (size < 40) throw std::runtime_error("Invalid fmt wav extensible chunk size");
    // Extension size, valid bits and channel mask are not used; the GUID's first u16 is the format.
    read_exact(wav.pfile, pos + 24, b, 2, kRead);
    const uint16_t sub = le16(b);
    if (sub == 1) {
      is_float = 0;
    } else if (sub == 3) {
      is_float = 1;
    } else {
      throw std::runtime_error("Unsupported audio format (WAV EXTENSIBLE) : " + format_name(sub));
    }
  } else if (tag == 3) {
    is_float = 1;
  } else {
    throw std::runtime_error("Unsupported audio format : " + format_name(tag));
  }
  wav.is_float = is_float;
  if (channels == 0) throw std::runtime_error("Invalid channels count (0)");
  if (bits < 8 || bits % 8 != 0) throw std::runtime_error("Unsupported bits per sample : " + std::to_string(bits));
  if (rate == 0) throw std::runtime_error("Invalid frequency (0)");
  wav.channels = channels;
  wav.frequence = rate;
  wav.bits_per_sample = bits;
}

// "ds64" chunk: form size, data size, sample count, table length (which must be 0).
void parse_ds64(WavDemuxer& wav, uint64_t pos, uint32_t size) {
  if (size < 28) throw std::runtime_error("Invalid ds64 chunk size");
  uint8_t b[8];
  read_exact(wav.pfile, pos + 8, b, 8, kReadEof);
  // A RIFF file takes its data size from its "data" chunk whatever order the chunks come in.
  if (wav.is_rf64) wav.data_size = le64(b);
  read_exact(wav.pfile, pos + 24, b, 4, kReadEof);
  wav.ds64_table_len = le32(b);
  if (wav.ds64_table_len != 0) throw std::runtime_error("RF64 file with chunk table unsupported");
}

}  // namespace

void wav_demuxer_init(WavDemuxer& wav) { wav = WavDemuxer{}; }

void wav_demuxer_open(WavDemuxer& wav, const char* path) {
  if (!path) throw std::bad_alloc();
  const size_t len = strlen(path) + 1;
  wav.filepath = static_cast<char*>(malloc(len));
  if (!wav.filepath) {
    engine_printf("Fail to alloc str clone : (%zu)\n", len);
    throw std::bad_alloc();
  }
  memcpy(wav.filepath, path, len);
  wav.mutex_read = new std::mutex;

  wav.pfile = fopen(path, "rb");
  if (!wav.pfile) {
    const int err = errno;
    throw std::runtime_error(std::string("Can't open file : ") + path + ". Error : " + std::to_string(err) + ". " +
                             strerror(err));
  }
  wav.file_watch.start(wav.pfile);
  const int ret = fseeko(wav.pfile, 0, SEEK_END);
  if (ret != 0) throw std::runtime_error("Seek to end of file error (return != 0) : " + std::to_string(ret) + ". ");
  try {
    wav.filesize = file_tell(wav.pfile);
  } catch (...) {
    rewind(wav.pfile);
    throw;
  }
  file_seek_set(wav.pfile, 0);
  if (wav.filesize < 44) throw std::runtime_error("Not enough bytes in wav file");

  uint8_t head[12];
  read_exact(wav.pfile, 0, head, 4, kReadEof);
  if (memcmp(head, "RIFF", 4) == 0) {
    wav.is_rf64 = 0;
  } else if (memcmp(head, "RF64", 4) == 0) {
    wav.is_rf64 = 1;
  } else {
    throw std::runtime_error("Not a riff/rf64 file");
  }
  read_exact(wav.pfile, 8, head + 8, 4, kReadEof);  // the form size is not used
  if (memcmp(head + 8, "WAVE", 4) != 0) throw std::runtime_error("Not a wav file");

  // Chunk walk. Offsets only grow and every step is checked against the file size in
  // 64 bits, so a crafted size ends the walk instead of wrapping back into the file.
  bool have_fmt = false, have_data = false, have_ds64 = false;
  // Why a "fmt " chunk that is there was refused: the reason to give, not its absence.
  std::string fmt_error;
  uint64_t offset = 12;
  try {
    for (;;) {
      uint8_t hdr[8];
      read_exact(wav.pfile, offset, hdr, 8, kReadEof);
      const uint32_t size = le32(hdr + 4);
      const uint64_t payload = offset + 8;
      uint64_t step = uint64_t{size} + (size & 1);
      if (memcmp(hdr, "fmt ", 4) == 0) {
        try {
          parse_fmt(wav, payload, size);
        } catch (const std::exception& e) {
          fmt_error = e.what();
          throw;
        }
        have_fmt = true;
      } else if (memcmp(hdr, "data", 4) == 0) {
        if (wav.is_rf64) {
          if (wav.data_size == 0) throw std::runtime_error("Invalid data chunk size in RF64");
        } else {
          wav.data_size = size;
        }
        wav.data_offset = payload;
        have_data = true;
        step = wav.data_size == UINT64_MAX ? UINT64_MAX : wav.data_size + (wav.data_size & 1);
      } else if (memcmp(hdr, "ds64", 4) == 0) {
        if (!wav.is_rf64) engine_printf("WARNING : DS64 chunk found in RIFF file\n");
        parse_ds64(wav, payload, size);
        have_ds64 = true;
      }
      // The walk ends when the next chunk header would start past filesize - 8.
      if (wav.filesize - payload < 8 || step > wav.filesize - 8 - payload) break;
      offset = payload + step;
    }
  } catch (const std::exception& e) {
    engine_printf("WARNING : failed to parse chunk in WAV : %s\n", e.what());
  } catch (...) {
    engine_printf("WARNING : failed to parse chunk in WAV (unknown)\n");
  }

  if (!have_fmt) throw std::runtime_error(fmt_error.empty() ? std::string("Can't find valid FMT Chunk") : fmt_error);
  if (!have_data) throw std::runtime_error("Can't find valid DATA Chunk");
  if (wav.is_rf64 && !have_ds64) throw std::runtime_error("Can't find valid DS64 Chunk");

  wav.bytes_per_frame = uint64_t{wav.bits_per_sample / 8u} * wav.channels;
  // A data chunk that declares more than the file holds is read up to the end of the file.
  const uint64_t available = std::min(wav.data_size, wav.filesize - wav.data_offset);
  if (wav.bytes_per_frame > available) throw std::runtime_error("Can't calculate data samples count");
  wav.nb_samples = available / wav.bytes_per_frame;
  wav.duration_sec = static_cast<float>(wav.nb_samples) / static_cast<float>(wav.frequence);

  // What the reads are checked against: everything before the samples, as parsed.
  wav.file_watch.set_size(wav.filesize);
  std::vector<uint8_t> header(std::min<uint64_t>(wav.data_offset, uint64_t{1} << 20));
  for (uint64_t at = 0; at < wav.data_offset;) {
    const uint64_t n = std::min<uint64_t>(header.size(), wav.data_offset - at);
    file_read_at(wav.pfile, header.data(), at, n);
    wav.file_watch.keep(at, header.data(), n);
    at += n;
  }
}

void wav_demuxer_close(WavDemuxer& wav) {
  if (wav.pfile) {
    fclose(wav.pfile);
    wav.pfile = nullptr;
  }
  free(wav.filepath);
  wav.filepath = nullptr;
  delete[] wav.ds64_table;
  wav.ds64_table = nullptr;
  wav.ds64_table_len = 0;
  delete wav.mutex_read;
  wav.mutex_read = nullptr;
  wav.file_watch = FileChangeWatch{};
}

uint64_t wav_demuxer_read_samples(WavDemuxer& wav, void* dst, uint64_t start, uint64_t n) {
  if (start >= wav.nb_samples) {
    throw std::runtime_error("Can't read samples (invalid start sample : " + std::to_string(start) +
                             " ; Max samples count : " + std::to_string(wav.nb_samples));
  }
  n = std::min(n, wav.nb_samples - start);
  if (n == 0) return 0;
  // n x bytes_per_frame is at most the data size found at open: no overflow.
  const uint64_t bytes = n * wav.bytes_per_frame;
  if (bytes >= 4294967295u) throw std::runtime_error("Invalid wave size read samples");
  file_read_watched(wav.pfile, wav.file_watch, wav.filepath, dst, wav.data_offset + start * wav.bytes_per_frame,
                    bytes);
  return n;
}

uint64_t wav_demuxer_read_samples_locked(WavDemuxer& wav, void* dst, uint64_t start, uint64_t n) {
  if (!wav.mutex_read) return wav_demuxer_read_samples(wav, dst, start, n);  // never opened: throws
  std::lock_guard<std::mutex> lock(*wav.mutex_read);
  return wav_demuxer_read_samples(wav, dst, start, n);
}

bool wav_demuxer_file_changed(const WavDemuxer& wav) { return wav.file_watch.changed(); }

AudioPcmDescriptor wav_demuxer_get_descriptor(const WavDemuxer& wav) {
  if (!wav.is_float) {
    switch (wav.bits_per_sample) {
      case 8:
        return AUDIO_PCM_U8;
      case 16:
        return AUDIO_PCM_S16_LE;
      case 24:
        return AUDIO_PCM_S24_LE;
      case 32:
        return AUDIO_PCM_S32_LE;
      default:
        engine_printf("ERROR : Unsupported wav quantification int %d bits", wav.bits_per_sample);
        return AUDIO_PCM_UNSUPPORTED;
    }
  }
  switch (wav.bits_per_sample) {
    case 32:
      return AUDIO_PCM_F32_LE;
    case 64:
      return AUDIO_PCM_F64_LE;
    default:
      engine_printf("ERROR : Unsupported wav quantification float %d bits", wav.bits_per_sample);
      return AUDIO_PCM_UNSUPPORTED;
  }
}
