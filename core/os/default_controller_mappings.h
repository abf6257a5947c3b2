#ifndef QV_DEFAULT_CONTROLLER_MAPPINGS_H
#define QV_DEFAULT_CONTROLLER_MAPPINGS_H

// The built-in joypad mapping strings, one controller model per row:
// "<guid>,<name>,<output>:<input>,...,platform:Linux,". Constant data.

class DefaultControllerMappings {
public:
	// The rows, ending with a null pointer.
	static const char *mappings[];
};

#endif // QV_DEFAULT_CONTROLLER_MAPPINGS_H
