/*
 * Starts the shared creation counter at zero, so the first serial is 1.
 */
#include "servers/physics/constraint_sw.h"

std::atomic<uint64_t> ConstraintSW::last_serial{ 0 };
