// Reading included files: finding the file through the run's provider,
// the bounds on nesting and on what a run may read, and the end of a file.
#include "assembly/includes.h"

#include <algorithm>
#include <utility>

#include "assembly/context.h"
#include "common/diagnostics.h"
#include "statement/split_line.h"
#include "statement/statement.h"
#include "symbols/memory_budget.h"

namespace {

void ReportInclude(Statement& st, std::string_view name, std::string_view reason) {
  std::string text(name);
  if (!text.empty()) text += ": ";
  text += reason;
  ReportMessage(st.reports, kIncludeError, text, ErrorField::Operand);
}

// Whether the file is one being read now: the source or an open include,
// by whatever name it was reached.
bool IsBeingRead(const AsmContext& ctx, std::string_view identity) {
  if (!ctx.sourceIdentity.empty() && identity == ctx.sourceIdentity) return true;
  return std::any_of(ctx.includeStack.begin(), ctx.includeStack.end(),
                     [identity](const std::unique_ptr<OpenInclude>& open) { return open->identity == identity; });
}

}  // namespace

std::string IncludeName(std::string_view written, char macroLetter) {
  // The splitter keeps every character in its place, so the columns of the
  // split line are those of the line as written.
  Str255 line(written);
  SourceFields fields;
  SplitLineWithColumns(line, macroLetter, fields);
  if (fields.operand1Column == 0) return {};
  const std::size_t begin = fields.operand1Column - 1u;
  const std::size_t end =
      fields.operand2.empty() ? begin + fields.operand1.size() : fields.operand2Column - 1u + fields.operand2.size();
  const std::string_view name = written.substr(begin, end - begin);
  if (name.size() < 2 || name.front() != '\'' || name.back() != '\'') return std::string(name);
  std::string unquoted;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    unquoted += name[i];
    if (name[i] == '\'' && name[i + 1] == '\'' && i + 2 < name.size()) ++i;
  }
  return unquoted;
}

void IncludeFile(AsmContext& ctx, Statement& st) {
  // The lines of an expansion stand in front of the rest of the source;
  // a file read in their place would come after them.
  if (st.reports.Place().depth != 0) {
    return ReportInclude(st, st.fields.operand1, "cannot be used in a macro expansion");
  }
  const std::string name = IncludeName(st.written, ctx.macroLetter);
  if (name.empty()) return ReportInclude(st, name, "INCLUDE names no file");
  if (ctx.includeStack.size() >= kMaxIncludeDepth) {
    return ReportInclude(st, name, "files are included deeper than " + std::to_string(kMaxIncludeDepth) + " levels");
  }
  if (ctx.includeFiles == nullptr) return ReportInclude(st, name, IncludeProblemText(IncludeProblem::NoFiles));
  const SourceFile* including = CurrentFile(ctx);
  const std::string_view includingPath = including != nullptr ? std::string_view(including->name) : ctx.sourcePath;
  const std::size_t room = ctx.memory.used < ctx.memory.limit ? ctx.memory.limit - ctx.memory.used : 0;
  IncludedText found = ctx.includeFiles->Read(name, includingPath, room);
  if (found.problem == IncludeProblem::TooLarge) throw RuntimeFailure{rtOutOfMemory, RunBound::Memory};
  if (found.problem != IncludeProblem::None) return ReportInclude(st, name, IncludeProblemText(found.problem));
  if (found.identity.empty()) found.identity = found.path;
  if (IsBeingRead(ctx, found.identity)) return ReportInclude(st, name, "includes itself");

  // What a run reads is bounded as its memory is, also when each file is
  // given back at its end, and an empty file costs its reader: files that
  // include each other in a tree end at the bound. While a file is read,
  // its text is held.
  const std::size_t charged = sizeof(OpenInclude) + sizeof(SourceFile) + found.text.size() + found.path.size();
  ctx.includedBytes += charged;
  if (ctx.includedBytes > ctx.memory.limit) throw RuntimeFailure{rtOutOfMemory, RunBound::Memory};
  ChargeMemory(ctx.memory, charged);
  if (std::find(ctx.includedFiles.begin(), ctx.includedFiles.end(), found.path) == ctx.includedFiles.end()) {
    ctx.includedFiles.push_back(found.path);
  }
  ctx.sourceFiles.push_back({std::move(found.path), including, st.reports.Place().line});
  auto open = std::make_unique<OpenInclude>();
  open->file = &ctx.sourceFiles.back();
  open->identity = std::move(found.identity);
  open->text.str(std::move(found.text));
  open->reader.in = &open->text;
  open->conditional = EnterConditionalFile(ctx.conditional);
  open->chargedBytes = charged - sizeof(SourceFile) - open->file->name.size();
  ctx.includeStack.push_back(std::move(open));
}

bool EndInnermostInclude(AsmContext& ctx) {
  if (ctx.includeStack.empty()) return false;
  const OpenInclude& ended = *ctx.includeStack.back();
  LeaveConditionalFile(ctx.conditional, ended.conditional, ctx.diagnostics);
  ReleaseMemory(ctx.memory, ended.chargedBytes);
  ctx.includeStack.pop_back();
  return true;
}

void DropIncludes(AsmContext& ctx) {
  for (const std::unique_ptr<OpenInclude>& open : ctx.includeStack) ReleaseMemory(ctx.memory, open->chargedBytes);
  ctx.includeStack.clear();
}
