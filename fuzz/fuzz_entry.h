#ifndef QV_FUZZ_ENTRY_H
#define QV_FUZZ_ENTRY_H

// The replay program's table of fuzz targets: each target's entry point under
// its own name, ending with a row of nulls.

#include <cstddef>
#include <cstdint>

struct FuzzEntry {
	const char *name;
	int (*run)(const uint8_t *data, size_t size);
};

extern const FuzzEntry fuzz_entries[];

#endif
