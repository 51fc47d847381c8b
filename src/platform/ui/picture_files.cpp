/*
 * Reads a picture file, its path taken as UTF-8, either for its size alone or as a layer's
 * contents; nothing is cached between calls.
 */
#include "platform/ui/picture_files.h"

#include <QImage>
#include <QImageReader>
#include <QString>

namespace pelmo::ui {
namespace {

QString qpath(std::string_view path) {
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace

std::optional<Size> picture_file_size(std::string_view path) {
  if (path.empty()) return std::nullopt;
  QImageReader reader(qpath(path));
  // Asks the format for its size without decoding the pixels; a format that cannot tell gives an
  // invalid size.
  const QSize size = reader.size();
  if (!reader.canRead() || !size.isValid() || size.isEmpty()) return std::nullopt;
  return Size{double(size.width()), double(size.height())};
}

bool set_layer_contents_from_file(Layer& layer, std::string_view path) {
  if (path.empty()) return false;
  QImage image(qpath(path));
  if (image.isNull()) return false;
  layer.set_contents(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return true;
}

}  // namespace pelmo::ui
