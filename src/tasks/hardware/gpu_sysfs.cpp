/*
 * Maps the OpenGL vendor and renderer strings to a PCI vendor number, then walks the DRM cards in
 * number order until one has that number in its device's vendor file. The first such card supplies
 * all three traits: headless from its sub-entries, low power from its device's place in the PCI
 * tree, and removable from an attribute file. A software renderer, an unrecognised vendor or no
 * matching card leaves the three at "Unknown".
 */
#include "tasks/hardware/gpu_sysfs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <optional>
#include <regex>
#include <system_error>
#include <utility>
#include <vector>

namespace pelmo::tasks {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  // The lambda takes an unsigned char because tolower is undefined for negative values other than
  // EOF, which bytes above 127 give where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The PCI vendor of the device from the OpenGL strings; none for a software renderer.
std::optional<std::uint32_t> pci_vendor_of(const std::string& vendor, const std::string& renderer) {
  const std::string r = lower(renderer);
  // Must come before the vendor tests: vendor "VMware, Inc." with renderer "llvmpipe" would
  // otherwise give 0x15ad and match a real card.
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"})
    if (has(r, software)) return std::nullopt;
  const std::string all = lower(vendor) + " " + r;
  if (has(all, "nvidia") || has(all, "nouveau")) return 0x10de;
  if (has(all, "intel")) return 0x8086;
  // The longer "ati technologies" is needed because "ati" alone also occurs in "corporation".
  if (has(all, "amd") || has(all, "ati technologies") || has(all, "radeon")) return 0x1002;
  if (has(all, "vmware") || has(all, "svga3d")) return 0x15ad;
  if (has(all, "virgl") || has(all, "virtio")) return 0x1af4;
  return std::nullopt;
}

std::optional<std::string> read_word(const fs::path& file) {
  std::ifstream in(file);
  std::string word;
  // Extraction skips white space and stops at the line end; a file that is missing, unreadable or
  // blank gives none.
  if (!(in >> word)) return std::nullopt;
  return word;
}

// The DRM cards ("card0", "card1", ...), in number order.
std::vector<std::pair<int, fs::path>> drm_cards(const fs::path& sysfs_root) {
  static const std::regex card_name("card([0-9]+)");
  std::vector<std::pair<int, fs::path>> cards;
  std::error_code ec;
  // If the directory can't be opened, the error code makes this an end iterator and the list stays
  // empty.
  for (const fs::directory_entry& entry : fs::directory_iterator(sysfs_root / "class" / "drm", ec)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    // The whole name must match, so a connector such as "card0-DP-1" is not taken for a card.
    if (std::regex_match(name, m, card_name)) cards.emplace_back(std::stoi(m[1].str()), entry.path());
  }
  // Pairs compare by number first, so card2 comes before card10.
  std::sort(cards.begin(), cards.end());
  return cards;
}

std::string connectors_text(const fs::path& card) {
  // A card's display connectors are its sub-entries named "<card>-<connector>".
  const std::string prefix = card.filename().string() + "-";
  std::error_code ec;
  fs::directory_iterator it(card, ec);
  if (ec) return "Unknown";
  for (const fs::directory_entry& entry : it)
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return "No";
  return "Yes";
}

std::string root_bus_text(const fs::path& device) {
  static const std::regex root_bus("pci[0-9a-fA-F]{4}:[0-9a-fA-F]{2}");
  static const std::regex pci_device("[0-9a-fA-F]{4}:[0-9a-fA-F]{2}:[0-9a-fA-F]{2}\\.[0-7]");
  std::error_code ec;
  // Resolves the "device" link to its real place, so the parent is what the device hangs on:
  // "pci0000:00" above 0000:00:02.0 gives "Yes", "0000:00:01.0" above 0000:01:00.0 gives "No".
  const fs::path real = fs::canonical(device, ec);
  if (ec) return "Unknown";
  const std::string parent = real.parent_path().filename().string();
  if (std::regex_match(parent, root_bus)) return "Yes";
  if (std::regex_match(parent, pci_device)) return "No";  // behind a PCIe port: a discrete card
  return "Unknown";
}

std::string removable_text(const fs::path& device) {
  const std::optional<std::string> value = read_word(device / "removable");
  // An empty optional equals neither word and falls through to "Unknown".
  if (value == "removable") return "Yes";
  if (value == "fixed") return "No";
  return "Unknown";
}

}  // namespace

GpuSysfsTraits gpu_sysfs_traits(const fs::path& sysfs_root, const std::string& vendor, const std::string& renderer) {
  GpuSysfsTraits traits;
  const std::optional<std::uint32_t> wanted = pci_vendor_of(vendor, renderer);
  if (!wanted) return traits;
  for (const auto& [number, card] : drm_cards(sysfs_root)) {
    const fs::path device = card / "device";
    const std::optional<std::string> id = read_word(device / "vendor");
    if (!id) continue;
    std::uint32_t value = 0;
    try {
      // Base 16 accepts the "0x" prefix, so "0x8086" compares equal to the number for Intel.
      value = static_cast<std::uint32_t>(std::stoul(*id, nullptr, 16));
    } catch (const std::exception&) {
      continue;
    }
    if (value != *wanted) continue;
    traits.headless = connectors_text(card);
    traits.low_power = root_bus_text(device);
    traits.removable = removable_text(device);
    // Of two cards from one vendor, the lower numbered one answers.
    return traits;
  }
  return traits;
}

}  // namespace pelmo::tasks
