// The one way to report an assembly error: the error line goes to the console
// and to the listing, and the error is counted. Error reporting sees only
// these sinks and the count, never the rest of the run.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/diagnostic_log.h"
#include "common/text_io.h"
#include "common/types.h"

// Where the errors of one run go. The sinks belong to the run; a sink left
// out drops its error lines.
struct Diagnostics {
  TextSink* console = nullptr;
  TextSink* listing = nullptr;
  std::int32_t errorCount = 0;  // over the whole run
  // Where the statement being assembled comes from, and the diagnostics
  // with a place collected over the run (when they are asked for).
  DiagnosticLog log{};
};

// The message of an ErrorCode 1 to 19; empty for any other number.
std::string_view ErrorMessage(unsigned code);
// The short reason shown beside a run-time error number (every front end
// reports a run that ended early with the same words).
std::string_view RuntimeErrorReason(int code);
// Reports the ErrorCode in the low 8 bits of status when it is 1 to 19 and
// returns whether it reported one.
bool ReportError(Diagnostics& diagnostics, EvalStatus status, std::string_view text);
