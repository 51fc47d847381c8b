/*
 * Each test builds a small movie holding chosen metadata bytes, writes it to a temporary
 * directory, opens it with MovOpen and compares the demuxer's fields and console text with a table
 * of cases. The tables cover three sources: atoms in the movie's user data, extensions of the
 * video sample description, and the bytes of the first frame. Damaged or unknown metadata must
 * leave the movie able to open, with a printed message in many of the cases. Each case starts from
 * a fresh spec, so nothing carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/temp_dir.h"
#include "mov_test_util.h"

namespace {

using namespace pelmo::testing;

// One video track and no other metadata. The callers change the returned spec before writing it,
// and need at least one frame in it, as FirstFrameChecks overwrites frames[0].
MovSpec movie(const std::string& codec = "Hap1") {
  MovSpec spec;
  MovVideoTrack v;
  v.codec = codec;
  v.frames = mov_frames(4, 100);
  spec.video.push_back(v);
  return spec;
}

// The payload can be of any length, which is how the cases make atoms too short for their type.
MovBytes atom(const std::string& type, MovBytes payload) { return mov_atom(type, payload); }

// Order matters between PELY and PELA: a PELA gives the alpha mode only when no valid PELY has
// given one other than 0. Alpha 1 followed by "straight" stays 1, alpha 0 becomes 2, and a PELY
// refused for its version 2 also lets the PELA decide.
TEST(MovMetadata, UdtaAtoms) {
  TempDir dir;
  struct Expect {
    // True once a valid PELY or PELA was read. An ALFA atom leaves it false.
    bool is_set;
    // Stays 1 when there is no PELY, or one too short to be read. A refused version is still
    // stored: the case with version 2 expects 2, even after the PELA has set the rest.
    uint16_t version;
    // 1 is premultiplied with black and 2 is straight. A refused value stays visible: alpha 3 is
    // expected here with is_set false, so a reader of the field must look at is_set first.
    uint8_t alpha;
    // Only 1 as the third argument of mov_pely gives a crop box. With 2 the four numbers must stay
    // 0 although the atom holds 1920 x 1080, and a width of 0 refuses the whole box, its height of
    // 1080 included.
    bool crop;
    uint32_t w, h, x, y;
    // Taken from the last five of the ALFA atom's ten bytes: all 0 gives 3, even after five bytes
    // of 9; 1, 0, 0, 0, 1 gives 2; the same ending in 2 gives 0, as does an atom of 9 bytes.
    uint32_t alfa;
  };
  struct Case {
    const char* name;
    std::vector<MovBytes> udta;
    Expect e;
    // A text with a line break in it expects two messages printed one right after the other.
    const char* printed;
  };
  const Case cases[] = {
      {"PELY with crop box", {mov_pely(1, 2, 1, 1920, 1080, 4, 2)}, {true, 1, 2, true, 1920, 1080, 4, 2, 0}, ""},
      {"PELY without crop box", {mov_pely(1, 1, 2, 1920, 1080, 4, 2)}, {true, 1, 1, false, 0, 0, 0, 0, 0}, ""},
      {"PELY version 2, then PELA", {mov_pely(2, 1, 0), mov_pela("straight")}, {true, 2, 2, false, 0, 0, 0, 0, 0},
       "Invalid pel version : 2\nFail to read Pel Metadata (invalid values), set a s unset"},
      {"PELY alpha 3", {mov_pely(1, 3, 0)}, {false, 1, 3, false, 0, 0, 0, 0, 0}, "Invalid pel alpha : 3"},
      {"PELY crop width 0", {mov_pely(1, 0, 1, 0, 1080, 0, 0)}, {false, 1, 0, false, 0, 0, 0, 0, 0},
       "Invalid pel crop : 0 x 1080"},
      {"PELY of 19 bytes", {atom("PELY", MovBytes{}.le16(1).u8(2).zeros(16))}, {false, 1, 0, false, 0, 0, 0, 0, 0},
       ""},
      {"PELA premultiply_black", {mov_pela("premultiply_black")}, {true, 1, 1, false, 0, 0, 0, 0, 0}, ""},
      {"PELA 16 bytes of premultiply_black", {mov_pela("premultiply_blac")}, {false, 1, 0, false, 0, 0, 0, 0, 0},
       ""},
      {"PELA straight with more text", {mov_pela("straight alpha here")}, {true, 1, 2, false, 0, 0, 0, 0, 0}, ""},
      {"PELA after PELY alpha 1", {mov_pely(1, 1, 0), mov_pela("straight")}, {true, 1, 1, false, 0, 0, 0, 0, 0}, ""},
      {"PELA after PELY alpha 0", {mov_pely(1, 0, 0), mov_pela("straight")}, {true, 1, 2, false, 0, 0, 0, 0, 0}, ""},
      {"ALFA none", {mov_alfa({9, 9, 9, 9, 9, 0, 0, 0, 0, 0})}, {false, 1, 0, false, 0, 0, 0, 0, 3}, ""},
      {"ALFA straight", {mov_alfa({0, 0, 0, 0, 0, 1, 0, 0, 0, 1})}, {false, 1, 0, false, 0, 0, 0, 0, 2}, ""},
      {"ALFA other", {mov_alfa({0, 0, 0, 0, 0, 1, 0, 0, 0, 2})}, {false, 1, 0, false, 0, 0, 0, 0, 0}, ""},
      {"ALFA 9 bytes", {atom("ALFA", MovBytes{}.zeros(9))}, {false, 1, 0, false, 0, 0, 0, 0, 0},
       "Unknown size for alfa metadata : 9"},
      {"damaged child", {mov_pely(1, 2, 0), MovBytes{}.be32(3).str("junk").zeros(4)},
       {true, 1, 2, false, 0, 0, 0, 0, 0}, "Invalid size atom : 3\nFail to parse UDTA additionnal atoms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovSpec spec = movie();
    spec.udta = c.udta;
    mov_write(dir.file("m.mov"), spec);
    MovOpen m(dir.file("m.mov"));
    // Bad user data is never an opening error. A failure here ends the whole test, not just this
    // case, since the fields below would mean nothing.
    ASSERT_EQ(m.error, "");
    const PelmoMetadata& p = m.d.pel_metadata;
    EXPECT_EQ(p.is_set, c.e.is_set);
    EXPECT_EQ(p.version, c.e.version);
    EXPECT_EQ(p.alpha_mode, c.e.alpha);
    EXPECT_EQ(p.have_crop_box, c.e.crop);
    EXPECT_EQ(p.crop_box_display_width, c.e.w);
    EXPECT_EQ(p.crop_box_display_height, c.e.h);
    EXPECT_EQ(p.crop_box_origin_x, c.e.x);
    EXPECT_EQ(p.crop_box_origin_y, c.e.y);
    EXPECT_EQ(m.d.adobe_alfa_mode, c.e.alfa);
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
  }
}

// A numeric code in a message is the four characters read as a big-endian number: "prof" is
// 0x70726F66, printed as 1886547814, and "Hap1" is 0x48617031, printed as 1214345265.
TEST(MovMetadata, SampleDescriptionExtensions) {
  TempDir dir;
  struct Case {
    const char* name;
    // Some extensions are read for certain codecs only: ACLR is refused on Hap1 but read on AVdn
    // and AVdh, and ARES is read on AVdn but refused on AVdh.
    const char* codec;
    MovBytes ext;
    // Looks at the fields this extension can set. Where it is empty, the case rests on the printed
    // text alone.
    std::function<void(const Mov_Demuxer&)> check;
    const char* printed;
  };
  const Case cases[] = {
      {"fiel", "Hap1", atom("fiel", MovBytes{}.u8(2).u8(9)),
       [](const Mov_Demuxer& d) {
         EXPECT_TRUE(d.field_data.is_set);
         EXPECT_EQ(d.field_data.field_count, 2);
         // The priority is kept as it is in the file, even 9; it is the field count that gets
         // checked, and 3 is refused.
         EXPECT_EQ(d.field_data.field_priority, 9);
       },
       ""},
      {"fiel count 3", "Hap1", atom("fiel", MovBytes{}.u8(3).u8(0)),
       [](const Mov_Demuxer& d) { EXPECT_FALSE(d.field_data.is_set); },
       "Warning : Invalid FIELD data (field count unknown : 3)"},
      {"fiel short", "Hap1", atom("fiel", MovBytes{}.u8(1)), [](const Mov_Demuxer&) {},
       "Warning : Invalid FIELD size : 1"},
      {"pasp 40/33", "Hap1", atom("pasp", MovBytes{}.be32(40).be32(33)),
       [](const Mov_Demuxer& d) {
         EXPECT_EQ(d.video_aspect_ratio_pasp.num, 40u);
         EXPECT_EQ(d.video_aspect_ratio_pasp.den, 33u);
       },
       ""},
      {"pasp 10/10", "Hap1", atom("pasp", MovBytes{}.be32(10).be32(10)),
       [](const Mov_Demuxer& d) {
         // The ratio is reduced: 10/10 must come out as 1/1, while 40/33 above has no common
         // divisor and is kept.
         EXPECT_EQ(d.video_aspect_ratio_pasp.num, 1u);
         EXPECT_EQ(d.video_aspect_ratio_pasp.den, 1u);
       },
       ""},
      {"pasp 0/1", "Hap1", atom("pasp", MovBytes{}.be32(0).be32(1)),
       [](const Mov_Demuxer& d) { EXPECT_EQ(d.video_aspect_ratio_pasp.num, 1u); }, "Warning : Invalid PASP (0 / 1)"},
      {"pasp short", "Hap1", atom("pasp", MovBytes{}.be32(1)), [](const Mov_Demuxer&) {},
       "Warning : Invalid PASP size : 4"},
      {"colr nclx full range", "Hap1", atom("colr", MovBytes{}.str("nclx").be16(9).be16(16).be16(9).u8(0x80)),
       [](const Mov_Demuxer& d) {
         EXPECT_TRUE(d.colorspace_data.is_set);
         EXPECT_EQ(d.colorspace_data.primary, 9);
         // The atom says 16 for the transfer, and 0 is expected: that value is dropped while the
         // rest of the atom still counts as set.
         EXPECT_EQ(d.colorspace_data.transfer, 0);
         EXPECT_TRUE(d.colorspace_data.have_range_info);
         // From the top bit of the last byte, 0x80, which nclx has and nclc lacks; hence no range
         // information in the nclc case.
         EXPECT_TRUE(d.colorspace_data.is_full_range);
       },
       ""},
      {"colr nclc matrix 0", "Hap1", atom("colr", MovBytes{}.str("nclc").be16(1).be16(1).be16(0)),
       [](const Mov_Demuxer& d) {
         // A matrix of 0 leaves the colours unset, yet the primary has already been stored. The
         // fields can therefore hold values while is_set is false.
         EXPECT_FALSE(d.colorspace_data.is_set);
         EXPECT_EQ(d.colorspace_data.primary, 1);
         EXPECT_FALSE(d.colorspace_data.have_range_info);
       },
       ""},
      {"colr prof", "Hap1", atom("colr", MovBytes{}.str("prof").zeros(8)), [](const Mov_Demuxer&) {},
       "Unknown color type COLOR : 1886547814"},
      {"colr short", "Hap1", atom("colr", MovBytes{}.str("nclx").zeros(4)), [](const Mov_Demuxer&) {},
       "Warning : Invalid COLOR size : 8"},
      {"ACLR on HAP", "Hap1", atom("ACLR", MovBytes{}.str("ACLR").str("0001").be32(1)), [](const Mov_Demuxer&) {},
       "ACLR Atom found but not DnxHD/HR : 1214345265"},
      {"ACLR range 1", "AVdn", atom("ACLR", MovBytes{}.str("ACLR").str("0001").be32(1)),
       [](const Mov_Demuxer& d) {
         EXPECT_TRUE(d.colorspace_data.have_range_info);
         EXPECT_FALSE(d.colorspace_data.is_full_range);
       },
       ""},
      {"ACLR range 5", "AVdh", atom("ACLR", MovBytes{}.str("ACLR").str("0001").be32(5)), [](const Mov_Demuxer&) {},
       "ACLR : Unknown color range : 5"},
      {"ACLR bad code", "AVdn", atom("ACLR", MovBytes{}.str("XXXX").str("0001").be32(1)), [](const Mov_Demuxer&) {},
       "ACLR unknown code"},
      {"APRG interlaced", "AVdn", atom("APRG", MovBytes{}.str("APRG").str("0001").be32(2).be32(0)),
       [](const Mov_Demuxer& d) {
         EXPECT_TRUE(d.field_data.is_set);
         EXPECT_EQ(d.field_data.field_count, 2);
         EXPECT_EQ(d.field_data.field_priority, 1);
       },
       ""},
      {"ARES 1235", "AVdn", atom("ARES", MovBytes{}.str("ARES").str("0001").be32(1235).zeros(20)),
       [](const Mov_Demuxer& d) { EXPECT_EQ(d.sub_codec, 2u); }, ""},
      {"ARES 1256", "AVdn", atom("ARES", MovBytes{}.str("ARES").str("0001").be32(1256).zeros(20)),
       [](const Mov_Demuxer& d) { EXPECT_EQ(d.sub_codec, 3u); }, ""},
      {"ARES unknown", "AVdn", atom("ARES", MovBytes{}.str("ARES").str("0001").be32(9999).zeros(20)),
       [](const Mov_Demuxer& d) { EXPECT_EQ(d.sub_codec, 0u); }, "Unknown DnxHD Compression id : 9999"},
      {"ARES on DnxHR", "AVdh", atom("ARES", MovBytes{}.str("ARES").str("0001").be32(1235).zeros(20)),
       [](const Mov_Demuxer&) {}, "ARES Atom found but not DnxHD"},
      {"ADHR 4:2:2 code 2 with alpha", "AVdh",
       atom("ADHR", MovBytes{}.str("ADHR").str("0001").be32(0).be32(2).be16(0).be16(0).be16(1).be16(0)),
       [](const Mov_Demuxer& d) {
         EXPECT_EQ(d.sub_codec, 5u);
         // There is no colr atom in this movie, so the colour data comes from the ADHR atom
         // itself.
         EXPECT_TRUE(d.colorspace_data.is_set);
         EXPECT_EQ(d.colorspace_data.matrix, 1);
       },
       "WARNING : ADHR : DnxHR with alpha (alpha unsupported)"},
      {"ADHR 4:4:4 code 3", "AVdh", atom("ADHR", MovBytes{}.str("ADHR").str("0001").be32(2).be32(3).zeros(8)),
       [](const Mov_Demuxer& d) { EXPECT_EQ(d.sub_codec, 9u); }, ""},
      {"ADHR 4:2:0", "AVdh", atom("ADHR", MovBytes{}.str("ADHR").str("0001").be32(1).be32(3).zeros(8)),
       [](const Mov_Demuxer& d) { EXPECT_EQ(d.sub_codec, 0u); }, "ADHR : Sampling 420"},
      {"damaged extension", "Hap1", MovBytes{}.be32(2).str("pasp"), [](const Mov_Demuxer&) {},
       "Fail to parse Stsd additionnal atoms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovSpec spec = movie(c.codec);
    spec.video[0].extensions = {c.ext};
    mov_write(dir.file("m.mov"), spec);
    MovOpen m(dir.file("m.mov"));
    ASSERT_EQ(m.error, "") << m.out;
    c.check(m.d);
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
  }
}

// For some codecs the depth and the sub codec come from the first frame's own bytes, not from the
// sample description.
TEST(MovMetadata, FirstFrameChecks) {
  TempDir dir;
  // A frame of zeros with single bytes set, as pairs of offset and value. Offsets must be below
  // the size, as nothing checks them.
  auto frame = [](size_t size, std::vector<std::pair<size_t, uint8_t>> bytes) {
    std::vector<uint8_t> f(size, 0);
    for (auto [at, v] : bytes) f[at] = v;
    return f;
  };
  struct Case {
    const char* name;
    const char* codec;
    std::vector<uint8_t> first;
    // 32 when alpha is found in a ProRes or DXV frame, else 24. DNxHR stays at 24 even when alpha
    // is reported, as it is unsupported.
    uint16_t bitdepth;
    // For DXV, the first four bytes read as a little-endian number: '5', 'T', 'X', 'D' give
    // 0x44585435, which spells DXT5 from its high byte down. Unknown codes give 0, and the message
    // shows them in that same reversed order, so "ABCD" in the file prints as DCBA.
    uint32_t sub_codec;
    const char* printed;
  };
  // DNxHR keeps its depth code in the top three bits of byte 33, so 2 << 5 is code 2. With byte 44
  // at 0x41 the frame is 4:4:4, and at 0x40 it is RGB, which gets no sub codec. The short frames
  // sit just under the limits: 639 bytes fail where 640 pass, and 26 bytes are too few for ProRes
  // although byte 25 exists.
  const Case cases[] = {
      {"ProRes 4444 with alpha", "ap4h", frame(100, {{25, 0x02}}), 32, 0, ""},
      {"ProRes 4444 without alpha", "ap4x", frame(100, {{25, 0x00}}), 24, 0, ""},
      {"ProRes frame too short", "ap4h", frame(26, {}), 24, 0, "Fail to check prores (Invalid length)"},
      {"DXV DXT5", "DXD3", frame(100, {{0, '5'}, {1, 'T'}, {2, 'X'}, {3, 'D'}}), 32, 0x44585435, ""},
      {"DXV YCG6", "DXD3", frame(100, {{0, '6'}, {1, 'G'}, {2, 'C'}, {3, 'Y'}}), 24, 0x59434736, ""},
      {"DXV unknown", "DXD3", frame(100, {{0, 'A'}, {1, 'B'}, {2, 'C'}, {3, 'D'}}), 24, 0,
       "Unknown DXV Sub codec : 1145258561\nDCBA\n"},
      {"DNxHR 4:2:2 code 2", "AVdh", frame(640, {{33, 2 << 5}}), 24, 5, ""},
      {"DNxHR 4:4:4 code 3", "AVdh", frame(640, {{33, 3 << 5}, {44, 0x41}}), 24, 9, ""},
      {"DNxHR RGB", "AVdh", frame(640, {{33, 3 << 5}, {44, 0x40}, {7, 1}}), 24, 0,
       "DEV : DnxHR with alpha (Alpha unsupported\nWarning : DnxHR RGB (Unsupported)"},
      {"DNxHR unknown depth", "AVdh", frame(640, {{33, 5 << 5}}), 24, 0, "ERROR : unknown DnxHR 422 bitdepth : 5"},
      {"DNxHR frame too short", "AVdh", frame(639, {}), 24, 0, "Fail to check DnxHR (Invalid length)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovSpec spec = movie(c.codec);
    // Only the first frame is replaced; the others keep the bytes made by movie().
    spec.video[0].frames[0] = c.first;
    mov_write(dir.file("m.mov"), spec);
    MovOpen m(dir.file("m.mov"));
    ASSERT_EQ(m.error, "") << m.out;
    EXPECT_EQ(m.d.bitdepth, c.bitdepth);
    EXPECT_EQ(m.d.sub_codec, c.sub_codec);
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
    // The checks leave no trace with flag 0x20.
    MovOpen skipped(dir.file("m.mov"), MOV_DEMUXING_SKIP_FIRST_FRAME_CHECKS);
    // The same file as above, so the DXT5 case that gave 32 and 0x44585435 must now give 24 and 0.
    EXPECT_EQ(skipped.d.bitdepth, 24);
    EXPECT_EQ(skipped.d.sub_codec, 0u);
  }
}

}  // namespace
