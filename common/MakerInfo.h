#pragma once

// Who makes Sinkwin, as both programs' About boxes and version texts show it. One place, so the
// address the links open and the address they display never drift apart.
namespace MakerInfo {

inline constexpr char kWebPage[] = "https://sinkwin.example.org/";
inline constexpr char kCopyright[] = "© 2026 Sinkwin developers";

} // namespace MakerInfo
