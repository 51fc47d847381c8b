// What the hardware report reads of the GPU from sysfs, on a fake tree laid out as the
// kernel lays it out: an integrated Intel card with a display connector on the PCI root
// bus, an NVIDIA card behind a PCIe port with no connector, and an AMD card that is no PCI
// device and says nothing of being removable.
#include "tasks/hardware/gpu_sysfs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/temp_dir.h"

namespace pelmo::tasks {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// class/drm/<card> -> devices/.../drm/<card>, whose "device" links to the PCI device.
void add_card(const fs::path& root, const std::string& card, const std::string& device_dir,
              const std::string& vendor, const std::string& removable, bool connector) {
  const fs::path device = root / "devices" / device_dir;
  write(device / "vendor", vendor + "\n");
  if (!removable.empty()) write(device / "removable", removable + "\n");
  const fs::path card_dir = device / "drm" / card;
  fs::create_directories(card_dir);
  if (connector) write(card_dir / (card + "-eDP-1") / "status", "connected\n");
  fs::create_directory_symlink(device, card_dir / "device");
  fs::create_directories(root / "class" / "drm");
  fs::create_directory_symlink(card_dir, root / "class" / "drm" / card);
}

class GpuSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    add_card(root, "card0", "pci0000:00/0000:00:02.0", "0x8086", "fixed", true);
    add_card(root, "card1", "pci0000:00/0000:00:01.0/0000:01:00.0", "0x10de", "removable", false);
    add_card(root, "card2", "platform/gpu", "0x1002", "unknown", true);
    write(root / "class" / "drm" / "renderD128" / "device" / "vendor", "0x10de\n");  // not a card
  }
  pelmo::testing::TempDir dir;
  fs::path root = dir.path();
};

TEST_F(GpuSysfs, EachLineFromTheCardOfTheRenderersVendor) {
  const struct {
    const char* vendor;
    const char* renderer;
    GpuSysfsTraits expected;  // headless, low power, removable
  } cases[] = {
      {"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", {"No", "Yes", "No"}},
      {"NVIDIA Corporation", "NVIDIA GeForce RTX 3060/PCIe/SSE2", {"Yes", "No", "Yes"}},
      {"AMD", "AMD Radeon RX 6600 (navi23, LLVM 15.0.7, DRM 3.49)", {"No", "Unknown", "Unknown"}},
      // Software renderers have no device, whatever cards the machine has.
      {"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", {"Unknown", "Unknown", "Unknown"}},
      {"Intel", "softpipe", {"Unknown", "Unknown", "Unknown"}},
      // A vendor with no card, and one that names no known maker.
      {"VMware, Inc.", "SVGA3D; build: RELEASE", {"Unknown", "Unknown", "Unknown"}},
      {"Someone", "Some GPU", {"Unknown", "Unknown", "Unknown"}},
  };
  for (const auto& c : cases) EXPECT_EQ(gpu_sysfs_traits(root, c.vendor, c.renderer), c.expected) << c.renderer;
}

TEST_F(GpuSysfs, NoDrmFolderTellsNothing) {
  EXPECT_EQ(gpu_sysfs_traits(root / "missing", "Intel", "Mesa Intel(R) UHD Graphics 620"), GpuSysfsTraits{});
}

}  // namespace
}  // namespace pelmo::tasks
