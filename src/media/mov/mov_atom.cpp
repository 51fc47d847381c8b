// Atom headers, read from the file or parsed in memory, and small read helpers.
#include <cinttypes>
#include <cmath>
#include <stdexcept>

#include "media/io/file_io.h"
#include "media/mov/mov_internal.h"
#include "media/console/engine_console.h"

// A short read throws `error_text`; mov_atom_read_header catches it and turns it into a return of
// 1.
uint32_t mov_file_read_u32(FILE* file, const char* error_text) {
  uint8_t b[4];
  if (fread(b, 1, 4, file) != 4) throw std::runtime_error(error_text);
  return mov_rb32(b);
}

uint64_t mov_file_read_u64(FILE* file, const char* error_text) {
  uint8_t b[8];
  if (fread(b, 1, 8, file) != 8) throw std::runtime_error(error_text);
  return mov_rb64(b);
}

// Puts the file back where it was when the scope ends, by an exception too. The stream is borrowed
// and must outlive the guard; a failed ftello gives -1, and then no seek is made.
MovFilePosGuard::MovFilePosGuard(FILE* f) : file(f), pos(ftello(f)) {}
MovFilePosGuard::~MovFilePosGuard() {
  if (pos >= 0) fseeko(file, pos, SEEK_SET);
}

uint32_t mov_clamp_u32(double v) {
  // Written as a negation so that NaN also gives 0; converting NaN or an out-of-range double to an
  // integer is undefined.
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

// Top byte first: 0x6D6F6F76 prints "moov".
void mov_print_fourcc(uint32_t code) {
  engine_printf("%c%c%c%c", char(code >> 24), char(code >> 16), char(code >> 8), char(code));
}

// On success the file stands at the atom's first data byte. On failure it returns 1 after a
// message, and `header` may be partly filled.
int mov_atom_read_header(MovAtomHeader* header, FILE* file, uint64_t available) {
  if (available < 8) {
    engine_printf("Not enough data for atom parse : %" PRIu64 "\n", available);
    return 1;
  }
  uint64_t size = 0;
  try {
    size = mov_file_read_u32(file, "Can't read value (end of file ?)");
    if (fread(header->type, 1, 4, file) != 4) throw std::runtime_error("Can't read value (end of file ?");
  } catch (const std::exception& e) {
    engine_printf("Error reading header size : %s\n", e.what());
    return 1;
  }
  // A size of 0 means the atom runs to the end of what is available.
  if (size == 0) {
    header->size = available;
    header->data_len = available - 8;
  } else if (size == 1) {
    // A size of 1 announces a 64-bit size after the type, which makes the header 16 bytes instead
    // of 8.
    if (available <= 15) {
      engine_printf("Not enough data for extended parse atom : %" PRIu64 "\n", available);
      return 1;
    }
    size = mov_file_read_u64(file, "Can't read value (end of file ?");
    if (size <= 16) {
      engine_printf("Invalid 64bits size : %" PRIu64 "\n", size);
      return 1;
    }
    header->size = size;
    header->data_len = size - 16;
  } else if (size < 8) {
    engine_printf("Invalid size atom : %" PRIu64 "\n", size);
    return 1;
  } else {
    header->size = size;
    header->data_len = size - 8;
  }
  // Callers rely on this bound: the atom's end, data_offset + data_len, never passes the available
  // bytes.
  if (header->size > available) {
    engine_printf("Invalid data size and header\n");
    return 1;
  }
  try {
    header->data_offset = file_tell(file);
  } catch (const std::exception& e) {
    engine_printf("Error reading offset : %s\n", e.what());
    return 1;
  }
  return 0;
}

// Same rules as mov_atom_read_header, but data_offset counts from the start of `buffer`. The
// caller must make sure that `remaining` bytes really follow `offset`.
int mov_atom_parse_header(MovAtomHeader* header, const uint8_t* buffer, uint64_t offset, uint64_t remaining) {
  if (remaining < 8) {
    engine_printf("Invalid size for atom parse\n");
    return 1;
  }
  const uint8_t* p = buffer + offset;
  std::memcpy(header->type, p + 4, 4);
  // An all-zero type is refused without a message, unlike the other failures; header->type is
  // already filled in by then.
  if (p[4] == 0 && p[5] == 0 && p[6] == 0 && p[7] == 0) return 1;
  const uint64_t size = mov_rb32(p);
  if (size == 1) {
    if (remaining <= 15) {
      engine_printf("Not enough data for extended parse atom : %" PRIu64 "\n", remaining);
      return 1;
    }
    const uint64_t size64 = mov_rb64(p + 8);
    if (size64 <= 16) {
      engine_printf("Invalid 64bits size : %" PRIu64 "\n", size64);
      return 1;
    }
    if (size64 > remaining) {
      engine_printf("Invalid data size and header\n");
      return 1;
    }
    header->size = size64;
    header->data_offset = offset + 16;
    header->data_len = size64 - 16;
    return 0;
  }
  if (size == 0) {
    header->size = remaining;
    header->data_offset = offset + 8;
    header->data_len = remaining - 8;
    return 0;
  }
  if (size < 8) {
    engine_printf("Invalid size atom : %" PRIu64 "\n", size);
    return 1;
  }
  if (size > remaining) {
    engine_printf("Err : Atom classic Invalid data size and header : Data len : %" PRIu64 " ; Max size : %" PRIu64 "\n",
           size - 8, remaining);
    return 1;
  }
  header->size = size;
  header->data_offset = offset + 8;
  // A size of 24 at offset 100 gives data at 108, 16 bytes long, and the next atom at 124.
  header->data_len = size - 8;
  return 0;
}
