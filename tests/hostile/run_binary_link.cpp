// The whole-run tests here start the built program the same way the driver
// tests do; their helper is compiled into this test program as well.
#include "driver/run_binary.cpp"
