// Reading the execution case table; a line that cannot be read is collected
// as an error with its place, so a typing slip in the table fails loudly.
#include "execution_cases.h"

#include <cctype>
#include <string_view>
#include <sstream>

namespace {

// CS, SS and SP belong to the host: the driver sets them.
constexpr std::string_view kSettable[] = {"AX", "BX", "CX", "DX", "SI", "DI", "BP", "DS", "ES", "FLAGS"};
// An expectation may also name SP, SS and CS, which a case cannot set.
constexpr std::string_view kReadable[] = {"AX", "BX", "CX", "DX", "SI", "DI", "BP",
                                          "SP", "DS", "ES", "SS", "CS", "FLAGS"};
// The S in these names is no hex digit, so none of them can be mistaken for a numeric segment.
constexpr std::string_view kSegments[] = {"ES", "CS", "SS", "DS"};

// Taking the array by reference lets N be deduced, so lists of different lengths share this one
// search.
template <std::size_t N>
bool Contains(const std::string_view (&names)[N], std::string_view name) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

bool IsFlag(std::string_view name) {
  for (const FlagBit& flag : kFlagBits) {
    if (name == flag.name) return true;
  }
  return false;
}

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One to four hex digits, so the value fits 16 bits. The digits are checked first because
// std::stoul by itself would also take a sign, leading blanks or a 0x prefix.
std::optional<std::uint16_t> ParseHex(const std::string& text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return static_cast<std::uint16_t>(std::stoul(text, nullptr, 16));
}

// Pairs of hex digits and 'quoted' text, separated by blanks.
std::optional<std::vector<std::uint8_t>> ParseBytes(const std::string& text) {
  // Empty text gives an empty list, not a failure; a caller that needs at least one byte checks
  // for that itself.
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
    } else if (text[i] == '\'') {
      std::size_t close = text.find('\'', i + 1);
      if (close == std::string::npos) return std::nullopt;
      // There is no escape inside quotes: the next quote closes the text, and '' adds no bytes.
      for (std::size_t k = i + 1; k < close; ++k) bytes.push_back(static_cast<std::uint8_t>(text[k]));
      i = close + 1;
    } else {
      // A token runs to the next blank, so 41'A' is refused as one bad token, while 'A'41 gives
      // two bytes.
      std::size_t end = text.find_first_of(" \t", i);
      if (end == std::string::npos) end = text.size();
      std::string token = text.substr(i, end - i);
      auto value = ParseHex(token);
      // ParseHex takes one to four digits, but a byte must have exactly two: 5 and 0005 are both
      // refused.
      if (token.size() != 2 || !value) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(*value));
      i = end;
    }
  }
  return bytes;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Expects text without leading blanks, otherwise the first word comes out empty. The rest is
// trimmed, so it can be split again.
std::pair<std::string, std::string> SplitFirstWord(const std::string& text) {
  std::size_t blank = text.find_first_of(" \t");
  if (blank == std::string::npos) return {text, {}};
  return {text.substr(0, blank), Trim(text.substr(blank))};
}

// A colon selects the form segment:offset; without one the text is a variable name with an
// optional +hex offset. Names are looked up among the variables read so far, so a variable line
// must stand before the poke or check that uses it.
std::optional<MemoryPlace> ParsePlace(const std::string& text, const ExecutionCase& c) {
  MemoryPlace place;
  place.text = text;
  std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    std::string segment = text.substr(0, colon);
    auto offset = ParseHex(text.substr(colon + 1));
    if (!offset) return std::nullopt;
    place.offset = *offset;
    if (Contains(kSegments, segment)) {
      // A register is kept by name and turned into a number only in LinearOf, so a set line
      // further down still counts.
      place.segment = segment;
    } else if (auto value = ParseHex(segment)) {
      place.segmentValue = *value;
    } else {
      return std::nullopt;
    }
    return place;
  }
  std::size_t plus = text.find('+');
  std::string name = text.substr(0, plus);
  std::uint16_t extra = 0;
  if (plus != std::string::npos) {
    auto value = ParseHex(text.substr(plus + 1));
    if (!value) return std::nullopt;
    extra = *value;
  }
  for (const HostVariable& variable : c.variables) {
    if (variable.name == name) {
      place.segment = "DS";
      // The sum wraps within 16 bits: address FFFE plus 4 gives offset 0002.
      place.offset = static_cast<std::uint16_t>(variable.address + extra);
      return place;
    }
  }
  return std::nullopt;
}

