// The driver: settles names and options, opens the files, runs the core and
// owns every exit code, including the one path for run-time failures.
#include "driver/driver.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>

#include "assembly/context.h"
#include "common/put_through_buffer.h"
#include "driver/console_stream.h"
#include "driver/make_dependencies.h"
#include "driver/console_text.h"
#include "driver/disassemble_command.h"
#include "driver/disk_includes.h"
#include "driver/options.h"
#include "driver/output_files.h"
#include "driver/paths.h"
#include "driver/terminal.h"
#include "assembly/assemble.h"

namespace {

constexpr std::string_view kBannerRest = "  8086 inline assembler for Pascal and Modula-2";
constexpr std::string_view kUsageHead =
    "Usage: zarvo [OPTION]... [SOURCE [COMMENTS [LANGUAGE]]]\n"
    "   or: zarvo --disassemble [OPTION]... FILE\n"
    "\n"
    "  SOURCE    the source file (default extension .SRC); - reads standard input\n"
    "  COMMENTS  Y: copy the source into the inline-code file as comments\n"
    "  LANGUAGE  P: Pascal INLINE; anything else: Modula-2 CODE\n"
    "\n"
    "With no parameter at all the three settings are asked for at the console.\n"
    "The inline code (.INL) and the listing (.PRN) are written beside the source.\n"
    "With SOURCE -, the inline code goes to standard output, the listing only\n"
    "with -l, and the console report to standard error.\n"
    "\n"
    "Options may stand before, between or after the parameters; -- ends them.\n"
    "The later of two settings counts, and COMMENTS and LANGUAGE, when given,\n"
    "count over -c, -p and -m. One run assembles one source.\n"
    "\n"
    "With --disassemble, FILE (- for standard input) is a Pascal or Modula-2\n"
    "text whose INLINE( or CODE ( statements are written back as ZARVO source.\n";
constexpr std::string_view kUsageHint = "Try 'zarvo --help' for more information.\n";

// How the report names the streams and a missing output.
constexpr std::string_view kShownStandardInput = "<stdin>";
constexpr std::string_view kShownStandardOutput = "<stdout>";
constexpr std::string_view kShownNoOutput = "<none>";

// How the report names the streams a failure can be on.
constexpr std::string_view kNamedStandardInput = "standard input";
constexpr std::string_view kNamedStandardOutput = "standard output";
constexpr std::string_view kNamedStandardError = "standard error";
constexpr std::string_view kNamedConsole = "the console";

enum class OutputKind : std::uint8_t { File, StandardOutput, None };

struct OutputPlan {
  OutputKind kind = OutputKind::File;
  std::string path;      // the full path of a file
  std::string openPath;  // the same file as it is opened (OpenPath)
  std::string written;   // the file as the user named it, for messages and make rules
};

// Where a run on the command line reads and writes, settled before anything
// is shown or opened.
struct RunPlan {
  bool fromStandardInput = false;
  OutputPlan inl;
  OutputPlan prn;
  OutputPlan dependencies{OutputKind::None, {}, {}, {}};  // -MD: the make rule
  // A filter keeps standard output for its output: the report goes aside.
  bool ReportAside() const {
    return fromStandardInput || inl.kind == OutputKind::StandardOutput || prn.kind == OutputKind::StandardOutput;
  }
};

// An output for standard output, held until the run has completed (so that
// a failed run writes none of it), within the size bound of an output file.
// The stream reports text past the bound as a failed write.
struct HeldOutput : PutThroughBuffer {
  std::string text;
  std::size_t limit = SIZE_MAX;
  bool refused = false;  // text past the bound was offered
  // The stream turns an exception of its buffer into a failed write; memory
  // that ran out is remembered here, so the run reports it as such.
  bool outOfMemory = false;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::size_t count = static_cast<std::size_t>(n);
    if (count > limit - text.size()) {
      refused = true;
      count = limit - text.size();
    }
    try {
      text.append(s, count);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      return 0;
    }
    return static_cast<std::streamsize>(count);
  }
};

