// Runs nasm in a temporary directory of its own, so that parallel test
// processes never share a file.
#include "nasm_oracle.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "read_file.h"

bool NasmAvailable() {
  const std::string path = ZARVO_NASM;
  return !path.empty() && access(path.c_str(), X_OK) == 0;
}

NasmBinary AssembleWithNasm(const std::string& source) {
  NasmBinary result;
  // mkdtemp overwrites the six X's in place with a unique suffix, so the template has to be a
  // writable string, and from here on it holds the name of the directory that was made.
  std::string pattern = (std::filesystem::temp_directory_path() / "zarvo-nasm-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    result.error = "no temporary directory for nasm";
    return result;
  }
  const std::filesystem::path dir = pattern;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before nasm opens it.
  std::ofstream(dir / "routine.asm") << source;
  const std::string command = std::string("'") + ZARVO_NASM + "' -f bin -o '" + (dir / "routine.bin").string() + "' '" +
                              (dir / "routine.asm").string() + "' 2>'" + (dir / "messages.txt").string() + "'";
  const int status = std::system(command.c_str());
  // A nonzero status also covers system() itself failing with -1. The messages are read here
  // because the directory is removed below.
  if (status != 0) {
    result.error = "nasm failed: " + ReadFile(dir / "messages.txt");
  } else {
    const std::string bytes = ReadFile(dir / "routine.bin");
    result.bytes.assign(bytes.begin(), bytes.end());
  }
  std::filesystem::remove_all(dir);
  return result;
}
