#pragma once
// Package information, kept in one place: the window, the bridge's `app.info`, the command line
// and the updater all read it from here.
namespace velnor::appinfo {

inline constexpr const char* kProductName = "Velnor";
inline constexpr const char* kVersion = "0.3.0";
inline constexpr const char* kDescription = "Velnor \u2014 Write the stories only you can tell";
// Names the per-user data folder.
inline constexpr const char* kIdentifier = "com.velnor.app";
inline constexpr const char* kDatabaseUrl = "sqlite:velnor.db";

}  // namespace velnor::appinfo
