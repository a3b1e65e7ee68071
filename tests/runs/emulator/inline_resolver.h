// What a host compiler does with the inline-code statement: reads the items
// between the opening and ");" and turns them into machine code at the address
// where it places the statement, resolving "*", the host routines and the host
// variables that stayed symbolic.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"

// Host names (EXT routines and variables) by their upper-case name.
using HostAddresses = std::map<std::string, std::uint16_t>;

struct ResolvedCode {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty when every item was understood
};

// Resolves the whole .INL text of one run for a statement placed at load.
ResolvedCode ResolveInline(std::string_view inl, TargetLanguage language, std::uint16_t load,
                           const HostAddresses& hosts);
