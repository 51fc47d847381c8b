// Reads of the movie's bytes that tell a file changed under the reader.
#include "media/mov/mov_demuxer.h"

bool mov_demuxer_file_changed(const Mov_Demuxer* d) { return d && d->file_watch.changed(); }

void mov_demuxer_read_at(Mov_Demuxer* d, void* buffer, uint64_t offset, uint64_t length) {
  if (d->read_pace && *d->read_pace) (*d->read_pace)(length);
  file_read_watched(d->pfile, d->file_watch, d->filepath, buffer, offset, length);
}
