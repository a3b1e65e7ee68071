// A run context on text in memory, shared by the tests of the symbols,
// directives and output folders.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assembly/context.h"

// Puts a line in front of the lines still queued, as an expansion puts its
// body there, charged to the run's budget.
inline void QueueInFront(AsmContext& ctx, const QueuedLine& line) { *ctx.expansionQueue.PushFront(1, ctx.memory) = line; }

struct TestRun {
  std::istringstream source;
  std::ostringstream console;
  std::ostringstream prn;
  AsmContext ctx;
  // The reports of what a test hands to a part directly, at no place.
  Reporter reports{ctx.diagnostics, {}};

  explicit TestRun(const std::string& text = {}, int pass = 1,
                   TargetLanguage language = TargetLanguage::Pascal)
      : source(text) {
    ctx.source.in = &source;
    ctx.console.out = &console;
    ctx.console.lineEnd = "\n";
    ctx.prn.out = &prn;
    ctx.prn.lineEnd = "\n";
    ctx.passNumber = pass;
    ctx.language = language;
  }
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  // The error lines written so far, joined by ";".
  std::string Errors() {
    ctx.console.Flush();
    std::string joined;
    std::istringstream lines(console.str());
    for (std::string line; std::getline(lines, line);) joined += (joined.empty() ? "" : ";") + line;
    return joined;
  }
  std::string Listing() {
    ctx.prn.Flush();
    return prn.str();
  }
  std::string NextSourceLine() {
    Str255 line;
    return ctx.source.ReadLine(line) ? line.str() : "<end>";
  }
};
