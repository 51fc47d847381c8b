// Reader of WAV ("RIFF"/"WAVE") and RF64 ("RF64"/"WAVE") files: walks the chunks once, keeps
// the sample format and where the samples lie, then reads runs of whole sample frames from
// any position as raw interleaved little-endian bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "media/audio/audio_pcm_descriptor.h"
#include "media/io/file_change_watch.h"

struct WavDemuxer {
  FILE* pfile;             // owned
  char* filepath;          // owned copy
  std::mutex* mutex_read;  // owned; guards a seek-and-read pair
  uint8_t is_rf64;
  uint16_t channels;
  uint16_t bits_per_sample;  // a multiple of 8, at least 8
  uint8_t is_float;
  uint32_t frequence;
  uint64_t filesize;
  uint64_t data_offset;      // first byte of sample data
  uint64_t nb_samples;       // whole sample frames available
  uint64_t bytes_per_frame;  // (bits_per_sample / 8) x channels
  float duration_sec;
  uint8_t* ds64_table;  // never filled: a non-empty ds64 chunk table is refused
  uint32_t ds64_table_len;
  uint64_t data_size;  // declared size of the sample data
  // What the reads check the file against: its bytes before the sample data as parsed, and
  // its size at opening.
  FileChangeWatch file_watch;
};

// Every field zero or null.
void wav_demuxer_init(WavDemuxer& wav);

// Opens and parses `path`. On failure the reader keeps what it acquired; close it anyway.
void wav_demuxer_open(WavDemuxer& wav, const char* path);

// Releases everything present; safe on a reader that failed to open.
void wav_demuxer_close(WavDemuxer& wav);

// Reads up to n frames from frame `start` into `dst`; returns the count read. Takes no
// lock: a caller sharing the reader holds mutex_read around the call. Once the file no longer
// holds what was parsed (its header bytes differ, or it is shorter than at opening) every
// read throws FileChangedError, and the change is printed once: another file's bytes are
// never given as samples. A file whose times alone moved, or that grew, has not changed.
uint64_t wav_demuxer_read_samples(WavDemuxer& wav, void* dst, uint64_t start, uint64_t n);
uint64_t wav_demuxer_read_samples_locked(WavDemuxer& wav, void* dst, uint64_t start, uint64_t n);
// True once a read found the file changed since it was opened; any thread, no lock.
bool wav_demuxer_file_changed(const WavDemuxer& wav);

// Sample format of the stream; AUDIO_PCM_UNSUPPORTED (11) for widths no kernel reads.
AudioPcmDescriptor wav_demuxer_get_descriptor(const WavDemuxer& wav);
