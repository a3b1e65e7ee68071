// A whole run of the assembler core: the listing title, both passes and the
// symbol section, on whatever streams the context holds.
#include "pass/assemble.h"

#include <sstream>
#include <string>

#include "common/context.h"
#include "pass/run_pass.h"
#include "symbols/symbol_listing.h"

namespace {
constexpr std::string_view kMakersNotice = " (C) ZARVO developers";
}  // namespace

void AssembleSource(AsmContext& ctx) {
  std::string title(kProgramVersion);
  title += " Assembler-Listing";
  title += kMakersNotice;
  ctx.prn.WriteLine(title);
  ctx.prn.WriteLine();
  ctx.prn.WriteLine("PASS 1");
  RunPass(ctx, 1);
  ctx.prn.WriteLine("PASS 2");
  RunPass(ctx, 2);
  ctx.prn.WriteLine();
  ListSymbols(ctx);
  ctx.inl.Flush();
  ctx.prn.Flush();
  ctx.console.Flush();
}

AssemblyOutput AssembleText(std::string_view source, TargetLanguage language, bool sourceAsComment) {
  std::istringstream in{std::string(source)};
  std::ostringstream console;
  std::ostringstream inl;
  std::ostringstream prn;
  AssemblyOutput output;
  {
    AsmContext ctx;
    ctx.language = language;
    ctx.sourceAsComment = sourceAsComment;
    ctx.source.in = &in;
    ctx.console.out = &console;
    ctx.inl.out = &inl;
    ctx.prn.out = &prn;
    try {
      AssembleSource(ctx);
    } catch (const RuntimeFailure& failure) {
      output.runtimeError = failure.code;
      // Keep what was written before the failure, as a file would.
      try {
        ctx.console.Flush();
        ctx.inl.Flush();
        ctx.prn.Flush();
      } catch (const RuntimeFailure&) {
      }
    }
    output.errorCount = ctx.errorCount;
  }
  output.console = console.str();
  output.inl = inl.str();
  output.prn = prn.str();
  return output;
}
