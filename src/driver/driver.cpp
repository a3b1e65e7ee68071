// STUB
#include "driver/driver.h"
int RunDriver(const std::vector<std::string>&, std::istream&, std::ostream&, std::ostream&) { return 0; }
