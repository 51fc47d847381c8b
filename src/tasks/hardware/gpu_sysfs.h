// What Linux tells of the graphics device behind the OpenGL renderer, read from sysfs: the
// DRM card of the renderer's vendor, whether it drives displays, whether it is wired into
// the chipset (an integrated, low-power GPU) and whether it can be unplugged. Each answer
// is "Yes", "No" or "Unknown" (no such card, as for a software renderer, or nothing that
// tells).
#pragma once

#include <filesystem>
#include <string>

namespace pelmo::tasks {

struct GpuSysfsTraits {
  std::string headless = "Unknown";   // no display connector
  std::string low_power = "Unknown";  // on a PCI root bus, as chipset graphics are
  std::string removable = "Unknown";  // the PCI device's "removable" attribute
  bool operator==(const GpuSysfsTraits&) const = default;
};

// `sysfs_root` is "/sys" on a running system; `vendor` and `renderer` are the OpenGL
// strings of the device.
GpuSysfsTraits gpu_sysfs_traits(const std::filesystem::path& sysfs_root, const std::string& vendor,
                                const std::string& renderer);

}  // namespace pelmo::tasks
