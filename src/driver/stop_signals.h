// The signals that stop the program. Both what the program must undo before
// it stops, the outputs half written and the terminal set for a key, take
// them from here, so neither misses one the other handles.
#pragma once

#include <csignal>

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
