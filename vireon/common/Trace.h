#pragma once
// Diagnostic trace hook: takes one fixed text ("Start DSP", "send command ok", ...)
// and discards it. Nothing is logged.
namespace vireon {
inline void Trace(const char* /*text*/) {}
}  // namespace vireon
