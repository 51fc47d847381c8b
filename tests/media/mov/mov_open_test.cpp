/*
 * Builds small movies with the fixture writer, damages or reshapes one part of each, writes them
 * to a temporary directory, opens them and compares the error text, the printed output and the
 * demuxer's fields with what is expected. Nearly every movie starts from small_movie(), and a test
 * changes its spec before writing it. Where the open succeeds, expect_frames_in_order() usually
 * reads the frames back through the seek table, which works because frame i is filled with the
 * value i. Damage inside the only video track ends the open with an error, while an extra track
 * that is incomplete is skipped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/temp_dir.h"
#include "media/io/file_io.h"
#include "mov_test_util.h"

namespace {

using namespace pelmo::testing;

// 12 frames of 100 bytes at 25 fps, one frame per chunk.
MovSpec small_movie() {
  // Only the frames are set here. The timescale, sample duration, codec and size come from the
  // defaults of MovVideoTrack, and the tests rely on these being 25 fps and 64x32.
  MovSpec spec;
  MovVideoTrack v;
  v.frames = mov_frames(12, 100);
  spec.video.push_back(v);
  return spec;
}

// Starts a payload with the 32-bit version-and-flags word; callers chain the entry count and the
// entries behind it. So full().be32(1).be32(12) is 12 bytes long: the word, a count of 1 and half
// of an 8-byte "stts" entry.
MovBytes full(uint32_t version_flags = 0) {
  MovBytes b;
  b.be32(version_flags);
  return b;
}

// Every seek table entry points at the bytes of its own frame (frame i is filled with i).
void expect_frames_in_order(const MovOpen& m, uint32_t frame_size) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
  // with its next checks.
  ASSERT_NE(m.d.video_seek_table, nullptr);
  std::vector<uint8_t> buf(frame_size);
  // duration_f is the number of entries in the table. With a constant rate that is one entry per
  // frame, so index i is also the fill value.
  for (uint32_t i = 0; i < m.d.duration_f; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(m.d.video_seek_table[i].len, frame_size);
    file_read_at(m.d.pfile, buf.data(), m.d.video_seek_table[i].offset, frame_size);
    // The first and last byte are enough: an offset wrong by one byte in either direction takes in
    // a byte of the neighbouring frame, which has another value.
    EXPECT_EQ(buf.front(), uint8_t(i));
    EXPECT_EQ(buf.back(), uint8_t(i));
  }
}

TEST(MovOpen, FileLevelErrors) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
    const char* printed;
  };
  // One byte longer than the 11-byte case, so the open gets past the size check and refuses the
  // type of the first atom instead.
  MovBytes free12;
  free12.be32(12).str("free").be32(0);
  // An "ftyp" of 8 bytes is a bare header with no brand. The "free" atom behind it makes the file
  // long enough to pass the size check.
  MovBytes short_ftyp;
  short_ftyp.be32(8).str("ftyp").append(mov_atom("free", MovBytes{}));
  MovBytes no_moov;
  no_moov.append(mov_atom("ftyp", MovBytes{}.str("qt  "))).append(mov_atom("free", MovBytes{}.zeros(20)));
  // An atom size counts its own 8-byte header, so 5 can't be valid.
  MovBytes bad_first;
  bad_first.be32(5).str("ftyp").zeros(8);
  // A size word of 1 means that a 64-bit size follows the type. The size given there is 1 << 33,
  // or 8 GiB, in a file of a few dozen bytes.
  MovBytes moov_overflow;
  moov_overflow.append(mov_atom("ftyp", MovBytes{}.str("qt  "))).be32(1).str("moov").be64(uint64_t{1} << 33);
  const Case cases[] = {
      {"11 bytes", std::vector<uint8_t>(11, 0), "Not a mov file (too small)", ""},
      {"free first", free12.data, "Not a mov file", "Error unknown value start file : "},
      {"ftyp without brand", short_ftyp.data, "Invalid Mov start file", ""},
      {"no moov", no_moov.data, "Fail to parse root atom", "Not enough data for atom parse : 0"},
      {"size 5 first atom", bad_first.data, "Fail to read mov header", "Invalid size atom : 5"},
      {"moov past the end", moov_overflow.data, "Fail to parse root atom", "Invalid data size and header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("f.mov");
    write_file(path, c.bytes);
    MovOpen m(path);
    EXPECT_EQ(m.error, c.error);
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
  }

  // Error 2 is ENOENT, and the words after it are the system's own text for it.
  MovOpen missing(dir.file("missing.mov"));
  EXPECT_EQ(missing.error, "Can't open file : " + dir.file("missing.mov") + ". Error : 2. No such file or directory");

  // This demuxer is initialised and freed by hand, so that a null path goes straight to
  // mov_demuxer_open. It is freed even though the open threw.
  Mov_Demuxer d;
  mov_demuxer_init(&d);
  // EXPECT_THROW checks the type alone. The inner handler compares the message and then throws
  // again, because the macro must still see the exception leave the statement.
  EXPECT_THROW(
      try { mov_demuxer_open(&d, MovDemuxerOpenParams{nullptr, 0, {60, 1}}); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No input filepath mov demuxer");
        throw;
      },
      std::runtime_error);
  mov_demuxer_free(&d);
}

// Each case damages one atom of the movie's only video track. The whole open must fail with the
// case's own message, and "ERROR : Video track" must be printed too. A track that lacks an atom
// altogether is treated differently: see TracksThatAreSkippedOrCounted.
TEST(MovOpen, VideoTrackErrors) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<void(MovVideoTrack&)> damage;
    const char* error;
    const char* printed;
  };
  // Returns a function that swaps the payload of one atom of the track for the given bytes. The
  // payload is captured by value, so each case keeps its own copy after the temporary it was built
  // from is gone.
  auto replace = [](const char* atom, MovBytes payload) {
    return [atom, payload](MovVideoTrack& v) { v.atoms.replace[atom] = payload; };
  };
  // Builds an "stsc" payload from pairs of first chunk and samples per chunk; the third word, the
  // description index, stays 1. Chunks count from 1 and a run lasts until the next entry's first
  // chunk. So {{1, 1}, {20, 1}} claims at least 19 chunks of one frame, where this movie has 12.
  auto stsc_entries = [](std::vector<std::array<uint32_t, 2>> entries) {
    MovBytes b = full();
    b.be32(uint32_t(entries.size()));
    for (auto [first, n] : entries) b.be32(first).be32(n).be32(1);
    return b;
  };
  // 4 + 4 + 77 bytes make the 85 that the entry declares, one less than the 86 fixed bytes of a
  // video sample description. Declared and real length agree, so the entry's own minimum is what
  // fails, not the check against the end of the atom.
  MovBytes stsd_short_entry = full();
  stsd_short_entry.be32(1).be32(85).str("Hap1").zeros(77);
  // A common sample size of 0 means that a size per sample follows. Of the 12 listed, the one at
  // index 5 is 0.
  MovBytes stsz_zero = full();
  stsz_zero.be32(0).be32(12);
  for (int i = 0; i < 12; ++i) stsz_zero.be32(i == 5 ? 0 : 100);
  // Many sizes sit one below a limit: 83 under 84, 23 under 24. The "entries missing" cases
  // announce more entries than they hold, such as 12 sizes with one present. A zero duration gives
  // two errors: a single "stts" entry of 0 is a zero sample duration, while entries of 0 and 1000
  // differ, so the track counts as variable rate and then fails on a rate of zero.
  const Case cases[] = {
      {"tkhd 83 bytes", replace("tkhd", MovBytes{}.zeros(83)), "Invalid tkhd video trak",
       "Video Trak : TKHD invalid size ( < 84) : found : 83"},
      {"mdhd 23 bytes", replace("mdhd", MovBytes{}.zeros(23)), "Invalid Mdhd video trak",
       "Video Trak : MDHD invalid size ( < 24) : found : 23"},
      {"stts 12 bytes", replace("stts", full().be32(1).be32(12)), "Invalid Stts Atom in video trak",
       "ERROR STTS : Size invalide ( < 16) ; found : 12"},
      {"stts without entry", replace("stts", full().be32(0).be32(0).be32(0)), "Invalid STTS video trak (no entry)",
       ""},
      {"mdhd timescale 0", [](MovVideoTrack& v) { v.timescale = 0; }, "Frame rate zero : video timescale 0", ""},
      {"stts duration 0", replace("stts", full().be32(1).be32(12).be32(0)), "Sample duration zero (invalid)", ""},
      {"stts first duration 0", replace("stts", full().be32(2).be32(6).be32(0).be32(6).be32(1000)),
       "Invalid fps (zero)", "Variable fps"},
      {"stsd 11 bytes", replace("stsd", MovBytes{}.zeros(11)), "Invalid Stsd video trak", ""},
      {"stsd entry past the atom", replace("stsd", full().be32(1).be32(200).zeros(80)), "Invalid Stsd video trak", ""},
      {"stsd entry 85 bytes", replace("stsd", stsd_short_entry), "Not enough data in Sample Description", ""},
      {"stco 7 bytes", replace("stco", MovBytes{}.zeros(7)), "Stco atom size invalid", ""},
      {"stco no entry", replace("stco", full().be32(0)), "Stco atom entries 0", ""},
      {"stco entries missing", replace("stco", full().be32(12).be32(36)), "Stco atom invalid size entries", ""},
      {"stsz 11 bytes", replace("stsz", MovBytes{}.zeros(11)), "Stsz atom taille invalid", ""},
      {"stsz no entry", replace("stsz", full().be32(0).be32(0)), "Stsz atom entries 0", ""},
      {"stsz entries missing", replace("stsz", full().be32(0).be32(12).be32(100)), "Stsz atom invalid size entries",
       ""},
      {"stsz sample of 0 bytes", replace("stsz", stsz_zero), "Stsz sample zero for frame", ""},
      {"stsc 7 bytes", replace("stsc", MovBytes{}.zeros(7)), "Stsc atom size innvalid", ""},
      {"stsc no entry", replace("stsc", full().be32(0)), "Stsc atom entries 0", ""},
      {"stsc entries missing", replace("stsc", full().be32(2).be32(1).be32(1).be32(1)),
       "Stsc atom invalid size entries", ""},
      {"stsc first chunk 0", replace("stsc", stsc_entries({{0, 1}})), "Invalid First chunk index (zero)", ""},
      {"stsc next first chunk 0", replace("stsc", stsc_entries({{1, 1}, {0, 1}})),
       "Invalid Next First chunk index (zero)", ""},
      {"stsc run past the chunks", replace("stsc", stsc_entries({{1, 1}, {20, 1}})), "Outside array index", ""},
      {"stsc leaves chunk 1 out", replace("stsc", stsc_entries({{2, 1}})), "Stsc error", ""},
      {"first frame past the end", replace("stco", full().be32(1).be32(0xFFFFFF00)), "Invalid offset size", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new spec for each case, so no damage carries over to the next one.
    MovSpec spec = small_movie();
    c.damage(spec.video[0]);
    const std::string path = dir.file("v.mov");
    mov_write(path, spec);
    MovOpen m(path);
    EXPECT_EQ(m.error, c.error);
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
    EXPECT_TRUE(m.printed("ERROR : Video track")) << m.out;
  }
}

// The rate is timescale over sample duration in lowest terms: 30000/1000 becomes 30/1, while
// 30000/1001 has no common factor and stays as it is.
TEST(MovOpen, ConstantRateTrack) {
  TempDir dir;
  const std::string path = dir.file("v.mov");
  struct Case {
    uint32_t timescale, duration;
    PelRational fps;
    double fps_f;
  };
  const Case cases[] = {{25000, 1000, {25, 1}, 25.0}, {30000, 1001, {30000, 1001}, 30000.0 / 1001},
                        {30000, 1000, {30, 1}, 30.0}, {24, 1, {24, 1}, 24.0}};
  for (const Case& c : cases) {
    MovSpec spec = small_movie();
    spec.video[0].timescale = c.timescale;
    spec.video[0].stts = {{12, c.duration}};
    mov_write(path, spec);
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.d.video_fps.num, c.fps.num);
    EXPECT_EQ(m.d.video_fps.den, c.fps.den);
    EXPECT_DOUBLE_EQ(m.d.video_fps_f, c.fps_f);
    EXPECT_EQ(m.d.duration_f, 12u);
    EXPECT_FALSE(m.d.is_vfps);
  }
  // The file still holds the last case of the loop, 24 fps, and the byte rate checked below
  // depends on that. A case added at the end of the table changes the expected value.
  MovOpen m(path);
  EXPECT_EQ(m.d.codec, 0x48617031u);
  EXPECT_EQ(m.d.width, 64u);
  EXPECT_EQ(m.d.height, 32u);
  EXPECT_EQ(m.d.bitdepth, 24);
  EXPECT_EQ(m.d.nb_video_tracks, 1u);
  EXPECT_TRUE(m.d.is_supported_video_demuxing);
  EXPECT_EQ(m.d.video_seek_table_result_flags, 0u);
  expect_frames_in_order(m, 100);
  EXPECT_FLOAT_EQ(mov_demuxer_get_avg_byte_rate(&m.d), 2400.0f);  // 100 bytes x 24 fps
}

TEST(MovOpen, LayoutsAndHeaderForms) {
  TempDir dir;
  const std::string path = dir.file("v.mov");
  struct Case {
    const char* name;
    std::function<void(MovSpec&)> shape;
  };
  // Each shape moves the bytes or writes sizes and offsets in another form, but the 12 frames stay
  // the same, so one set of checks serves all. Chunk lists must add up to 12, as 5 + 5 + 2 does.
  // The first case leaves "ftyp" out, which a movie may do.
  const Case cases[] = {
      {"mdat first", [](MovSpec& s) { s.ftyp = false; }},
      {"moov first", [](MovSpec& s) { s.moov_first = true; }},
      {"64-bit mdat", [](MovSpec& s) { s.mdat64 = true; }},
      {"64-bit mdat, moov first", [](MovSpec& s) {
         s.mdat64 = true;
         s.moov_first = true;
       }},
      {"co64", [](MovSpec& s) { s.video[0].co64 = true; }},
      {"constant sample size", [](MovSpec& s) { s.video[0].constant_size = true; }},
      {"chunks of 4", [](MovSpec& s) { s.video[0].chunk_frames = {4, 4, 4}; }},
      {"chunks of 5, 5, 2", [](MovSpec& s) { s.video[0].chunk_frames = {5, 5, 2}; }},
      {"version 1 tkhd and mdhd", [](MovSpec& s) { s.video[0].version1_headers = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovSpec spec = small_movie();
    c.shape(spec);
    mov_write(path, spec);
    MovOpen m(path);
    ASSERT_EQ(m.error, "") << m.out;
    EXPECT_EQ(m.d.width, 64u);
    EXPECT_EQ(m.d.height, 32u);
    EXPECT_EQ(m.d.video_fps.num, 25u);
    EXPECT_EQ(m.d.duration_f, 12u);
    expect_frames_in_order(m, 100);
  }
}

TEST(MovOpen, LastChunkKeepsEveryRemainingFrame) {
  // stsc says 4 per chunk for 3 chunks, but only 10 frames exist: the last chunk holds 2.
  TempDir dir;
  MovSpec spec = small_movie();
  spec.video[0].frames = mov_frames(10, 100);
  spec.video[0].chunk_frames = {4, 4, 4};
  // Written by hand so that the table holds a single run, 4 samples from chunk 1 on, and says
  // nothing of the shorter last chunk. It promises 3 x 4 = 12 frames for the 10 that exist.
  MovBytes stsc = full();
  stsc.be32(1).be32(1).be32(4).be32(1);
  spec.video[0].atoms.replace["stsc"] = stsc;
  mov_write(dir.file("v.mov"), spec);
  MovOpen m(dir.file("v.mov"));
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.d.duration_f, 10u);
  EXPECT_EQ(m.d.video_seek_table_result_flags, 0u);
  expect_frames_in_order(m, 100);
}

// The smaller count decides the length: 12 sizes against 10 times give 10 frames, and 12 against
// 14 give 12. Both only print a warning.
TEST(MovOpen, StszAndSttsCountsDisagree) {
  TempDir dir;
  MovSpec more = small_movie();
  more.video[0].stts = {{10, 1000}};
  mov_write(dir.file("more.mov"), more);
  MovOpen m1(dir.file("more.mov"));
  EXPECT_TRUE(m1.printed("WARNING : Too much STSZ entry"));
  EXPECT_EQ(m1.d.duration_f, 10u);

  MovSpec fewer = small_movie();
  fewer.video[0].stts = {{14, 1000}};
  mov_write(dir.file("fewer.mov"), fewer);
  MovOpen m2(dir.file("fewer.mov"));
  EXPECT_TRUE(m2.printed("WARNING : Not enough STSZ entry"));
  EXPECT_EQ(m2.d.duration_f, 12u);

  MovSpec clamp = small_movie();
  // Five entries are announced, but after the version word and the count there are 8 bytes, room
  // for one. That entry covers 12 samples, so no frame is lost. With no room for even one entry
  // the open fails, as in VideoTrackErrors.
  clamp.video[0].atoms.replace["stts"] = full().be32(5).be32(12).be32(1000);
  mov_write(dir.file("clamp.mov"), clamp);
  MovOpen m3(dir.file("clamp.mov"));
  EXPECT_TRUE(m3.printed("Warning : not enough space for STTS entries, clamp to 1")) << m3.out;
  EXPECT_EQ(m3.d.duration_f, 12u);
}

TEST(MovOpen, TruncatedFileKeepsTheCompleteFrames) {
  TempDir dir;
  for (bool constant : {false, true}) {
    SCOPED_TRACE(constant ? "constant size" : "variable size");
    MovSpec spec = small_movie();
    // The tables must come before the frames, or cutting the tail would remove "moov" instead of
    // frame data.
    spec.moov_first = true;
    spec.video[0].constant_size = constant;
    const std::string path = dir.file("cut.mov");
    mov_write(path, spec);
    // The offset is taken from an open of the whole file; the inner scope closes that demuxer
    // before the file is cut.
    uint64_t frame10 = 0;
    {
      MovOpen whole(path);
      frame10 = whole.d.video_seek_table[10].offset;
    }
    std::filesystem::resize_file(path, frame10 + 99);  // frame 10 ends one byte past the end
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    // Frames 0 to 9 remain. The table ends at the first frame that doesn't fit, and the result
    // flags are no longer 0 as they are for a complete table.
    EXPECT_EQ(m.d.duration_f, 10u);
    EXPECT_EQ(m.d.video_seek_table_result_flags, 0x12u);
    // The message differs with the form of "stsz": with one common size the line ends after the
    // sample number, with a size per sample the offset follows.
    EXPECT_TRUE(m.printed(constant ? "ERROR : Invalid offset size for sample : 10\n"
                                   : "ERROR : Invalid offset size for sample : 10 (Offset : "))
        << m.out;
    EXPECT_TRUE(m.printed("ERROR : Can't build entire video seek table"));
    expect_frames_in_order(m, 100);
  }
}

TEST(MovOpen, TracksThatAreSkippedOrCounted) {
  TempDir dir;
  // A second video track is counted and ignored; a track with a short "hdlr" or a
  // missing atom is skipped; the movie still opens with the first track.
  MovSpec spec = small_movie();
  // The size and frame count differ from those of the first track, so values taken from the wrong
  // track would show in the checks below.
  MovVideoTrack second;
  second.width = 128;
  second.frames = mov_frames(3, 50);
  spec.video.push_back(second);
  MovVideoTrack short_hdlr = second;
  // The handler subtype, which tells video from sound, is at bytes 8 to 11 of this payload, so 11
  // bytes cut it short.
  short_hdlr.atoms.replace["hdlr"] = MovBytes{}.zeros(11);
  spec.video.push_back(short_hdlr);
  MovVideoTrack missing = second;
  missing.atoms.omit.insert("stsz");
  spec.video.push_back(missing);
  mov_write(dir.file("v.mov"), spec);
  MovOpen m(dir.file("v.mov"));
  ASSERT_EQ(m.error, "");
  // Four video tracks are in the file, but the two that are skipped don't count.
  EXPECT_EQ(m.d.nb_video_tracks, 2u);
  EXPECT_EQ(m.d.width, 64u);
  EXPECT_EQ(m.d.duration_f, 12u);
  EXPECT_TRUE(m.printed("More than 1 video track found. Track ignored"));
  EXPECT_TRUE(m.printed("Invalid MDIA HDLR size\nErreur parse Trak\n")) << m.out;
  EXPECT_TRUE(m.printed("Trak video missing atoms"));
}

TEST(MovOpen, DamagedTrakChildren) {
  TempDir dir;
  MovSpec spec = small_movie();
  MovSoundTrack missing;
  missing.data.assign(40, 0);
  missing.atoms.omit.insert("stsc");
  spec.sound.push_back(missing);
  // A trak whose stbl holds an atom of size 3.
  MovBytes stbl = mov_atom("stsz", MovBytes{}.zeros(12));
  stbl.be32(3).str("junk");
  MovBytes minf = mov_atom("stbl", stbl);
  // The handler is complete and says "vide", so the track is taken for video and the parser goes
  // down into "stbl".
  MovBytes mdia = mov_atom("hdlr", MovBytes{}.be32(0).str("mhlr").str("vide").zeros(13));
  mdia.append(mov_atom("minf", minf));
  spec.raw_traks = {mov_atom("trak", mov_atom("mdia", mdia))};
  mov_write(dir.file("v.mov"), spec);
  MovOpen m(dir.file("v.mov"));
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.d.duration_f, 12u);
  EXPECT_EQ(m.d.nb_audio_tracks, 0u);
  EXPECT_TRUE(m.printed("Trak audio missing atoms"));
  // The messages run from the inside out: the bad atom, then "stbl", then the track. The open
  // itself goes on.
  EXPECT_TRUE(m.printed("Invalid size atom : 3\nFail to parse Stbl childs\nErreur parse Trak\n")) << m.out;
}

// Three ways to end up without a seek table: a codec that can't be demuxed, a header-only open,
// and no video track. The byte rate is 0 in each. The unsupported codec still gets its 12 frames
// counted.
TEST(MovOpen, NoSeekTableMeansNoByteRate) {
  TempDir dir;
  MovSpec unsupported = small_movie();
  unsupported.video[0].codec = "avc1";
  mov_write(dir.file("avc1.mov"), unsupported);
  MovOpen m1(dir.file("avc1.mov"));
  ASSERT_EQ(m1.error, "");
  EXPECT_FALSE(m1.d.is_supported_video_demuxing);
  EXPECT_EQ(m1.d.video_seek_table, nullptr);
  EXPECT_EQ(m1.d.duration_f, 12u);
  EXPECT_EQ(mov_demuxer_get_avg_byte_rate(&m1.d), 0.0f);

  mov_write(dir.file("hap.mov"), small_movie());
  MovOpen m2(dir.file("hap.mov"), MOV_DEMUXING_HEADER_ONLY);
  ASSERT_EQ(m2.error, "");
  EXPECT_TRUE(m2.d.is_supported_video_demuxing);
  EXPECT_EQ(m2.d.video_seek_table, nullptr);
  EXPECT_EQ(mov_demuxer_get_avg_byte_rate(&m2.d), 0.0f);

  // No video track at all.
  MovSpec none;
  MovSoundTrack s;
  s.data.assign(400, 1);
  none.sound.push_back(s);
  mov_write(dir.file("sound.mov"), none);
  MovOpen m3(dir.file("sound.mov"));
  ASSERT_EQ(m3.error, "");
  EXPECT_EQ(m3.d.nb_video_tracks, 0u);
  EXPECT_EQ(mov_demuxer_get_avg_byte_rate(&m3.d), 0.0f);
}

TEST(MovOpen, LockAndUnlock) {
  TempDir dir;
  mov_write(dir.file("v.mov"), small_movie());
  MovOpen m(dir.file("v.mov"));
  ASSERT_NE(m.d.mutex_read, nullptr);
  mov_demuxer_lock(&m.d);
  EXPECT_FALSE(m.d.mutex_read->try_lock());
  mov_demuxer_unlock(&m.d);
  EXPECT_TRUE(m.d.mutex_read->try_lock());
  // The try_lock that just succeeded holds the mutex, so it must be given back before m is
  // destroyed.
  m.d.mutex_read->unlock();
}

}  // namespace
