/*
 * Loads an image once into a constant Native that copies of a Picture share, and hands it to a
 * layer as its contents. Both factories return nothing when there is no usable image, since
 * native() dereferences its pointer unchecked.
 */
#include "platform/ui/picture.h"

#include <QImage>
#include <QString>

#include "platform/ui/pictures.h"

namespace pelmo::ui {

struct Picture::Native {
  QImage image;
};

std::optional<Picture> Picture::named(std::string_view name) {
  // Contents are stretched over the bounds: the sharper version serves every ratio.
  std::optional<QImage> image = named_picture_for_ratio(name, 2.0);
  std::optional<Size> size = named_picture_point_size(name);
  if (!image || !size || size->width <= 0 || size->height <= 0) return std::nullopt;
  return Picture(std::make_shared<const Native>(Native{std::move(*image)}), *size);
}

std::optional<Picture> Picture::from_file(std::string_view path) {
  if (path.empty()) return std::nullopt;
  QImage image(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
  const Size size{double(image.width()), double(image.height())};
  return Picture(std::make_shared<const Native>(Native{image.convertToFormat(QImage::Format_ARGB32_Premultiplied)}),
                 size);
}

void set_layer_contents(Layer& layer, const Picture& picture) { layer.set_contents(picture.native().image); }

}  // namespace pelmo::ui
