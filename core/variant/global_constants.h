#ifndef QV_GLOBAL_CONSTANTS_H
#define QV_GLOBAL_CONSTANTS_H

// GlobalConstants: the table of named integer constants that scripts see
// without a class (margins, key codes and masks, mouse and joypad buttons,
// MIDI messages, error codes, property hints and usage flags, method flags,
// value types and operators). Filled once while the core types register,
// emptied when they unregister; read by position in between, without a lock.

#include "core/base/typedefs.h"

class GlobalConstants {
public:
	// Number of rows (0 before registration).
	static int get_global_constant_count();
	// The name of row p_index, 0 <= p_index < count.
	static const char *get_global_constant_name(int p_index);
	// The value of row p_index, 0 <= p_index < count.
	static int get_global_constant_value(int p_index);
};

// Appends every row, in table order (core type registration).
void register_global_constants();
// Empties the table (core type unregistration).
void unregister_global_constants();

#endif // QV_GLOBAL_CONSTANTS_H
