// Extension atoms of the video sample description: field order, pixel aspect, colour and
// the DNxHD/DNxHR atoms. They only print on bad data; values keep their defaults.
#include <cinttypes>
#include <stdexcept>

#include "media/mov/mov_internal.h"

#include "media/console/engine_console.h"

namespace {

using ull = unsigned long long;

// The two codec values that the DNx readers below compare with d->codec. The codec must therefore
// be stored before the extensions are walked, as mov_read_video_track does.
constexpr uint32_t kAVdn = mov_fourcc("AVdn");
constexpr uint32_t kAVdh = mov_fourcc("AVdh");

// The first byte must be 1 or 2 or the atom is dropped. The second is stored as found, so bytes 2,
// 9 give {true, 2, 9}. read_aprg writes the same field_data, so whichever atom is handled later
// wins.
void read_fiel(Mov_Demuxer* d, const uint8_t* p, uint64_t len) {
  if (len < 2) {
    engine_printf("Warning : Invalid FIELD size : %llu\n", ull(len));
    return;
  }
  if (p[0] != 1 && p[0] != 2) {
    engine_printf("Warning : Invalid FIELD data (field count unknown : %d)\n", p[0]);
    return;
  }
  d->field_data = {true, int8_t(p[0]), int8_t(p[1])};
}

void read_pasp(Mov_Demuxer* d, const uint8_t* p, uint64_t len) {
  if (len < 8) {
    engine_printf("Warning : Invalid PASP size : %llu\n", ull(len));
    return;
  }
  // The two words take bytes 0 to 7, hence the minimum of 8. Refusing a zero in either keeps the
  // stored ratio free of a zero denominator.
  const uint32_t h = mov_rb32(p), v = mov_rb32(p + 4);
  if (h == 0 || v == 0) {
    engine_printf("Warning : Invalid PASP (%u / %u)\n", h, v);
    return;
  }
  // Only equal spacings are reduced: 10 / 10 becomes 1 / 1, while 8 / 4 stays 8 / 4.
  d->video_aspect_ratio_pasp = h == v ? PelRational{1, 1} : PelRational{h, v};
}

// Ten bytes cover the 4-byte colour type and the 16-bit values up to p + 8. A type other than nclx
// or nclc leaves colorspace_data untouched.
void read_colr(Mov_Demuxer* d, const uint8_t* p, uint64_t len) {
  if (len < 10) {
    engine_printf("Warning : Invalid COLOR size : %llu\n", ull(len));
    return;
  }
  const bool nclx = mov_type_is(p, "nclx");
  if (!nclx && !mov_type_is(p, "nclc")) {
    engine_printf("Unknown color type COLOR : %u\n", mov_rb32(p));
    return;
  }
  d->colorspace_data.primary = mov_rb16(p + 4);
  d->colorspace_data.is_set = mov_rb16(p + 8) != 0;
  // Just nclx has a range byte, the eleventh, so a 10-byte payload or an nclc one leaves the range
  // fields as they were. Only the top bit counts: 0x80 is full range, 0x7F is not.
  if (nclx && len > 10) {
    d->colorspace_data.have_range_info = true;
    d->colorspace_data.is_full_range = (p[10] & 0x80) != 0;
  }
}

// The codec is tested before the length, so a stray atom in another codec is reported as such
// whatever its size. The payload repeats its own tag in bytes 0 to 3, and the range word ends at
// byte 11, hence 12.
void read_aclr(Mov_Demuxer* d, const uint8_t* p, uint64_t len) {
  if (d->codec != kAVdn && d->codec != kAVdh) {
    engine_printf("ACLR Atom found but not DnxHD/HR : %u\n", d->codec);
    return;
  }
  if (len < 12) {
    engine_printf("Warning : Invalid ACLR size : %llu\n", ull(len));
    return;
  }
  if (!mov_type_is(p, "ACLR")) {
    engine_printf("ACLR unknown code\n");
    return;
  }
  const uint32_t range = mov_rb32(p + 8);
  // Both 0 and 2 mean full range here and 1 means limited. Another value keeps what an earlier
  // atom set, for example the range read by read_colr.
  if (range == 0 || range == 2) {
    d->colorspace_data.have_range_info = true;
    d->colorspace_data.is_full_range = true;
  } else if (range == 1) {
    d->colorspace_data.have_range_info = true;
    d->colorspace_data.is_full_range = false;
  } else {
    engine_printf("ACLR : Unknown color range : %u\n", range);
  }
}

void read_aprg(Mov_Demuxer* d, const uint8_t* p, uint64_t len) {
  if (d->codec != kAVdn) {
    engine_printf("APRG Atom found but not DnxHD/HR\n");
    return;
  }
  if (len < 12) {
    engine_printf("Warning : Invalid APRG size : %llu\n", ull(len));
    return;
  }
  if (!mov_type_is(p, "APRG")) {
    engine_printf("APRG unknown code\n");
    return;
  }
  // Mode 1 gives {true, 1, 0} and mode 2 gives {true, 2, 1}, in the layout read_fiel uses. Another
  // mode leaves field_data alone.
  const uint32_t mode = mov_rb32(p + 8);
  if (mode == 1) {
    d->field_data = {true, 1, 0};
  } else if (mode == 2) {
    d->field_data = {true, 2, 1};
  } else {
    engine_printf("APRG : Unknown interlaced mode : %u\n", mode);
  }
}

void read_ares(Mov_Demuxer* d, const uint8_t* p, uint64_t len) {
  if (d->codec != kAVdn) {
    engine_printf("ARES Atom found but not DnxHD\n");
    return;
  }
  if (len < 32) {
    engine_printf("Warning : Invalid ARES size : %llu\n", ull(len));
    return;
  }
  if (!mov_type_is(p, "ARES")) {
    engine_printf("ARES unknown code\n");
    return;
  }
  // The compression id is folded into a small class: 1237 gives 1, 1235 gives 2, 1256 gives 3. An
  // id missing from the lists resets sub_codec to 0, whereas the early returns above leave it
  // unchanged.
  const uint32_t id = mov_rb32(p + 8);
  switch (id) {
    case 1237: case 1238: case 1242: case 1243: case 1244: case 1251:
    case 1252: case 1253: case 1258: case 1259: case 1260: case 1274:
      d->sub_codec = 1;
      break;
    case 1235: case 1241: case 1250:
      d->sub_codec = 2;
      break;
    case 1256:
      d->sub_codec = 3;
      break;
    default:
      engine_printf("Unknown DnxHD Compression id : %u\n", id);
      d->sub_codec = 0;
  }
}

void read_adhr(Mov_Demuxer* d, const uint8_t* p, uint64_t len) {
  if (d->codec != kAVdh) {
    engine_printf("ADHR Atom found but not DnxHR\n");
    return;
  }
  if (len < 24) {
    engine_printf("Warning : Invalid ADHR size : %llu\n", ull(len));
    return;
  }
  // Two zero bytes set primary, transfer and matrix to 1, replacing what read_colr may have
  // stored; otherwise the earlier colour values stay.
  if (p[18] == 0 && p[19] == 0) {
    d->colorspace_data.is_set = true;
    d->colorspace_data.primary = d->colorspace_data.transfer = d->colorspace_data.matrix = 1;
  }
  // Alpha is only warned about; the sub codec is still worked out below.
  if (mov_rb16(p + 20) != 0) engine_printf("WARNING : ADHR : DnxHR with alpha (alpha unsupported)\n");
  // Cleared first, so that each branch below that only prints ends with 0.
  d->sub_codec = 0;
  const uint32_t sampling = mov_rb32(p + 8);
  const uint32_t depth = mov_rb32(p + 12);
  if (sampling == 0 || sampling == 2) {
    if (depth >= 1 && depth <= 3) {
      // Depth 1 to 3 gives 4 to 6 for sampling 0 and 7 to 9 for sampling 2, so the results never
      // meet the 1 to 3 of read_ares. Sampling 2 with depth 3 gives 6 + 3 = 9.
      d->sub_codec = (sampling == 0 ? 3 : 6) + depth;
    } else {
      engine_printf("ADHR : Unknown bitdepth 422 : %u\n", depth);
    }
  } else if (sampling == 1) {
    engine_printf("ADHR : Sampling 420\n");
  } else {
    engine_printf("ADHR : Unknown sub sampling : %u\n", sampling);
  }
}

}  // namespace

