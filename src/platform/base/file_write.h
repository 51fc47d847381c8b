// Folder creation and atomic file replacement.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Creates `path` with every missing intermediate folder (mode 0777 less the umask).
// An existing folder counts as success. On failure returns false and sets `*error`
// to the system's text.
bool create_folder_with_intermediates(const std::string& path, std::string* error);

// Replaces the file at `path` by `bytes` so that a reader sees either the old file or
// the whole new one: the bytes go to a temporary file in the same folder, are flushed
// to disk, and the temporary file is then renamed over `path`. On failure the old
// file is left as it was, the temporary file is removed, and `*error` says what
// failed. A new file gets mode 0666 less the umask; an existing file keeps its mode.
// When `path` is a symbolic link, the file at the end of its links is replaced (its
// temporary file beside it) and the link stays.
bool write_file_atomically(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace pelmo
