// The file names of a run, derived from what the user gave on the command
// line or typed at the prompts.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The three files of a run. The outputs lie beside the source and share its
// base name.
struct RunPaths {
  // Full paths, as the report shows them.
  std::string source;
  std::string inl;
  std::string prn;
  // The same files as they are opened (OpenPath).
  std::string openSource;
  std::string openInl;
  std::string openPrn;
};

// Expands the source name against the working directory and derives the
// three paths. "\" counts as a directory separator like "/", so DOS-style
// names work. A name without extension gets ".SRC"; when NAME.SRC does not
// exist but NAME.src does, the lower-case file is the source. The outputs
// always get ".INL" and ".PRN". An empty working directory is one whose full
// path is unknown: the paths then stay relative.
RunPaths DerivePaths(std::string_view name, const std::filesystem::path& workingDir);

// Absolute and lexically normalised; symbolic links are not resolved. A
// relative name stays relative when the working directory is empty.
std::string ExpandPath(std::string_view name, const std::filesystem::path& workingDir);

// The path by which to open the file whose full path was expanded from the
// name: for a relative name, the full path relative to the working directory,
// which works however deep that directory lies (a full path longer than the
// system takes does not); for an absolute name, the full path.
std::string OpenPath(std::string_view name, const std::string& full, const std::filesystem::path& workingDir);

// True when the name leads to something on disk, as it stands or as a
// source name (NAME.SRC or NAME.src for a name without extension).
bool NamesExistingFile(std::string_view name, const std::filesystem::path& workingDir);

// True when the two paths name the same file, by name or as the same file on
// disk (a hard or symbolic link).
bool SameFile(const std::string& a, const std::string& b);
