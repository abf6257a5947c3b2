/*
 * Defines the static counter that Counted declares, starting it at zero.
 */
#include "tests/core/test_values.h"

std::atomic<int> Counted::live{ 0 };
