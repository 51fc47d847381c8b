// Preferences file: the input is loaded as the user's preferences file; what the settings
// hold afterwards is written and read back, and must then stay the same text.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/global_settings.h"
#include "settings/panel_settings.h"

namespace {

class OneScreen : public ScreenList {
 public:
  std::vector<PanelRect> screen_frames() const override { return {PanelRect{0, 0, 1920, 1080}}; }
};

std::string g_root;
std::string g_prefs_path;

void remove_root() { std::filesystem::remove_all(g_root); }

void write_prefs(const uint8_t* data, size_t size) {
  FILE* f = fopen(g_prefs_path.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The preferences live in $XDG_CONFIG_HOME/PelmoHapEncoder: a folder of our own in memory.
  char dir[] = "/dev/shm/pelmo-fuzz-prefs-XXXXXX";
  char dir_tmp[] = "/tmp/pelmo-fuzz-prefs-XXXXXX";
  const char* root = mkdtemp(dir);
  if (!root) root = mkdtemp(dir_tmp);
  if (!root) abort();
  g_root = root;
  atexit(remove_root);
  setenv("XDG_CONFIG_HOME", root, 1);
  const std::string folder = std::string(root) + "/PelmoHapEncoder";
  mkdir(folder.c_str(), 0700);
  g_prefs_path = folder + "/pelmo_hap_player_prefs.xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const OneScreen screens;
  write_prefs(data, size);
  GlobalSettings first;
  first.load_xml_settings(screens);
  const std::string text = first.get_xml_str_content();

  write_prefs(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  GlobalSettings second;
  second.load_xml_settings(screens);
  if (second.get_xml_str_content() != text) {
    fprintf(stderr, "preferences changed when read back:\n%s\n---\n%s\n", text.c_str(),
            second.get_xml_str_content().c_str());
    abort();
  }
  return 0;
}
