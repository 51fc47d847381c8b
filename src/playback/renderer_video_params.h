// The renderer's movie parameters from the open file.
#pragma once

#include "playback/file/file_to_play.h"
#include "playback/player_video_draw_calc.h"

// Size, texture descriptor, codec and sub-codec, alpha and its interpretation, and the crop
// box of the file's own metadata.
RendererVideoParams renderer_video_params_from_file(FileToPlay* file);
