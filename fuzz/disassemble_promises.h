// What the way back promises, whatever its input: the source written for a
// statement assembles without errors to an equivalent statement, one whose
// bytes are the same wherever the host compiler places the code and whatever
// values the host names get. The fuzz target of the disassembler and the
// tests share the promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/assemble.h"
#include "disasm/disassemble.h"
#include "disasm/host_reader.h"

// The options byte that begins every fuzz input of the disassembler.
enum DisassembleFuzzBit : std::uint8_t {
  kDisassembleBinary = 1,  // the rest is raw bytes, not a host text
  kDisassembleExact = 2,
  kDisassemblePascal = 4,  // raw bytes: assemble the source for Pascal (else Modula-2)
};

// How a host compiler would resolve the code: the address of its first byte
// and a value for each host name, chosen by the name.
struct HostPlacement {
  std::int32_t base = 0;
  std::uint32_t nameSeed = 0;
};

inline std::int32_t HostNameValue(std::string_view name, std::uint32_t seed) {
  std::uint32_t h = 2166136261u ^ seed;
  for (char c : name) {
    char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    h = (h ^ static_cast<std::uint8_t>(u)) * 16777619u;
  }
  return static_cast<std::int32_t>(h & 0xFFFF);
}

// The bytes of the statement once the host compiler has placed it.
inline std::vector<std::uint8_t> ResolveStatement(const HostStatement& statement, const HostPlacement& placement) {
  std::vector<std::uint8_t> bytes;
  for (const HostElement& e : statement.elements) {
    auto location = static_cast<std::uint32_t>(placement.base) + static_cast<std::uint32_t>(bytes.size());
    std::uint32_t value = static_cast<std::uint32_t>(e.constant) + static_cast<std::uint32_t>(e.locationCount) * location;
    for (const HostName& n : e.names) {
      value += static_cast<std::uint32_t>(n.sign) * static_cast<std::uint32_t>(HostNameValue(n.spelling, placement.nameSeed));
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
    if (e.width == 2) bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return bytes;
}

inline constexpr HostPlacement kPlacements[] = {{0x4000, 1}, {0x7123, 77}};

// The first promise broken by the source written for one statement (or for
// raw bytes), or nullptr. original holds the statement as the input gave it.
inline const char* BrokenSourcePromise(const HostStatement& original, const DisassembleResult& result,
                                       TargetLanguage language) {
  AssemblyOutput out = AssembleText(result.source, language, false);
  if (out.runtimeError != 0) return "the source written ends its assembly with a run-time error";
  if (out.errorCount != 0) return "the source written does not assemble without errors";
  HostReading back = ReadHostStatements(out.inl);
  if (!back.errors.empty() || back.statements.size() > 1) return "the assembled statement cannot be read back";
  HostStatement empty;
  const HostStatement& assembled = back.statements.empty() ? empty : back.statements[0];
  for (const HostPlacement& placement : kPlacements) {
    std::vector<std::uint8_t> want = ResolveStatement(original, placement);
    std::vector<std::uint8_t> got = ResolveStatement(assembled, placement);
    if (want.size() != got.size()) return "the assembled statement has another length";
    std::vector<bool> mayDiffer(want.size(), false);
    for (const ChangedBytes& c : result.changed) {
      for (std::size_t i = c.offset; i < c.offset + c.length && i < want.size(); ++i) mayDiffer[i] = true;
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (want[i] != got[i] && !mayDiffer[i]) return "the assembled statement has other bytes";
    }
  }
  return nullptr;
}

// Statements checked in one input, so that a long input stays quick.
inline constexpr std::size_t kMaxCheckedStatements = 8;

inline const char* BrokenDisassemblePromise(std::string_view input) {
  if (input.empty()) return nullptr;
  const auto bits = static_cast<std::uint8_t>(input[0]);
  input.remove_prefix(1);
  DisassembleOptions options;
  options.exact = (bits & kDisassembleExact) != 0;
  if ((bits & kDisassembleBinary) != 0) {
    options.binary = true;
    options.origin = static_cast<std::int32_t>((bits >> 4) * 0x1000);
    DisassembleResult result = DisassembleText(input, options);
    if (!result.ok()) return "raw bytes are refused";
    HostStatement original;
    for (char c : input) {
      HostElement e;
      e.constant = static_cast<std::uint8_t>(c);
      original.elements.push_back(e);
    }
    TargetLanguage language = (bits & kDisassemblePascal) != 0 ? TargetLanguage::Pascal : TargetLanguage::Modula2;
    return BrokenSourcePromise(original, result, language);
  }
  DisassembleResult all = DisassembleText(input, options);
  HostReading reading = ReadHostStatements(input);
  if (reading.errors.empty() != all.diagnostics.empty() && !reading.errors.empty()) {
    return "a reading error is not reported";
  }
  for (const Diagnostic& d : all.diagnostics) {
    if (d.line == 0 && d.column != 0) return "an error with a column but no line";
    if (d.message.empty()) return "an error without a message";
  }
  if (!all.ok()) return nullptr;
  if (all.source.empty()) return "no source and no error";
  std::size_t count = std::min(reading.statements.size(), kMaxCheckedStatements);
  for (std::size_t i = 0; i < count; ++i) {
    options.statement = i + 1;
    DisassembleResult one = DisassembleText(input, options);
    if (!one.ok()) return "a statement is refused alone but not among the others";
    if (const char* broken = BrokenSourcePromise(reading.statements[i], one, reading.statements[i].language)) {
      return broken;
    }
  }
  return nullptr;
}
