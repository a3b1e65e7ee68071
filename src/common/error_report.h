// The one way to report an assembly error: the error line goes to the console
// and to the listing, and the error is counted.
#pragma once

#include <string_view>

#include "common/types.h"

struct AsmContext;

// The message of an ErrorCode 1 to 19; empty for any other number.
std::string_view ErrorMessage(unsigned code);
// The short reason shown beside a run-time error number (every front end
// reports a run that ended early with the same words).
std::string_view RuntimeErrorReason(int code);
// Reports the ErrorCode in the low 8 bits of status when it is 1 to 19 and
// returns whether it reported one.
bool ReportError(AsmContext& ctx, EvalStatus status, std::string_view text);