// Everything the run holds open; destroyed on every way out, which removes
// uncommitted temporary outputs.
struct RunFiles {
  SourceFileBuffer sourceFile;
  std::istream source{&sourceFile};
  std::istringstream sourceText;  // the source read from standard input
  PendingOutput inl;
  PendingOutput prn;
  PendingOutput dependencies;
  HeldOutput inlHeld;
  HeldOutput prnHeld;
  std::ostream inlText{&inlHeld};
  std::ostream prnText{&prnHeld};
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

std::string Shown(const OutputPlan& output) {
  switch (output.kind) {
    case OutputKind::StandardOutput: return std::string(kShownStandardOutput);
    case OutputKind::None: return std::string(kShownNoOutput);
    case OutputKind::File: break;
  }
  return output.path;
}

// The source's name in diagnostics: as the user wrote it, with the file name
// that was opened (the ".SRC" or ".src" added), so that an editor finds it.
// The outputs beside the source are named the same way.
std::string DiagnosticName(const std::string& written, const std::string& opened) {
  std::string name = written;
  std::replace(name.begin(), name.end(), '\\', '/');
  std::size_t slash = name.rfind('/');
  std::string_view last = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  // "." and ".." name a directory whose own name is the base name.
  if (last == "." || last == "..") return opened;
  name.erase(slash == std::string::npos ? 0 : slash + 1);
  return name + std::filesystem::path(opened).filename().string();
}

// A file named on the command line.
OutputPlan PlanNamedFile(const std::string& named, const DriverIo& io) {
  std::string full = ExpandPath(named, io.workingDir);
  std::string open = OpenPath(named, full, io.workingDir);
  return {OutputKind::File, full, open, named};
}

OutputPlan PlanOutput(const std::optional<std::string>& named, const std::string& sourceWritten,
                      const std::string& besideSource, const std::string& openBesideSource, const DriverIo& io) {
  if (!named) return {OutputKind::File, besideSource, openBesideSource, DiagnosticName(sourceWritten, besideSource)};
  if (*named == kStandardStream) return {OutputKind::StandardOutput, {}, {}, std::string(kNamedStandardOutput)};
  return PlanNamedFile(*named, io);
}

// The name with its extension (from the last dot of its last part) replaced.
std::string WithExtension(const std::string& name, std::string_view extension) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? name.substr(0, dot) : name) + std::string(extension);
}

// The dependency file of -MD: the one -MF names, else NAME.d beside the
// inline-code file, or beside the source when the inline code goes to
// standard output. A filter's names all are streams: it needs -MF.
bool PlanDependencies(const CommandLine& line, RunPlan& plan, const DriverIo& io) {
  if (!line.dependencies) return true;
  if (line.dependencyPath) {
    plan.dependencies = PlanNamedFile(*line.dependencyPath, io);
    return true;
  }
  std::string beside;
  if (plan.inl.kind == OutputKind::File) {
    beside = plan.inl.written;
  } else if (!plan.fromStandardInput) {
    beside = line.positionals[0];
  } else {
    return false;
  }
  plan.dependencies = PlanNamedFile(WithExtension(beside, ".d"), io);
  return true;
}

// Where the outputs of a run on the command line go: beside the source, or
// as the options say.
RunPlan PlanRun(const CommandLine& line, const DriverIo& io) {
  RunPlan plan;
  if (line.positionals.empty()) return plan;
  const std::string& source = line.positionals[0];
  plan.fromStandardInput = source == kStandardStream;
  RunPaths beside;
  if (!plan.fromStandardInput) beside = DerivePaths(source, io.workingDir);
  plan.inl = PlanOutput(line.inlinePath, source, beside.inl, beside.openInl, io);
  plan.prn = PlanOutput(line.listingPath, source, beside.prn, beside.openPrn, io);
  const OutputPlan standardOutput{OutputKind::StandardOutput, {}, {}, std::string(kNamedStandardOutput)};
  if (plan.fromStandardInput) {
    if (!line.inlinePath) plan.inl = standardOutput;
    if (!line.listingPath) plan.prn = {OutputKind::None, {}, {}, {}};
  }
  if (line.noListing) plan.prn = {OutputKind::None, {}, {}, {}};
  return plan;
}

// Why the source cannot be opened, in the words of --diagnostics.
std::string_view OpenFailureReason(const std::string& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return "no such file";
  if (status.type() == std::filesystem::file_type::directory) return "it is a directory";
  return "it cannot be read";
}

