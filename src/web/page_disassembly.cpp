// Packs the way back for the browser page (see page_disassembly.h). The
// links come from assembling each statement's source again: the bytes each
// source line writes are matched, in order, with the bytes of the elements
// of the host statement.
#include "web/page_disassembly.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "assembly/assemble.h"
#include "common/include_files.h"
#include "disasm/disassemble.h"
#include "disasm/host_reader.h"
#include "web/page_packing.h"

namespace {

struct LineLink {
  std::uint32_t host = 0;
  std::uint32_t source = 0;
  friend bool operator<(const LineLink& a, const LineLink& b) {
    return a.source != b.source ? a.source < b.source : a.host < b.host;
  }
  friend bool operator==(const LineLink&, const LineLink&) = default;
};

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// An ORG line moves the location counter without writing a byte.
bool IsOriginLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line.substr(first, 3) != "ORG") return false;
  return first + 3 == line.size() || line[first + 3] == ' ' || line[first + 3] == '\t';
}

// The part of the whole source written for one statement: its first line
// in the whole source and its lines.
struct StatementPart {
  std::uint32_t firstLine = 1;
  std::vector<std::string_view> lines;
};

// With more than one statement each part follows a line
// "; ==== statement K of N, ..." (and an empty line ends the part before).
std::vector<StatementPart> StatementParts(const std::vector<std::string_view>& lines, std::size_t count) {
  std::vector<StatementPart> parts;
  if (count == 1) {
    parts.push_back({1, lines});
    return parts;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string marker = "; ==== statement " + std::to_string(parts.size() + 1) + " of ";
    if (lines[i].substr(0, marker.size()) == marker) {
      if (!parts.empty() && !parts.back().lines.empty() && parts.back().lines.back().empty()) {
        parts.back().lines.pop_back();
      }
      parts.push_back({static_cast<std::uint32_t>(i + 2), {}});
    } else if (!parts.empty()) {
      parts.back().lines.push_back(lines[i]);
    }
  }
  return parts;
}

void LinkStatement(const HostStatement& statement, const StatementPart& part, std::vector<LineLink>& links) {
  links.push_back({statement.line, part.firstLine});
  if (part.firstLine > 1) links.push_back({statement.line, part.firstLine - 1});
  std::string text;
  for (std::string_view line : part.lines) {
    text.append(line);
    text += '\n';
  }
  AssemblyOptions run;
  run.language = statement.language;
  run.recordWrittenSpans = true;
  const NoIncludeFiles noFiles;
  run.includeFiles = &noFiles;
  const AssemblyOutput output = AssembleText(text, run, DefaultRunLimits());
  // Where each element's bytes begin; both walk the statement's bytes from
  // its first.
  std::vector<std::size_t> starts;
  std::size_t total = 0;
  for (std::size_t e = 0; e < statement.elements.size(); ++e) {
    starts.push_back(total);
    total += statement.elements.WidthOf(e);
  }
  std::size_t first = 0;  // the first element not wholly before the span
  std::size_t offset = 0;
  for (const WrittenSpan& span : output.writtenSpans) {
    if (span.line == 0 || span.line > part.lines.size() || IsOriginLine(part.lines[span.line - 1])) continue;
    const std::size_t end = offset + (span.addressEnd > span.addressBegin ? span.addressEnd - span.addressBegin : 0);
    while (first < starts.size() && starts[first] + statement.elements.WidthOf(first) <= offset) ++first;
    for (std::size_t e = first; e < starts.size() && starts[e] < end; ++e) {
      links.push_back({statement.elements.LineOf(e), part.firstLine + span.line - 1});
    }
    offset = end;
  }
}

}  // namespace

std::string DisassembleForPage(std::string_view text, std::string_view inputName, std::uint32_t options) {
  DisassembleOptions run;
  run.exact = (options & kPageOptionExact) != 0;
  run.inputName = std::string(inputName);
  const DisassembleResult result = DisassembleText(text, run);
  std::vector<LineLink> links;
  if (result.ok()) {
    const HostReading reading = ReadHostStatements(text);
    const std::vector<std::string_view> lines = SplitLines(result.source);
    const std::vector<StatementPart> parts = StatementParts(lines, reading.statements.size());
    try {
      for (std::size_t i = 0; i < parts.size() && i < reading.statements.size(); ++i) {
        LinkStatement(reading.statements[i], parts[i], links);
      }
    } catch (const std::bad_alloc&) {
      links.clear();  // the source without its links
    }
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
  }
  std::string packed;
  PutText(packed, result.source);
  PutDiagnostics(packed, result.diagnostics);
  PutNumber(packed, static_cast<std::uint32_t>(links.size()));
  for (const LineLink& link : links) {
    PutNumber(packed, link.host);
    PutNumber(packed, link.source);
  }
  return packed;
}
