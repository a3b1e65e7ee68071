// The byte layout of what the page's module hands its script: 32-bit
// little-endian numbers, and strings as their byte length and their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic_log.h"

// The page's script names the severities by these numbers.
static_assert(static_cast<int>(Severity::Error) == 0 && static_cast<int>(Severity::Warning) == 1 &&
              static_cast<int>(Severity::Note) == 2);

inline void PutNumber(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

inline void PutText(std::string& out, std::string_view text) {
  PutNumber(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// Count, then for each: severity, line, column, message, text, note count,
// then for each note: line, column, text.
inline void PutDiagnostics(std::string& out, const std::vector<Diagnostic>& diagnostics) {
  PutNumber(out, static_cast<std::uint32_t>(diagnostics.size()));
  for (const Diagnostic& diagnostic : diagnostics) {
    PutNumber(out, static_cast<std::uint32_t>(diagnostic.severity));
    PutNumber(out, diagnostic.line);
    PutNumber(out, diagnostic.column);
    PutText(out, diagnostic.message);
    PutText(out, diagnostic.text);
    PutNumber(out, static_cast<std::uint32_t>(diagnostic.notes.size()));
    for (const DiagnosticNote& note : diagnostic.notes) {
      PutNumber(out, note.line);
      PutNumber(out, note.column);
      PutText(out, note.text);
    }
  }
}