// Reads all of standard input; both passes then run on the text in memory.
// An input without end (a device, a runaway producer) would take all the
// machine's memory: past the run's memory bound the run ends with 203, and
// pastBound says why.
std::string ReadAllInput(int fd, std::size_t bound, bool& pastBound) {
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (static_cast<std::size_t>(n) > bound - text.size()) {
        pastBound = true;
        throw RuntimeFailure{rtOutOfMemory};
      }
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return text;
    } else if (errno != EINTR) {
      throw RuntimeFailure{rtReadError};
    }
  }
}

// Writes a finished output to standard output; a failure is a write error,
// also when the reader has gone (the output is lost then).
void WriteStandardOutput(const DriverIo& io, const HeldOutput& held, std::string_view& reason) {
  std::ostream& out = io.standardOutput != nullptr ? *io.standardOutput : *io.console;
  errno = 0;
  out << held.text;
  out.flush();
  if (out) return;
  if (errno == EPIPE) reason = "its reader has gone";
  throw RuntimeFailure{rtWriteError};
}

// What a run-time failure was doing, and on which file as the user named
// it; no operation when the failure concerns no file (memory).
struct FailureSubject {
  std::string_view operation;  // "create", "write", "rename to" or "read"
  std::string name;
  std::string_view reason = {};  // when it says more than the run-time error's explanation
};

// What the report of a run that ends early still needs.
struct RunRecord {
  std::string sourceName;  // the source as diagnostics name it
  bool diagnosticsShown = false;
  std::size_t warnings = 0;     // among the diagnostics shown
  bool inputPastBound = false;  // standard input was larger than the memory bound
  FailureSubject subject;       // set before each step that may fail; empty during the passes
  std::string outputsApart;     // what each output holds after a commit that failed halfway
};

// The diagnostics the run collected, on standard error; once, also when a
// run-time failure ends the run halfway. False when they could not all be
// written.
bool ShowDiagnostics(const AsmContext& ctx, const DriverIo& io, RunRecord& record) {
  if (record.diagnosticsShown) return true;
  record.diagnosticsShown = true;
  const std::vector<Diagnostic> diagnostics = CollectedDiagnostics(ctx);
  if (diagnostics.empty()) return true;
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.severity == Severity::Warning) ++record.warnings;
    *io.errors << FormatDiagnostic(record.sourceName, diagnostic);
  }
  io.errors->flush();
  return io.errors->good();
}

// The make rule of the run: its file outputs (or the -MT targets) depend on
// the source and every file it included.
std::string DependencyFileText(const CommandLine& line, const RunPlan& plan, const RunRecord& record,
                               const std::vector<std::string>& included) {
  DependencyRule rule;
  rule.targets = line.dependencyTargets;
  if (rule.targets.empty()) {
    for (const OutputPlan* output : {&plan.inl, &plan.prn}) {
      if (output->kind == OutputKind::File) rule.targets.push_back(MakeQuoted(output->written));
    }
  }
  if (!plan.fromStandardInput) rule.prerequisites.push_back(record.sourceName);
  rule.prerequisites.insert(rule.prerequisites.end(), included.begin(), included.end());
  rule.phonyIncluded = line.phonyTargets;
  return DependencyText(rule);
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

// The size past which the process may not write a file (ulimit -f); the
// largest size when it has no such limit.
std::size_t FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<std::size_t>(limit.rlim_cur);
}

// How far a temporary output may be written in whole blocks. Text held back
// for a block reaches the file later, so a write that fails for want of room
// would fail later, with more said on the console before it. Past the output
// bound or the file size limit the text goes out as it comes; and a file
// system without room for both outputs at that size (a margin left for its
// own blocks) gets every output as it comes.
std::size_t WholeBlocksUpTo(const PendingOutput& file, std::size_t outputLimit) {
  const std::size_t upTo = std::min(outputLimit, FileSizeLimit());
  struct statvfs space {};
  if (statvfs(file.tempPath.c_str(), &space) != 0) return 0;
  const std::uint64_t room = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  constexpr std::uint64_t kMargin = std::uint64_t{1} << 20;
  if (room < kMargin || (room - kMargin) / 2 / 17 * 16 < upTo) return 0;
  return upTo;
}