// NAME=VALUE pairs separated by blanks.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseAssignments(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    std::size_t equals = word.find('=');
    // The name must not be empty, but the value may be: AX= passes here and is refused by the
    // callers.
    if (equals == std::string::npos || equals == 0) return std::nullopt;
    pairs.emplace_back(word.substr(0, equals), word.substr(equals + 1));
  }
  return pairs;
}

// Reads one directive line into the case; false when it cannot be read.
bool ReadDirective(const std::string& keyword, const std::string& rest, ExecutionCase& c) {
  // The case is filled while reading, so values ahead of a bad one stay in it: set AX=1 QQ=2
  // stores AX and then returns false. The caller records the error.
  if (keyword == "lang") {
    if (rest != "P" && rest != "M" && rest != "PM") return false;
    c.pascal = rest.find('P') != std::string::npos;
    c.modula2 = rest.find('M') != std::string::npos;
    return true;
  }
  if (keyword == "identical") {
    c.identical = true;
    return rest.empty();
  }
  if (keyword == "routine" || keyword == "variable") {
    auto [name, tail] = SplitFirstWord(rest);
    auto [offsetText, bytesText] = SplitFirstWord(tail);
    auto offset = ParseHex(offsetText);
    auto bytes = ParseBytes(bytesText);
    // A missing offset is refused because ParseHex fails on empty text; missing bytes are accepted
    // as an empty list.
    if (name.empty() || !offset || !bytes) return false;
    if (keyword == "routine") {
      c.routines.push_back({name, *offset, *bytes});
    } else {
      c.variables.push_back({name, *offset, *bytes});
    }
    return true;
  }
  if (keyword == "frame") {
    std::vector<std::uint16_t> words;
    std::istringstream in(rest);
    for (std::string word; in >> word;) {
      auto value = ParseHex(word);
      if (!value) return false;
      words.push_back(*value);
    }
    // A second frame line replaces the first, whereas keys lines add up.
    c.frame = words;
    return true;
  }
  if (keyword == "set" || keyword == "expect") {
    auto pairs = ParseAssignments(rest);
    if (!pairs) return false;
    for (const auto& [name, valueText] : *pairs) {
      // Single flags go into a map of their own and take only 0 or 1. They are tried before the
      // register names, and only for expect.
      if (keyword == "expect" && IsFlag(name)) {
        if (valueText != "0" && valueText != "1") return false;
        c.flags[name] = valueText == "1";
        continue;
      }
      auto value = ParseHex(valueText);
      // The two keywords use different lists: expect SP=0100 is accepted, set SP=0100 is not.
      if (!value || !(keyword == "set" ? Contains(kSettable, name) : Contains(kReadable, name))) return false;
      (keyword == "set" ? c.initial : c.expected)[name] = *value;
    }
    return true;
  }
  if (keyword == "poke" || keyword == "check") {
    auto [placeText, bytesText] = SplitFirstWord(rest);
    auto place = ParsePlace(placeText, c);
    auto bytes = ParseBytes(bytesText);
    // Without the test for empty bytes, a check line lacking its data would compare nothing and go
    // unnoticed.
    if (!place || !bytes || bytes->empty()) return false;
    (keyword == "poke" ? c.pokes : c.checks).push_back({*place, *bytes});
    return true;
  }
  if (keyword == "calls") {
    auto pairs = ParseAssignments(rest);
    if (!pairs) return false;
    for (const auto& [name, count] : *pairs) {
      // Counts are decimal, unlike the hex values elsewhere. std::stoi would accept a sign or stop
      // quietly at trailing text, hence the digit test.
      if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return false;
      c.calls[name] = std::stoi(count);
    }
    return true;
  }
  if (keyword == "keys") {
    std::istringstream in(rest);
    for (std::string token; in >> token;) {
      // Tokens are split at blanks before quotes are looked at, so quoted text here cannot contain
      // a blank, unlike in ParseBytes.
      if (token.size() >= 2 && token.front() == '\'' && token.back() == '\'') {
        for (std::size_t i = 1; i + 1 < token.size(); ++i) c.keys.push_back(static_cast<std::uint8_t>(token[i]));
        continue;
      }
      auto value = ParseHex(token);
      // Two digits give a word with a zero high byte, four digits the whole word: 41 is stored as
      // 0041. One or three digits are refused.
      if (!value || (token.size() != 2 && token.size() != 4)) return false;
      c.keys.push_back(*value);
    }
    return true;
  }
  if (keyword == "prints") {
    c.prints = Unescape(rest);
    return true;
  }
  return false;
}

}  // namespace

