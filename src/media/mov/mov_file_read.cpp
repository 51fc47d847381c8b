// Reads of the movie's bytes that tell a file changed under the reader.
#include <atomic>

#include "media/console/engine_console.h"
#include "media/mov/mov_demuxer.h"

namespace {

std::atomic_ref<bool> changed_flag(const Mov_Demuxer* d) {
  return std::atomic_ref<bool>(const_cast<bool&>(d->file_changed));
}

[[noreturn]] void mark_changed(Mov_Demuxer* d) {
  if (!changed_flag(d).exchange(true))
    engine_printf("ERROR : File changed on disk : %s\n", d->filepath ? d->filepath : "");
  throw MovFileChangedError();
}

}  // namespace

bool mov_demuxer_file_changed(const Mov_Demuxer* d) { return d && changed_flag(d).load(); }

void mov_demuxer_read_at(Mov_Demuxer* d, void* buffer, uint64_t offset, uint64_t length) {
  if (changed_flag(d).load()) throw MovFileChangedError();
  if (d->read_pace && *d->read_pace) (*d->read_pace)(length);
  try {
    file_read_at(d->pfile, buffer, offset, length);
  } catch (const std::runtime_error&) {
    // The end of the file came before the end of bytes that were inside it when it was
    // opened: it shrank.
    const bool shrank = d->pfile && feof(d->pfile) && offset + length <= d->filesize;
    if (shrank || !file_stamp_holds(d->pfile, d->file_stamp)) mark_changed(d);
    throw;
  }
  // After the read: a write that brought other bytes before it ended has changed the
  // modification time by then.
  if (!file_stamp_holds(d->pfile, d->file_stamp)) mark_changed(d);
}