// The bounds of a run on files, with those the command line raises or
// lowers.
RunLimits LimitsOf(const CommandLine& line) {
  RunLimits limits = FileRunLimits();
  if (line.macroDepth) limits.maxMacroDepth = *line.macroDepth;
  if (line.macroLines) limits.maxExpandedLines = *line.macroLines;
  if (line.maxOutput) limits.outputLimit = static_cast<std::size_t>(*line.maxOutput);
  return limits;
}

int Assemble(AsmContext& ctx, const CommandLine& line, RunPlan& plan, const DriverIo& io, const RunLimits& limits,
             RunFiles& files, RunRecord& record) {
  const FileOps& ops = io.files != nullptr ? *io.files : SystemFileOps();
  const bool report = !line.quiet;
  if (report) {
    ctx.console.WriteLine();
    ctx.console.WriteLine(std::string(kProgramVersion) + std::string(kBannerRest));
    ctx.console.WriteLine();
  }
  ctx.diagnostics.errorCount = 0;

  RunPaths paths;
  std::string& sourceName = record.sourceName;
  if (line.positionals.empty()) {
    std::string name;
    if (!AskSourceName(ctx, io, name)) {
      ctx.console.WriteLine("Program aborted. ");
      ctx.console.Flush();
      return kExitAborted;
    }
    paths = DerivePaths(name, io.workingDir);
    sourceName = DiagnosticName(name, paths.source);
    plan.inl = {OutputKind::File, paths.inl, paths.openInl, DiagnosticName(name, paths.inl)};
    plan.prn = {OutputKind::File, paths.prn, paths.openPrn, DiagnosticName(name, paths.prn)};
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
    const std::vector<std::string>& params = line.positionals;
    if (plan.fromStandardInput) {
      paths.source = std::string(kShownStandardInput);
      sourceName = paths.source;
    } else {
      RunPaths derived = DerivePaths(params[0], io.workingDir);
      paths.source = derived.source;
      paths.openSource = derived.openSource;
      sourceName = DiagnosticName(params[0], paths.source);
    }
    paths.inl = Shown(plan.inl);
    paths.prn = Shown(plan.prn);
    if (report) {
      ShowPathReport(ctx, paths);
      ctx.console.Write("Sourcecode as comment: (Y/N)?");
    }
    ctx.sourceAsComment = params.size() > 1 ? CommentOptionOn(params[1]) : line.comments;
    if (report) ShowCommentOption(ctx, ctx.sourceAsComment);
    ctx.language = params.size() > 2 ? LanguageOption(params[2]) : line.language.value_or(TargetLanguage::Modula2);
  }

  if (plan.fromStandardInput) {
    record.subject = {"read", std::string(kNamedStandardInput)};
    files.sourceText.str(ReadAllInput(io.keyboard, limits.memoryLimit, record.inputPastBound));
    ctx.source.in = &files.sourceText;
  } else {
    // The name as the user gave it is opened, not the full path, which may
    // be longer than the system takes.
    if (!files.sourceFile.Open(ops, paths.openSource)) {
      if (report) ctx.console.WriteLine();
      ctx.console.WriteLine("Datei nicht gefunden.");
      if (report) ctx.console.WriteLine();
      ctx.console.Flush();
      if (line.diagnostics) {
        *io.errors << "zarvo: cannot open the source " << sourceName << ": " << OpenFailureReason(paths.openSource)
                   << "\n";
        io.errors->flush();
      }
      return kExitSourceNotFound;
    }
    ctx.source.in = &files.source;
  }
  const OutputPlan* outputs[] = {&plan.inl, &plan.prn, &plan.dependencies};
  for (const OutputPlan* output : outputs) {
    if (output->kind == OutputKind::File && !plan.fromStandardInput && SameFile(paths.openSource, output->openPath)) {
      if (report) ctx.console.WriteLine();
      ctx.console.Flush();
      *io.errors << "zarvo: the output " << output->path << " is the source file itself; nothing was written\n";
      io.errors->flush();
      return kExitSourceIsOutput;
    }
  }
  struct NamedOutput {
    const OutputPlan& plan;
    std::string_view name;
  };
  const NamedOutput named[] = {
      {plan.inl, "the inline-code file"}, {plan.prn, "the listing"}, {plan.dependencies, "the dependency file"}};
  for (std::size_t i = 0; i < std::size(named); ++i) {
    for (std::size_t j = i + 1; j < std::size(named); ++j) {
      if (named[i].plan.kind != OutputKind::File || named[j].plan.kind != OutputKind::File ||
          !SameFile(named[i].plan.openPath, named[j].plan.openPath)) {
        continue;
      }
      if (report) ctx.console.WriteLine();
      ctx.console.Flush();
      *io.errors << "zarvo: " << named[i].name << " and " << named[j].name << " are both " << named[i].plan.path
                 << "; nothing was written\n";
      io.errors->flush();
      return kExitSourceIsOutput;
    }
  }
  struct Target {
    const OutputPlan& plan;
    PendingOutput& file;
    HeldOutput& held;
    std::ostream& text;
    TextSink& sink;
  };
  const Target targets[] = {{plan.inl, files.inl, files.inlHeld, files.inlText, ctx.inl},
                            {plan.prn, files.prn, files.prnHeld, files.prnText, ctx.prn}};
  for (const Target& target : targets) {
    switch (target.plan.kind) {
      case OutputKind::File:
        record.subject = {"create", target.plan.written};
        target.file.name = target.plan.path;
        CreatePendingOutput(target.file, target.plan.openPath, ops, limits.outputLimit);
        target.sink.out = &target.file.stream;
        // A temporary file is read by nobody before the commit; a device or
        // FIFO written in place gets its text as it comes.
        if (!target.file.inPlace) target.sink.wholeBlocksUpTo = WholeBlocksUpTo(target.file, limits.outputLimit);
        break;
      case OutputKind::StandardOutput:
        target.held.limit = limits.outputLimit;
        target.sink.out = &target.text;
        break;
      case OutputKind::None:
        target.sink.out = nullptr;
        break;
    }
  }
  if (plan.dependencies.kind == OutputKind::File) {
    record.subject = {"create", plan.dependencies.written};
    files.dependencies.name = plan.dependencies.path;
    CreatePendingOutput(files.dependencies, plan.dependencies.openPath, ops, limits.outputLimit);
  }
  record.subject = {};
  if (report) ctx.console.WriteLine();

  // With --strict, warnings that fail the run are shown, so that it says
  // why it failed.
  const bool warningsFail = line.strict && line.fatalWarnings;
  AssemblyOptions options;
  options.language = ctx.language;
  options.sourceAsComment = ctx.sourceAsComment;
  options.collectDiagnostics = line.diagnostics;
  options.warnings = line.warnings || warningsFail;
  options.quiet = line.quiet;
  // The diagnostics on standard error report each error once; the console
  // repeating them would give an editor that reads both streams each twice.
  options.errorLinesOnConsole = !line.diagnostics;
  options.predefines = line.defines;
  const DiskIncludeFiles includeFiles(ops, line.includeDirs);
  options.includeFiles = &includeFiles;
  if (!plan.fromStandardInput) options.sourcePath = paths.openSource;
  ApplyOptions(ctx, options);
  AssembleSource(ctx);
  // Diagnostics asked for and lost (a full or closed standard error) fail
  // the run as a failed console write does.
  if (!ShowDiagnostics(ctx, io, record)) {
    record.subject = {"write", std::string(kNamedStandardError)};
    throw RuntimeFailure{rtWriteError};
  }
  ctx.prn.Flush();
  ctx.inl.Flush();
  // Under --strict a faulty run keeps the previous inline code, so that a
  // build tool sees it out of date and runs again; its make rule stays with
  // it.
  const bool keepPreviousInline =
      line.strict && (ctx.diagnostics.errorCount > 0 || (warningsFail && record.warnings > 0));
  if (keepPreviousInline) {
    DiscardPendingOutput(files.inl);
    DiscardPendingOutput(files.dependencies);
  } else if (plan.dependencies.kind == OutputKind::File) {
    files.dependencies.stream << DependencyFileText(line, plan, record, ctx.includedFiles);
  }
  // Made before the outputs are put in place, so that a lack of memory
  // cannot end a run whose outputs are already new.
  const std::string total = std::to_string(ctx.diagnostics.errorCount) + " Errors.";
  CommitPendingOutputs({&files.prn, &files.inl, &files.dependencies});
  record.subject = {"write", std::string(kNamedStandardOutput)};
  if (plan.prn.kind == OutputKind::StandardOutput) WriteStandardOutput(io, files.prnHeld, record.subject.reason);
  if (plan.inl.kind == OutputKind::StandardOutput && !keepPreviousInline) {
    WriteStandardOutput(io, files.inlHeld, record.subject.reason);
  }
  record.subject = {};

  if (report) {
    ctx.console.WriteLine();
    ctx.console.WriteLine(total);
    ctx.console.WriteLine();
  }
  ctx.console.Flush();
  return keepPreviousInline ? kExitStrictErrors : 0;
}

