/*
 * Builds a callable that keeps its own folder path and loads a picture per call.
 */
#include "playback/renderer/renderer_pictures.h"

#include "processing/image/png_read.h"

RendererPictureLoader renderer_png_picture_loader(std::string pictures_dir) {
  return [dir = std::move(pictures_dir)](const std::string& name) {
    return image_file_load_png(dir + "/" + name + ".png");
  };
}
