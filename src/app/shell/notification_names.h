// The names of the program's own notifications on the default notification centre.
#pragma once

namespace pelmo::app {

inline constexpr const char* kOpenFileNotif = "openFileNotif";          // object: the path
inline constexpr const char* kAppWillTerminate = "appWillTerminate";
inline constexpr const char* kAppBecomeActiv = "appBecomeActiv";
inline constexpr const char* kAppBecomeInactiv = "appBecomeInactiv";
inline constexpr const char* kAudioOutputEvent = "audioOutputEvent";
inline constexpr const char* kAudioBufferSeekEnd = "audioBufferSeekEnd";
inline constexpr const char* kAudioMonitorMuteSoloChanged = "audioMonitorMuteSoloChanged";
inline constexpr const char* kAudioMonitorGain = "audioMonitorGain";   // object: gain in dB (float)

}  // namespace pelmo::app
