// The file names of a run and the two options, derived from what the user
// gave on the command line or typed at the prompts.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/types.h"

// Full paths of the three files of a run. The outputs lie beside the source
// and share its base name.
struct RunPaths {
  std::string source;
  std::string inl;
  std::string prn;
};

// Expands the source name against the working directory and derives the
// three paths. "\" counts as a directory separator like "/", so DOS-style
// names work. A name without extension gets ".SRC"; when NAME.SRC does not
// exist but NAME.src does, the lower-case file is the source. The outputs
// always get ".INL" and ".PRN".
RunPaths DerivePaths(std::string_view name, const std::filesystem::path& workingDir);

// Absolute and lexically normalised; symbolic links are not resolved.
std::string ExpandPath(std::string_view name, const std::filesystem::path& workingDir);

// The comment option: on when the answer begins with "Y" or "y".
bool CommentOptionOn(std::string_view answer);

// The target language: Pascal when the answer begins with "P" or "p",
// Modula-2 otherwise, also for an empty answer.
TargetLanguage LanguageOption(std::string_view answer);

// True when the two paths name the same file, by name or as the same file on
// disk (a hard or symbolic link).
bool SameFile(const std::string& a, const std::string& b);