// Reads line by line in two states: inside a block, lines are collected as text; outside, each is
// a directive for the latest case. Reading goes on after an error, so one pass reports every
// unreadable line with its place.
CaseTable ReadCaseTable(const std::string& text, const std::string& origin, const std::string& implicitName) {
  CaseTable table;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Points into the last element of table.cases. Adding a case could move the elements, but none
  // is added while a block is open, because block lines are consumed before keywords are looked
  // at.
  std::string* block = nullptr;  // the source or nasm block being read
  auto where = [&] { return origin + ":" + std::to_string(number); };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comes before the trimming and the comment test, so blank lines, indentation and lines
    // starting with # reach the block unchanged.
    if (block != nullptr) {
      // The comparison is case-sensitive: an assembler END stays part of the text, and only
      // lower-case end closes the block.
      if (Trim(line) == "end") {
        block = nullptr;
      } else {
        *block += line + "\n";
      }
      continue;
    }
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    auto [keyword, rest] = SplitFirstWord(trimmed);
    if (keyword == "case") {
      table.cases.push_back({});
      table.cases.back().name = rest;
      table.cases.back().origin = where();
      continue;
    }
    // With an implicit name, a text that starts without a case line still forms a case; otherwise
    // the directive has nowhere to go and is reported.
    if (table.cases.empty()) {
      if (implicitName.empty()) {
        table.errors.push_back(where() + ": directive before the first case: " + trimmed);
        continue;
      }
      table.cases.push_back({});
      table.cases.back().name = implicitName;
      table.cases.back().origin = where();
    }
    ExecutionCase& current = table.cases.back();
    if (keyword == "source" || keyword == "nasm") {
      block = keyword == "source" ? &current.source : &current.nasm;
      // The block is opened even so, which keeps its lines from being read as directives and
      // causing further errors.
      if (!rest.empty()) table.errors.push_back(where() + ": text after " + keyword);
      continue;
    }
    if (!ReadDirective(keyword, rest, current)) table.errors.push_back(where() + ": cannot read: " + trimmed);
  }
  if (block != nullptr) table.errors.push_back(origin + ": a block is not closed by end");
  return table;
}

std::uint32_t LinearOf(const MemoryPlace& place, const RegisterValues& initial) {
  // This number stands when no register was named; otherwise the case's own initial value is used,
  // and DefaultRegister if the case sets none.
  std::uint16_t segment = place.segmentValue;
  if (!place.segment.empty()) {
    auto given = initial.find(place.segment);
    segment = given != initial.end() ? given->second : DefaultRegister(place.segment);
  }
  return Linear(segment, place.offset);
}

MachineRun MachineRunOf(const ExecutionCase& c, std::uint16_t load, const std::vector<std::uint8_t>& code) {
  MachineRun run;
  run.load = load;
  run.code = code;
  run.registers = c.initial;
  run.routines = c.routines;
  run.variables = c.variables;
  run.frame = c.frame;
  run.keys = c.keys;
  // Addresses are worked out here, after the whole case has been read, against its final initial
  // registers. Expected registers, flags, checks and calls are not passed on to the run.
  for (const MemoryExpectation& poke : c.pokes) run.memory.push_back({LinearOf(poke.place, c.initial), poke.bytes});
  return run;
}
