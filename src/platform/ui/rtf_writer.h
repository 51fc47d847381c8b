// RTF documents of styled text runs (the reports of the analyses and of the hardware
// panel). Each run keeps its font, size in points and colour; "\n" breaks the line;
// text beyond ASCII is written as Unicode escapes. A bundle font name such as
// "Roboto-LightItalic" is written as its family ("Roboto Light") with bold and italic
// flags, the form word processors find the installed face by.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/rich_text_log.h"

namespace pelmo::ui {

// `force_black`: the colour table holds black alone and every run uses it.
std::string rtf_from_runs(const std::vector<TextRun>& runs, bool force_black);

// Writes the document atomically (a reader sees the old file or the whole new one).
// False with `*error` set when it fails.
bool write_rtf_file(const std::string& path, const std::vector<TextRun>& runs, bool force_black,
                    std::string* error);

}  // namespace pelmo::ui
