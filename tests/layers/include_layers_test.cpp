// The folders under src/ are layers, and the #include "..." lines under src/
// only run down them: a file includes its own folder or a lower layer, never a
// higher one nor a sibling, and no files or folders include each other in a
// circle. A broken rule is reported with the file and the include line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Top to bottom; folders of one rank are siblings and may not include each
// other. A new folder under src/ needs a line here.
struct Layer {
  const char* folder;
  int rank;
};
constexpr Layer kLayers[] = {
    {"driver", 0},     {"web", 0},                                  // front ends
    {"disasm", 1},                                                  // inline code back to source
    {"assembly", 2},                                                // run state and the two passes
    {"directives", 3}, {"encoder", 3},   {"output", 3},             // the parts a pass drives
    {"statement", 4},                                               // line splitting, statement types
    {"expr", 5},                                                    // evaluator, code items
    {"symbols", 6},                                                 // symbol table, macro definitions
    {"isa", 7},                                                     // the instruction forms, the operation words
    {"common", 8},                                                  // text, numbers, diagnostics
};

// Includes that still run up or sideways today. Each line goes when its
// include goes; a line whose include no longer breaks the order fails the
// test, so this list only shrinks.
struct KnownBreak {
  const char* file;     // below src/
  const char* include;  // as written
};
// Empty now: every include runs down. A std::array, so that the list may
// stay empty.
constexpr std::array<KnownBreak, 0> kKnownBreaks{};

// One include line: the including file and the included one, both as paths
// below src/ ("expr/evaluator.cpp"), and the text between the quotes.
struct Include {
  std::string file;
  std::string target;
  std::string written;
  int line = 0;
};

std::string FolderOf(const std::string& path) { return path.substr(0, path.find('/')); }

std::optional<int> RankOf(const std::string& folder) {
  for (const Layer& layer : kLayers)
    if (folder == layer.folder) return layer.rank;
  return std::nullopt;
}

std::string Where(const Include& inc) {
  return "src/" + inc.file + ":" + std::to_string(inc.line) + " includes \"" + inc.written + "\"";
}

// Every include line of the C++ files under src. A name is looked up the way
// the build finds it: below src/ first, then beside the including file.
std::vector<Include> ReadIncludes(const fs::path& src) {
  static const std::regex kLine(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Include> includes;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string file = entry.path().lexically_relative(src).generic_string();
    std::ifstream in(entry.path());
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
      ++line;
      std::smatch match;
      if (!std::regex_search(text, match, kLine)) continue;
      const std::string written = match[1];
      fs::path target = written;
      if (!fs::exists(src / target)) target = (fs::path(file).parent_path() / written).lexically_normal();
      includes.push_back({file, target.generic_string(), written, line});
    }
  }
  std::sort(includes.begin(), includes.end(),
            [](const Include& a, const Include& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
  return includes;
}

// Why an include breaks the order, or nothing when it runs down or stays in
// its folder.
std::optional<std::string> Break(const Include& inc, const fs::path& src) {
  if (!fs::exists(src / inc.target)) return Where(inc) + ", which is no file under src/";
  const std::string from = FolderOf(inc.file);
  const std::string to = FolderOf(inc.target);
  if (from == to) return std::nullopt;
  const std::optional<int> fromRank = RankOf(from);
  const std::optional<int> toRank = RankOf(to);
  if (!fromRank) return Where(inc) + ": folder " + from + " has no rank in the layer table";
  if (!toRank) return Where(inc) + ": folder " + to + " has no rank in the layer table";
  if (*toRank > *fromRank) return std::nullopt;
  const char* how = *toRank == *fromRank ? "a sibling layer" : "a higher layer";
  return Where(inc) + ": " + to + " is " + how + " than " + from;
}

bool Known(const Include& inc) {
  return std::any_of(std::begin(kKnownBreaks), std::end(kKnownBreaks),
                     [&](const KnownBreak& k) { return inc.file == k.file && inc.written == k.include; });
}

// The circles of a directed graph, each as its nodes from the first back to it.
using Graph = std::map<std::string, std::set<std::string>>;
std::vector<std::string> Circles(const Graph& graph) {
  std::vector<std::string> circles;
  std::map<std::string, int> state;  // 1 on the current path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& node) {
    state[node] = 1;
    path.push_back(node);
    auto edges = graph.find(node);
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (state[next] == 1) {
          std::string circle;
          for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) circle += *it + " -> ";
          circles.push_back(circle + next);
        } else if (state[next] == 0) {
          visit(next);
        }
      }
    }
    path.pop_back();
    state[node] = 2;
  };
  for (const auto& [node, edges] : graph)
    if (state[node] == 0) visit(node);
  return circles;
}

