/*
 * Finds pictures by name in the resources folder and keeps each decoded image in a cache for later
 * calls. The lookups by ratio and by point size both go through named_picture(), which checks the
 * name and the hidden set before load() touches the cache or the disk. One mutex guards the cache
 * and the hidden set.
 */
#include "platform/ui/pictures.h"

#include <QString>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/ui/ui_app.h"

namespace pelmo::ui {
namespace {

std::mutex g_mutex;
std::map<std::string, QImage, std::less<>> g_cache;  // keyed by resolved path
std::set<std::string, std::less<>> g_hidden;

// The caller must hold g_mutex, as this reads and fills g_cache. Failures are not cached, so a
// missing file is looked for again on the next call.
std::optional<QImage> load(const std::filesystem::path& path) {
  std::string key = path.string();
  auto it = g_cache.find(key);
  if (it != g_cache.end()) return it->second;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  QImage image(QString::fromStdString(key));
  if (image.isNull()) return std::nullopt;
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  g_cache.emplace(key, image);
  return image;
}

}  // namespace

std::optional<QImage> named_picture(std::string_view name) {
  // Names are plain file names of the bundle: nothing that leaves the folder.
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
    return std::nullopt;
  std::lock_guard lock(g_mutex);
  if (g_hidden.count(name)) return std::nullopt;
  std::filesystem::path dir = resources_dir() / "pictures";
  std::filesystem::path path = dir / std::string(name);
  if (auto image = load(path)) return image;
  if (!path.has_extension()) return load(dir / (std::string(name) + ".png"));
  return std::nullopt;
}

// "A.png" -> "A@2x.png", "A" -> "A@2x".
static std::string double_name(std::string_view name) {
  std::string n(name);
  std::size_t dot = n.rfind('.');
  if (dot == std::string::npos) return n + "@2x";
  return n.substr(0, dot) + "@2x" + n.substr(dot);
}

std::optional<QImage> named_picture_for_ratio(std::string_view name, double device_pixel_ratio) {
  if (device_pixel_ratio >= 1.5) {
    std::string hidden_check(name);
    bool hidden;
    {
      std::lock_guard lock(g_mutex);
      hidden = g_hidden.count(hidden_check) > 0;
    }
    if (!hidden)
      if (auto image = named_picture(double_name(name))) return image;
  }
  return named_picture(name);
}

std::optional<Size> named_picture_point_size(std::string_view name) {
  if (auto image = named_picture(name)) return Size{double(image->width()), double(image->height())};
  {
    std::lock_guard lock(g_mutex);
    if (g_hidden.count(name)) return std::nullopt;
  }
  // Halved as doubles, so an odd width keeps its half: 25 pixels give 12.5 points.
  if (auto image = named_picture(double_name(name)))
    return Size{image->width() / 2.0, image->height() / 2.0};
  return std::nullopt;
}

void hide_picture_name(std::string name) {
  std::lock_guard lock(g_mutex);
  g_hidden.insert(std::move(name));
}

void unhide_picture_names() {
  std::lock_guard lock(g_mutex);
  g_hidden.clear();
}

}  // namespace pelmo::ui
