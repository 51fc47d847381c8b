// The texts that name the product in its windows.
#pragma once

namespace pelmo::app {

inline constexpr const char* kProductName = "Pelmo HAP Player";
inline constexpr const char* kProductVersion = "2.1.1";
inline constexpr const char* kProductWebsite = "https://pelmo-player.org";
inline constexpr const char* kProductCopyright = "Copyright \u00a9 2026 The Pelmo HAP Player developers";

}  // namespace pelmo::app
