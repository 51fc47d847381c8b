// Timecode track: start frame (first sample of the track) and flags (0x1 drop frame).
#include <stdexcept>

#include "media/io/file_io.h"
#include "media/mov/mov_internal.h"
#include "media/console/engine_console.h"

// Fills tc_data from the first sample description and the first chunk. Errors are printed and
// never reach the caller, so tc_data.is_set is what tells whether start_frame can be used.
void mov_read_timecode_track(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov) {
  try {
    const uint8_t* stsd = moov + atoms.stsd.offset;
    // The 64-bit sum keeps a huge entry size from wrapping past the check.
    if (atoms.stsd.len < 12 || uint64_t{mov_rb32(stsd + 8)} + 8 > atoms.stsd.len) {
      throw std::runtime_error("Invalid Stsd audio trak");
    }
    // The entry starts at byte 8 and the flags are its bytes 20 to 23, hence 24.
    if (mov_rb32(stsd + 8) < 24) throw std::runtime_error("Not enough data in Sample Description timecode");
    d->tc_data.flags = mov_rb32(stsd + 28);

    std::vector<uint64_t> offsets;
    mov_parse_chunk_offsets(offsets, atoms.stco, moov, atoms.chunk_offset_entry_size);
    if (offsets.empty()) throw std::runtime_error("Empty Chunk Offset data for tc trak");
    uint8_t b[4];
    {
      const MovFilePosGuard keep_position(d->pfile);
      // The first test keeps the unsigned subtraction from wrapping. With a 100-byte file, offset
      // 97 leaves 3 bytes and is refused.
      if (offsets[0] > d->filesize || d->filesize - offsets[0] < 4) {
        throw std::runtime_error("Can't read value (end of file ?)");
      }
      try {
        file_read_at(d->pfile, b, offsets[0], 4);
      } catch (const std::exception&) {
        throw std::runtime_error("Can't read value (end of file ?)");
      }
    }
    d->tc_data.start_frame = mov_rb32(b);
    d->tc_data.is_set = true;
  } catch (const std::runtime_error& e) {
    d->tc_data.is_set = false;
    engine_printf("ERROR : Failed to parse tc trak : %s\n", e.what());
  } catch (...) {
    engine_printf("ERROR : TC track\n");
  }
}
