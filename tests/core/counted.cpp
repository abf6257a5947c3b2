/*
 * Defines the one count that all Counted instances share, starting at 0.
 */
#include "tests/core/counted.h"

std::atomic<int> Counted::live{ 0 };
