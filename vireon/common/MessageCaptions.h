#pragma once
// Captions of the messages the program shows (the title of a message box, the
// "caption:" prefix on the command line). Every report names its caption from here.

namespace vireon {

inline constexpr const char* kCaptionProgram = "Vireon";
inline constexpr const char* kCaptionAttention = "Attention";
inline constexpr const char* kCaptionError = "Error";
inline constexpr const char* kCaptionExport = "Export";
inline constexpr const char* kCaptionSqliteError = "SQLite Error";
inline constexpr const char* kCaptionInsert = "SQLite Error - Insert";
inline constexpr const char* kCaptionUpdate = "SQLite Error - update";
inline constexpr const char* kCaptionDelete = "SQLite Error - DELETE";
inline constexpr const char* kCaptionGetSerial = "SQLite Error - get serial";

}  // namespace vireon
