// The code sink: one rendering of a statement's items for both outputs.
#include "output/code_sink.h"

#include "common/str255.h"
#include "statement/statement.h"

namespace {

bool TakeFirstItem(CodeSink& sink) {
  const bool first = sink.firstItemPending;
  sink.firstItemPending = false;
  return first;
}

}  // namespace

void WriteStatement(const CodeSinkRun& run, const Statement& statement, std::int32_t endAddress,
                    const StatementHead& statementText) {
  RenderedCode code;
  // Instruction and DW items are one text, cut where every text is; DB
  // bytes are written one by one.
  code.limit = statement.kind == skDefineBytes ? RenderedCode::kRoom : Str255::kMax;
  if (!statement.code.empty()) {
    RenderItems(run.rendering, statement.startAddress, endAddress, statement.code, TakeFirstItem(run.sink), code);
  } else if (statement.reserveCount > 0) {
    code.startsFile = TakeFirstItem(run.sink);
  }
  WriteInlineStatement(run.inl, statement, code, statementText);
  WriteListingStatement(run.prn, run.rendering.language, endAddress, statement, code, statementText);
}
