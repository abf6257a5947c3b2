#include "core/templates/rb_tree.h"

// Constant-initialised, so it is ready before any static constructor runs.
GlobalNil _GlobalNilClass::_nil = { 1, &_GlobalNilClass::_nil, &_GlobalNilClass::_nil, &_GlobalNilClass::_nil };
