// First-frame checks: codecs whose true depth or variant is written only in the frame's
// own header (ProRes 4444 alpha, DXV texture format, DNxHR class).
#include <stdexcept>

#include "media/io/file_io.h"
#include "media/mov/mov_internal.h"
#include "media/console/engine_console.h"

namespace {

// Raises the depth from 24 to 32 when the frame header declares an alpha channel. Failed reads and
// other alpha values leave the depth alone.
void check_prores(Mov_Demuxer* d, const OffsetLen& first) {
  if (first.len < 27) {
    engine_printf("Fail to check prores (Invalid length)\n");
    return;
  }
  try {
    uint8_t b;
    file_read_at(d->pfile, &b, first.offset + 25, 1);
    // Only the low four bits count: 0x12 gives 2, so alpha, while 0x20 gives 0 and the depth stays
    // 24.
    const uint8_t alpha = b & 0x0F;
    if (alpha == 1 || alpha == 2) d->bitdepth = 32;
  } catch (const std::exception&) {
    engine_printf("Fail to check prores frame\n");
  }
}

void check_dxv(Mov_Demuxer* d, const OffsetLen& first) {
  if (first.len < 4) {
    engine_printf("Fail to check dxv (Invalid length)\n");
    return;
  }
  try {
    uint8_t b[4];
    file_read_at(d->pfile, b, first.offset, 4);
    // The tag is stored little-endian, so the file bytes "1TXD" read as 0x44585431, the "DXT1"
    // case.
    const uint32_t tag = mov_rl32(b);
    switch (tag) {
      case 0x44585431:  // "DXT1"
      case 0x59434736:  // "YCG6"
        d->bitdepth = 24;
        d->sub_codec = tag;
        break;
      case 0x44585435:  // "DXT5"
      case 0x59473130:  // "YG10"
        d->bitdepth = 32;
        d->sub_codec = tag;
        break;
      // An unknown tag is only printed; bitdepth and sub_codec keep their earlier values.
      default:
        engine_printf("Unknown DXV Sub codec : %d\n", int(tag));
        mov_print_fourcc(tag);
        engine_printf("\n");
    }
  } catch (const std::exception&) {
    engine_printf("Fail to check dxv frame\n");
  }
}

void check_dnxhr(Mov_Demuxer* d, const OffsetLen& first) {
  if (first.len < 640) {
    engine_printf("Fail to check DnxHR (Invalid length)\n");
    return;
  }
  try {
    // All three bytes are read before sub_codec is touched, so a failed read leaves it unchanged.
    uint8_t b7, b33, b44;
    try {
      file_read_at(d->pfile, &b7, first.offset + 7, 1);
      file_read_at(d->pfile, &b33, first.offset + 33, 1);
      file_read_at(d->pfile, &b44, first.offset + 44, 1);
    } catch (const std::exception&) {
      throw std::runtime_error("Can't read value");
    }
    if (b7 & 1) engine_printf("DEV : DnxHR with alpha (Alpha unsupported\n");
    // The top three bits give 0 to 7, of which only 1 to 3 are accepted. With b33 = 0x40 the code
    // is 2: sub_codec becomes 8 when bit 0x40 of b44 is set along with bit 0, and 5 when bit 0x40
    // is clear.
    const uint32_t code = b33 >> 5;
    if (b44 & 0x40) {
      if (!(b44 & 1)) {
        engine_printf("Warning : DnxHR RGB (Unsupported)\n");
        d->sub_codec = 0;
      } else if (code >= 1 && code <= 3) {
        d->sub_codec = code + 6;
      } else {
        engine_printf("ERROR : unknown DnxHR 444 bitdepth : %u\n", code);
        d->sub_codec = 0;
      }
    } else if (code >= 1 && code <= 3) {
      d->sub_codec = code + 3;
    } else {
      engine_printf("ERROR : unknown DnxHR 422 bitdepth : %u\n", code);
      d->sub_codec = 0;
    }
  } catch (const std::exception&) {
    engine_printf("Fail to check DnxHR frame\n");
  }
}

}  // namespace

// Picks at most one check from the codec, as the three conditions exclude each other. It needs the
// seek table built, since the frame is located through its first entry.
void mov_check_first_frame(Mov_Demuxer* d) {
  const bool prores = d->bitdepth == 24 && (d->codec == mov_fourcc("ap4h") || d->codec == mov_fourcc("ap4x"));
  const bool dxv = d->codec == mov_fourcc("DXD3");
  const bool dnxhr = d->codec == mov_fourcc("AVdh");
  if (!prores && !dxv && !dnxhr) return;
  // Entry 0 is read below, so the table must exist and hold a frame.
  if (d->duration_f == 0 || !d->video_seek_table) {
    engine_printf("Invalid duration for header check\n");
    return;
  }
  const MovFilePosGuard keep_position(d->pfile);
  const OffsetLen first = d->video_seek_table[0];
  if (prores) check_prores(d, first);
  if (dxv) check_dxv(d, first);
  if (dnxhr) check_dnxhr(d, first);
}