// What failed where, when the failure happened during the passes or while
// the outputs were put in place: the output whose write or rename failed,
// else standard output or the console; the source for a read.
FailureSubject SubjectOfFailure(int code, const RunPlan& plan, const RunFiles& files, const RunRecord& record) {
  if (!record.subject.operation.empty()) return record.subject;
  if (code == rtOutOfMemory) return {};
  if (code == rtReadError) {
    return {"read", plan.fromStandardInput ? std::string(kNamedStandardInput) : record.sourceName};
  }
  struct Written {
    const PendingOutput& file;
    const OutputPlan& plan;
  };
  const Written written[] = {{files.inl, plan.inl}, {files.prn, plan.prn}, {files.dependencies, plan.dependencies}};
  for (const Written& output : written) {
    if (output.file.failedStep == FileStep::Rename) return {"rename to", output.plan.written};
    if (output.file.failedStep || output.file.buffer.writeError != 0 || output.file.buffer.limitReached) {
      return {"write", output.plan.written};
    }
  }
  if (files.inlHeld.refused || files.prnHeld.refused) return {"write", std::string(kNamedStandardOutput)};
  return {"write", std::string(kNamedConsole)};
}

int ReportRuntimeError(AsmContext& ctx, const CommandLine& line, const DriverIo& io, RunRecord& record,
                       int code, std::string_view bound, const FailureSubject& subject) {
  FlushQuietly(ctx.console);
  ShowDiagnostics(ctx, io, record);
  *io.errors << "Runtime error " << code << ": " << RuntimeErrorReason(code) << "\n";
  // Outputs that could not be kept together are named first: that is what
  // the user must act on.
  *io.errors << record.outputsApart;
  std::string failed;
  if (!subject.operation.empty()) failed = "cannot " + std::string(subject.operation) + " " + subject.name + ": ";
  // A bound that ended the run is named, which says more than the
  // explanation of the number.
  if (!bound.empty()) {
    *io.errors << "zarvo: " << failed << bound << "\n";
  } else if (line.diagnostics) {
    const std::string_view reason = subject.reason.empty() ? RuntimeErrorExplanation(code) : subject.reason;
    *io.errors << "zarvo: " << failed << reason << " (run-time error " << code << ")\n";
  }
  io.errors->flush();
  return code;
}

