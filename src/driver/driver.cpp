// The driver: settles names and options, opens the files, runs the core and
// owns every exit code, including the one path for run-time failures.
#include "driver/driver.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "assembly/context.h"
#include "driver/output_files.h"
#include "driver/paths.h"
#include "driver/terminal.h"
#include "assembly/assemble.h"

namespace {

constexpr std::string_view kBannerRest = "  8086 inline assembler for Pascal and Modula-2";
constexpr std::string_view kUsage =
    "Usage: zarvo [SOURCE [COMMENTS [LANGUAGE]]]\n"
    "\n"
    "  SOURCE    the source file (default extension .SRC)\n"
    "  COMMENTS  Y: copy the source into the inline-code file as comments\n"
    "  LANGUAGE  P: Pascal INLINE; anything else: Modula-2 CODE\n"
    "\n"
    "With no parameter the three settings are asked for at the console.\n"
    "The inline code (.INL) and the listing (.PRN) are written beside the source.\n"
    "\n"
    "  zarvo --help      show this text\n"
    "  zarvo --version   show the version\n";

// Everything the run holds open; destroyed on every way out, which removes
// uncommitted temporary outputs.
struct RunFiles {
  std::ifstream source;
  PendingOutput inl;
  PendingOutput prn;
};

void FlushQuietly(TextSink& sink) {
  try {
    sink.Flush();
  } catch (const RuntimeFailure&) {
    sink.Discard();
  }
}

int KeyAnswer(const DriverIo& io) {
  int key = ReadKeyPress(io.keyboard);
  return key == kNoKey ? key : std::toupper(key);
}

// " YES" ends its line and adds an empty one; " NO" leaves just one line end.
void ShowCommentOption(AsmContext& ctx, bool on) {
  if (on) {
    ctx.console.WriteLine(" YES");
  } else {
    ctx.console.Write(" NO");
  }
  ctx.console.WriteLine();
}

void ShowPathReport(AsmContext& ctx, const RunPaths& paths) {
  ctx.console.WriteLine();
  ctx.console.WriteLine("Source  : " + paths.source);
  ctx.console.WriteLine("Inline  : " + paths.inl);
  ctx.console.WriteLine("Listing : " + paths.prn);
  ctx.console.WriteLine();
}

// Reads the typed source name; an empty one aborts the run.
bool AskSourceName(AsmContext& ctx, const DriverIo& io, std::string& name) {
  ctx.console.Write("Sourcefile [.SRC]: ");
  ctx.console.Flush();
  TypedLine typed = ReadTypedLine(io.keyboard);
  name = typed.text.str();
  // The console text shows the name and its line end even when the keyboard
  // is no terminal that echoes it.
  if (!io.keyboardEchoes) {
    ctx.console.WriteLine(name);
  } else if (!typed.lineEnded) {
    ctx.console.WriteLine();
  }
  return !name.empty();
}

int Assemble(AsmContext& ctx, const std::vector<std::string>& params, const DriverIo& io, RunFiles& files) {
  ctx.console.WriteLine();
  ctx.console.WriteLine(std::string(kProgramVersion) + std::string(kBannerRest));
  ctx.console.WriteLine();
  ctx.diagnostics.errorCount = 0;

  RunPaths paths;
  if (params.empty()) {
    std::string name;
    if (!AskSourceName(ctx, io, name)) {
      ctx.console.WriteLine("Program aborted. ");
      ctx.console.Flush();
      return kExitAborted;
    }
    paths = DerivePaths(name, io.workingDir);
    ShowPathReport(ctx, paths);
    ctx.console.Write("Sourcecode as comment: (Y/N)?");
    ctx.console.Flush();
    ctx.sourceAsComment = KeyAnswer(io) == 'Y';
    ShowCommentOption(ctx, ctx.sourceAsComment);
    ctx.console.Write("Pascal or Modula Sourcecode: (P/M)?");
    ctx.console.Flush();
    bool pascal = KeyAnswer(io) == 'P';
    ctx.language = pascal ? TargetLanguage::Pascal : TargetLanguage::Modula2;
    ctx.console.Write(pascal ? " PASCAL" : "MODULA-2");
  } else {
    paths = DerivePaths(params[0], io.workingDir);
    ShowPathReport(ctx, paths);
    ctx.console.Write("Sourcecode as comment: (Y/N)?");
    ctx.sourceAsComment = CommentOptionOn(params.size() > 1 ? params[1] : std::string());
    ShowCommentOption(ctx, ctx.sourceAsComment);
    ctx.language = LanguageOption(params.size() > 2 ? params[2] : std::string());
  }

  std::error_code ec;
  bool isDirectory = std::filesystem::is_directory(paths.source, ec);
  if (!isDirectory) files.source.open(paths.source, std::ios::in | std::ios::binary);
  if (isDirectory || !files.source.is_open()) {
    ctx.console.WriteLine();
    ctx.console.WriteLine("Datei nicht gefunden.");
    ctx.console.WriteLine();
    ctx.console.Flush();
    return kExitSourceNotFound;
  }
  for (const std::string* output : {&paths.inl, &paths.prn}) {
    if (SameFile(paths.source, *output)) {
      ctx.console.WriteLine();
      ctx.console.Flush();
      *io.errors << "zarvo: the output " << *output << " is the source file itself; nothing was written\n";
      io.errors->flush();
      return kExitSourceIsOutput;
    }
  }
  CreatePendingOutput(files.inl, paths.inl);
  CreatePendingOutput(files.prn, paths.prn);
  ctx.console.WriteLine();

  ctx.source.in = &files.source;
  ctx.inl.out = &files.inl.stream;
  ctx.prn.out = &files.prn.stream;
  AssembleSource(ctx);
  ctx.prn.Flush();
  ctx.inl.Flush();
  CommitPendingOutput(files.prn);
  CommitPendingOutput(files.inl);

  ctx.console.WriteLine();
  ctx.console.WriteLine(std::to_string(ctx.diagnostics.errorCount) + " Errors.");
  ctx.console.WriteLine();
  ctx.console.Flush();
  return 0;
}

int ReportRuntimeError(AsmContext& ctx, const DriverIo& io, int code) {
  FlushQuietly(ctx.console);
  *io.errors << "Runtime error " << code << ": " << RuntimeErrorReason(code) << "\n";
  io.errors->flush();
  return code;
}

}  // namespace

int RunDriver(const std::vector<std::string>& params, const DriverIo& io) {
  if (!params.empty() && params[0] == "--help") {
    *io.console << kUsage;
    io.console->flush();
    return 0;
  }
  if (!params.empty() && params[0] == "--version") {
    *io.console << kProgramVersion << "\n";
    io.console->flush();
    return 0;
  }
  std::unique_ptr<AsmContext> ctx;
  try {
    ctx = std::make_unique<AsmContext>();
  } catch (const std::bad_alloc&) {
    *io.errors << "Runtime error " << rtOutOfMemory << ": " << RuntimeErrorReason(rtOutOfMemory) << "\n";
    return rtOutOfMemory;
  }
  ctx->console.out = io.console;
  int code = 0;
  {
    // The files close (and uncommitted outputs vanish) before the report.
    RunFiles files;
    try {
      return Assemble(*ctx, params, io, files);
    } catch (const RuntimeFailure& failure) {
      code = failure.code;
    } catch (const std::bad_alloc&) {
      code = rtOutOfMemory;
    } catch (const std::ios_base::failure&) {
      // Only the source is read through a file stream that can throw.
      code = rtReadError;
    }
  }
  return ReportRuntimeError(*ctx, io, code);
}
