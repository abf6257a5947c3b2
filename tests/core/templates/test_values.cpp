/*
 * Gives the live-instance counter its single storage.
 */
#include "tests/core/templates/test_values.h"

// Constant-initialized, so ready before any static Counted is constructed.
std::atomic<int> Counted::live{ 0 };
