// A whole run of the assembler core: the listing title, both passes and the
// symbol section, on whatever streams the context holds.
#include "assembly/assemble.h"

#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "assembly/context.h"
#include "assembly/run_pass.h"
#include "output/symbol_listing.h"

namespace {

constexpr std::string_view kMakersNotice = " (C) ZARVO developers";

// A run in memory writes to text of bounded size, as a run on a disk writes
// to a disk of bounded size: a source that reserves billions of bytes ends
// with a write failure instead of exhausting the machine.
constexpr std::size_t kInMemoryOutputLimit = std::size_t{64} << 20;

// The standard stream interface needs a buffer type; this one only refuses
// text beyond the limit, which the stream reports as a write failure.
struct BoundedTextBuffer : std::streambuf {
  std::string text;
  std::size_t limit;

  explicit BoundedTextBuffer(std::size_t bound) : limit(bound) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::size_t room = text.size() < limit ? limit - text.size() : 0;
    std::size_t take = static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    text.append(s, take);
    return static_cast<std::streamsize>(take);
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
};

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
  ListSymbols(ctx.prn, ctx.symbols);
  ctx.inl.Flush();
  ctx.prn.Flush();
  ctx.console.Flush();
}

RunLimits DefaultRunLimits() {
  const AsmContext fresh;
  return RunLimits{fresh.memory.limit, fresh.maxMacroDepth, fresh.maxExpandedLines, kInMemoryOutputLimit};
}

AssemblyOutput AssembleText(std::string_view source, TargetLanguage language, bool sourceAsComment) {
  return AssembleText(source, language, sourceAsComment, DefaultRunLimits());
}

AssemblyOutput AssembleText(std::string_view source, TargetLanguage language, bool sourceAsComment,
                            const RunLimits& limits) {
  std::istringstream in{std::string(source)};
  BoundedTextBuffer consoleText(limits.outputLimit);
  BoundedTextBuffer inlText(limits.outputLimit);
  BoundedTextBuffer prnText(limits.outputLimit);
  std::ostream console(&consoleText);
  std::ostream inl(&inlText);
  std::ostream prn(&prnText);
  AssemblyOutput output;
  {
    AsmContext ctx;
    ctx.language = language;
    ctx.sourceAsComment = sourceAsComment;
    ctx.memory.limit = limits.memoryLimit;
    ctx.maxMacroDepth = limits.maxMacroDepth;
    ctx.maxExpandedLines = limits.maxExpandedLines;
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
    output.errorCount = ctx.diagnostics.errorCount;
  }
  output.console = std::move(consoleText.text);
  output.inl = std::move(inlText.text);
  output.prn = std::move(prnText.text);
  return output;
}