void ShowUsage(const DriverIo& io) {
  *io.console << kUsageHead << "\n" << OptionHelp();
  io.console->flush();
}

}  // namespace

namespace {

int RunShown(const std::vector<std::string>& params, const DriverIo& io) {
  CommandLine line = ParseCommandLine(params);
  if (!line.disassemble) {
    RefuseFilesAsSettings(line, [&](const std::string& name) { return NamesExistingFile(name, io.workingDir); });
  }
  switch (line.action) {
    case CommandAction::Help:
      ShowUsage(io);
      return 0;
    case CommandAction::Version:
      *io.console << kProgramVersion << "\n";
      io.console->flush();
      return 0;
    case CommandAction::Refused:
      *io.errors << "zarvo: " << line.refusal << "\n" << kUsageHint;
      io.errors->flush();
      return kExitUsage;
    case CommandAction::Run:
      break;
  }
  if (line.disassemble) return RunDisassemble(line, io);
  RunPlan plan = PlanRun(line, io);
  if (plan.inl.kind == OutputKind::StandardOutput && plan.prn.kind == OutputKind::StandardOutput) {
    *io.errors << "zarvo: the inline code and the listing cannot both go to standard output\n" << kUsageHint;
    io.errors->flush();
    return kExitUsage;
  }
  if (!PlanDependencies(line, plan, io)) {
    *io.errors << "zarvo: the dependency file needs a name (-MF FILE) when the inline code goes to standard output\n"
               << kUsageHint;
    io.errors->flush();
    return kExitUsage;
  }
  if (line.dependencies && line.dependencyTargets.empty() && plan.inl.kind != OutputKind::File &&
      plan.prn.kind != OutputKind::File) {
    *io.errors << "zarvo: the dependencies need a target (-MT TARGET) when no output is a file\n" << kUsageHint;
    io.errors->flush();
    return kExitUsage;
  }
  std::unique_ptr<AsmContext> ctx;
  try {
    ctx = std::make_unique<AsmContext>();
  } catch (const std::bad_alloc&) {
    *io.errors << "Runtime error " << rtOutOfMemory << ": " << RuntimeErrorReason(rtOutOfMemory) << "\n";
    return rtOutOfMemory;
  }
  const RunLimits limits = LimitsOf(line);
  std::ostream* const consoleStream = plan.ReportAside() ? io.errors : io.console;
  ShownText consoleText(consoleStream, false, limits.outputLimit);
  ConsoleBuffer consoleBuffer(consoleText.stream.rdbuf());
  std::ostream console(&consoleBuffer);
  ctx->console.out = &console;
  ApplyRunLimits(*ctx, limits);
  RunRecord record;
  int code = 0;
  bool completed = false;
  RunBound bound = RunBound::None;
  FailureSubject subject;
  {
    // The files close (and uncommitted outputs vanish) before the report.
    RunFiles files;
    try {
      code = Assemble(*ctx, line, plan, io, limits, files, record);
      completed = true;
    } catch (const OutputsApart& apart) {
      code = apart.code;
      record.outputsApart = apart.report;
    } catch (const RuntimeFailure& failure) {
      code = failure.code;
      bound = failure.bound;
      // A write the size bound refused fails like any write.
      if (code == rtWriteError && (files.inlHeld.outOfMemory || files.prnHeld.outOfMemory)) {
        code = rtOutOfMemory;
      } else if (code == rtWriteError && (OutputPastLimit({&files.inl, &files.prn}) != nullptr || files.inlHeld.refused ||
                                   files.prnHeld.refused)) {
        bound = RunBound::OutputSize;
      } else if (code == rtWriteError) {
        // The sinks see only that a write failed; the system's error says
        // which failure it was.
        code = WriteFailureCode({&files.inl, &files.prn}, code);
      }
    } catch (const std::bad_alloc&) {
      code = rtOutOfMemory;
    } catch (const std::ios_base::failure&) {
      // Only the source is read through a file stream that can throw.
      code = rtReadError;
    }
    // A bound that is not an output's concerns no file.
    if (!completed && (bound == RunBound::None || bound == RunBound::OutputSize)) {
      subject = SubjectOfFailure(code, plan, files, record);
    }
    if (record.inputPastBound) subject = {};
  }
  if (!completed) {
    const std::string named = record.inputPastBound ? "standard input is larger than the memory bound of " +
                                                         std::to_string(limits.memoryLimit >> 20) + " MiB"
                                                   : DescribeBound(bound, limits);
    code = ReportRuntimeError(*ctx, line, io, record, code, named, subject);
  }
  if (consoleText.buffer.LeftOut() > 0) {
    if (!consoleText.buffer.EndsALine()) *consoleStream << '\n';
    *consoleStream << "zarvo: " << consoleText.buffer.LeftOut() << " more bytes of console text past the bound of "
                   << consoleText.buffer.Limit() << " bytes were left out (--max-output SIZE)\n";
    consoleStream->flush();
  }
  return code;
}

}  // namespace

int RunDriver(const std::vector<std::string>& params, const DriverIo& given) {
  // What the program shows goes through streams that keep a terminal safe;
  // an output sent to standard output is written as it is.
  ShownText console(given.console, given.consoleIsTerminal);
  ShownText errors(given.errors, given.errorsIsTerminal);
  DriverIo io = given;
  io.console = &console.stream;
  io.errors = &errors.stream;
  io.standardOutput = given.console;
  return RunShown(params, io);
}
