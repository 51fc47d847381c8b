// Our own metadata in "udta": "PELY" (version, alpha mode, crop box, little-endian),
// "PELA" (alpha mode as a word) and the "ALFA" alpha atom.
#include <cinttypes>
#include <cstring>
#include <stdexcept>

#include "media/mov/mov_internal.h"

#include "media/console/engine_console.h"

namespace {

// The caller must supply 20 bytes, as the last crop word ends at byte 19. Values are stored before
// they are checked, so a throw leaves `meta` partly filled and mov_read_udta has to reset it.
void read_pely(PelmoMetadata& meta, const uint8_t* p) {
  meta.version = static_cast<uint16_t>(p[0] | p[1] << 8);
  if (meta.version != 1) {
    engine_printf("Invalid pel version : %u\n", meta.version);
    throw std::runtime_error("Invalid pel version");
  }
  meta.alpha_mode = p[2];
  if (meta.alpha_mode >= 3) {
    engine_printf("Invalid pel alpha : %u\n", meta.alpha_mode);
    throw std::runtime_error("Invalid pel alpha");
  }
  // Any value but 1 means no crop box, and the fields are then zeroed so that none remains from an
  // earlier atom.
  if (p[3] == 1) {
    meta.have_crop_box = true;
    meta.crop_box_display_width = mov_rl32(p + 4);
    meta.crop_box_display_height = mov_rl32(p + 8);
    meta.crop_box_origin_x = mov_rl32(p + 12);
    meta.crop_box_origin_y = mov_rl32(p + 16);
    if (meta.crop_box_display_width == 0 || meta.crop_box_display_height == 0) {
      engine_printf("Invalid pel crop : %u x %u\n", meta.crop_box_display_width, meta.crop_box_display_height);
      throw std::runtime_error("Invalid pel display");
    }
  } else {
    meta.have_crop_box = false;
    meta.crop_box_display_width = meta.crop_box_display_height = 0;
    meta.crop_box_origin_x = meta.crop_box_origin_y = 0;
  }
  meta.is_set = true;
}

// Fills in the alpha mode only where none is known: a set, non-zero mode is kept. is_set has to be
// tested too, because a rejected PELY clears it but leaves its alpha_mode behind.
void read_pela(PelmoMetadata& meta, const uint8_t* p, uint64_t len) {
  if (meta.is_set && meta.alpha_mode != 0) return;
  uint8_t mode = 0;
  // "premultiply_black" has 17 characters, so it is compared only from 17 bytes up; from 8 to 16
  // only "straight" can fit. Both are prefix tests, and bytes after the word are ignored.
  if (len > 16) {
    if (std::memcmp(p, "straight", 8) == 0) {
      mode = 2;
    } else if (std::memcmp(p, "premultiply_black", 17) == 0) {
      mode = 1;
    }
  } else if (len >= 8 && std::memcmp(p, "straight", 8) == 0) {
    mode = 2;
  }
  // An unknown word changes nothing, not even is_set.
  if (mode == 0) return;
  meta.alpha_mode = mode;
  meta.is_set = true;
}

void read_alfa(Mov_Demuxer* d, const uint8_t* p, uint64_t len) {
  if (len < 10) {
    engine_printf("Unknown size for alfa metadata : %llu\n", (unsigned long long)len);
    return;
  }
  static const uint8_t kNone[5] = {0, 0, 0, 0, 0};
  static const uint8_t kStraight[5] = {1, 0, 0, 0, 1};
  // Only bytes 5 to 9 are compared, hence the minimum of 10. A match with kNone gives 3, with
  // kStraight 2, and another pattern keeps the current mode.
  if (std::memcmp(p + 5, kNone, 5) == 0) {
    d->adobe_alfa_mode = 3;
  } else if (std::memcmp(p + 5, kStraight, 5) == 0) {
    d->adobe_alfa_mode = 2;
  }
}

}  // namespace

void mov_read_udta(Mov_Demuxer* d, const uint8_t* data, uint64_t len) {
  const int failed = mov_walk_atoms(data, 0, len, [&](const MovAtomHeader& h) {
    const uint8_t* payload = data + h.data_offset;
    if (mov_type_is(h.type, "PELY")) {
      // A shorter PELY is skipped silently, and metadata already read stays.
      if (h.data_len >= 20) {
        try {
          // Caught inside the callback, so a bad PELY does not prevent a later PELA or ALFA from
          // being read.
          read_pely(d->pel_metadata, payload);
        } catch (const std::exception&) {
          engine_printf("Fail to read Pel Metadata (invalid values), set a s unset\n");
          // Rejected as a whole: no half-read crop box survives.
          PelmoMetadata& m = d->pel_metadata;
          // An earlier valid PELY may have set this, so it must be cleared here.
          m.is_set = false;
          m.have_crop_box = false;
          m.crop_box_display_width = m.crop_box_display_height = 0;
          m.crop_box_origin_x = m.crop_box_origin_y = 0;
        }
      }
    } else if (mov_type_is(h.type, "PELA")) {
      read_pela(d->pel_metadata, payload, h.data_len);
    } else if (mov_type_is(h.type, "ALFA")) {
      read_alfa(d, payload, h.data_len);
    }
    return true;
  });
  if (failed) engine_printf("Fail to parse UDTA additionnal atoms\n");
}