// Hands each atom to the reader of its type and skips unknown types. Atom offsets are relative to
// `data`, and each reader checks the payload length itself before touching `p`.
void mov_read_video_stsd_extensions(Mov_Demuxer* d, const uint8_t* data, uint64_t len) {
  const int failed = mov_walk_atoms(data, 0, len, [&](const MovAtomHeader& h) {
    const uint8_t* p = data + h.data_offset;
    if (mov_type_is(h.type, "fiel")) {
      read_fiel(d, p, h.data_len);
    } else if (mov_type_is(h.type, "pasp")) {
      read_pasp(d, p, h.data_len);
    } else if (mov_type_is(h.type, "colr")) {
      read_colr(d, p, h.data_len);
    } else if (mov_type_is(h.type, "ACLR")) {
      read_aclr(d, p, h.data_len);
    } else if (mov_type_is(h.type, "APRG")) {
      read_aprg(d, p, h.data_len);
    } else if (mov_type_is(h.type, "ARES")) {
      read_ares(d, p, h.data_len);
    } else if (mov_type_is(h.type, "ADHR")) {
      read_adhr(d, p, h.data_len);
    }
    // The readers return nothing, so a refused atom gives the walk the same answer as a good one.
    return true;
  });
  if (failed) engine_printf("Fail to parse Stsd additionnal atoms\n");
}