// The circles among files and among folders, leaving out the known breaks
// (every circle of folders runs up somewhere, so it shows there first).
std::vector<std::string> IncludeCircles(const std::vector<Include>& includes) {
  Graph files;
  Graph folders;
  for (const Include& inc : includes) {
    if (Known(inc)) continue;
    files[inc.file].insert(inc.target);
    if (FolderOf(inc.file) != FolderOf(inc.target)) folders[FolderOf(inc.file)].insert(FolderOf(inc.target));
  }
  std::vector<std::string> circles;
  for (const std::string& c : Circles(files)) circles.push_back("files: " + c);
  for (const std::string& c : Circles(folders)) circles.push_back("folders: " + c);
  return circles;
}

const fs::path kSource = fs::path(ZARVO_SOURCE_DIR) / "src";

TEST(IncludeLayers, IncludesRunDownTheLayers) {
  const std::vector<Include> includes = ReadIncludes(kSource);
  ASSERT_GT(includes.size(), 50u) << "found too few include lines under " << kSource;
  for (const Include& inc : includes) {
    std::optional<std::string> problem = Break(inc, kSource);
    if (problem && !Known(inc)) ADD_FAILURE() << *problem;
  }
}

TEST(IncludeLayers, EveryKnownBreakStillOccurs) {
  const std::vector<Include> includes = ReadIncludes(kSource);
  for (const KnownBreak& known : kKnownBreaks) {
    bool occurs = std::any_of(includes.begin(), includes.end(), [&](const Include& inc) {
      return inc.file == known.file && inc.written == known.include && Break(inc, kSource).has_value();
    });
    EXPECT_TRUE(occurs) << "src/" << known.file << " no longer breaks the layers with \"" << known.include
                        << "\": delete its line from kKnownBreaks";
  }
}

TEST(IncludeLayers, NoCircleOfFilesOrFolders) {
  for (const std::string& circle : IncludeCircles(ReadIncludes(kSource))) ADD_FAILURE() << "include circle of " << circle;
}

// The checker itself, on a small tree in a temporary directory: one include of
// each kind it must refuse, beside ones it must let pass.
TEST(IncludeLayers, CheckerFindsEachKindOfBreak) {
  TempDir tree;
  ASSERT_FALSE(tree.path.empty());
  const std::vector<std::pair<std::string, std::string>> files = {
      {"expr/up.cpp", "#include \"assembly/run.h\"\n"},          // runs up
      {"encoder/side.cpp", "  #  include \"output/out.h\"\n"},  // sideways
      {"assembly/run.h", "#include \"expr/value.h\"\n"},         // down: fine
      {"expr/value.h", "#include \"common/a.h\"\n#include <vector>\n"},
      {"output/out.h", "#include \"gone.h\"\n"},                 // no such file
      {"common/a.h", "#include \"b.h\"\n"},                      // a circle beside
      {"common/b.h", "#include \"common/a.h\"\n"},
      {"extra/x.h", "#include \"common/a.h\"\n"},                // folder without rank
  };
  for (const auto& [name, text] : files) tree.Write(name, text);
  const std::vector<Include> includes = ReadIncludes(tree.path);
  std::map<std::string, std::string> problems;
  for (const Include& inc : includes)
    if (std::optional<std::string> problem = Break(inc, tree.path)) problems[inc.file] = *problem;
  const std::vector<std::string> circles = IncludeCircles(includes);

  EXPECT_EQ(includes.size(), 8u);
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_NE(problems["expr/up.cpp"].find("src/expr/up.cpp:1 includes \"assembly/run.h\": assembly is a higher layer"),
            std::string::npos)
      << problems["expr/up.cpp"];
  EXPECT_NE(problems["encoder/side.cpp"].find("output is a sibling layer"), std::string::npos)
      << problems["encoder/side.cpp"];
  EXPECT_NE(problems["output/out.h"].find("no file"), std::string::npos) << problems["output/out.h"];
  EXPECT_NE(problems["extra/x.h"].find("folder extra has no rank"), std::string::npos) << problems["extra/x.h"];
  // The up include closes a folder circle expr -> assembly -> expr.
  EXPECT_EQ(circles, (std::vector<std::string>{"files: common/a.h -> common/b.h -> common/a.h",
                                               "folders: assembly -> expr -> assembly"}));
}

}  // namespace
