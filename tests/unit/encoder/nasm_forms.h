// The generator of the differential test: every accepted instruction form,
// written once in ZARVO's syntax and once in nasm's, so that an independent
// assembler checks the encoder's tables.
#pragma once

#include <string>
#include <vector>

namespace encoder_test {

struct DualForm {
  std::string zarvo;  // one statement, upper case, as the line splitter gives it
  std::string nasm;   // one or more nasm lines giving the same machine code
};

// Forms whose operands are all constants (or "$"-relative targets), so that
// every item renders as a byte literal.
std::vector<DualForm> GenerateDualForms();

}  // namespace encoder_test
