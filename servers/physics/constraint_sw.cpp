#include "servers/physics/constraint_sw.h"

std::atomic<uint32_t> ConstraintSW::last_serial{ 0 };
