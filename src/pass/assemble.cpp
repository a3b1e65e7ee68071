// STUB
#include "pass/assemble.h"
#include "common/context.h"
void AssembleSource(AsmContext&) {}
AssemblyOutput AssembleText(std::string_view, TargetLanguage, bool) { return {}; }
