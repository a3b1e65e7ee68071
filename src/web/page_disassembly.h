// The browser page's way back: the host text in the editor (a Pascal or
// Modula-2 text with INLINE( or CODE ( statements) to ZARVO source, with the
// links between the lines of the two, packed for the page's script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr std::uint32_t kPageOptionExact = 1;  // every byte kept (--exact)

// As `zarvo --disassemble` writes it for a file of that name. The layout
// (numbers and strings as page_packing.h writes them): the source, the
// diagnostics, then the link count and for each link a host line and a
// source line (1-based), in the order of the source lines. A source line is
// linked to each host line with an element whose bytes it writes, and a
// statement's header to the line of its keyword.
std::string DisassembleForPage(std::string_view text, std::string_view inputName, std::uint32_t options);
