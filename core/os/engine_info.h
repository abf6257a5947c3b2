#ifndef QV_ENGINE_INFO_H
#define QV_ENGINE_INFO_H

// The constant tables behind Engine's information queries: author and donor
// name lists (each ended by a null entry), the components with their
// copyright records, the licences by name, and the engine's own licence.

#include "core/base/typedefs.h"

struct ComponentCopyrightPart {
	const char *license; // licence identifier
	const char *const *files; // file patterns
	const char *const *copyright_statements;
	int file_count;
	int copyright_count;
};

struct ComponentCopyright {
	const char *name;
	const ComponentCopyrightPart *parts;
	int part_count;
};

extern const char *const AUTHORS_LEAD_DEVELOPERS[];
extern const char *const AUTHORS_PROJECT_MANAGERS[];
extern const char *const AUTHORS_FOUNDERS[];
extern const char *const AUTHORS_DEVELOPERS[];

extern const char *const DONORS_SPONSOR_PLAT[];
extern const char *const DONORS_SPONSOR_GOLD[];
extern const char *const DONORS_SPONSOR_SILVER[];
extern const char *const DONORS_SPONSOR_BRONZE[];
extern const char *const DONORS_SPONSOR_MINI[];
extern const char *const DONORS_GOLD[];
extern const char *const DONORS_SILVER[];
extern const char *const DONORS_BRONZE[];

extern const ComponentCopyright COPYRIGHT_INFO[];
extern const int COPYRIGHT_INFO_COUNT;

extern const char *const LICENSE_NAMES[];
extern const char *const LICENSE_BODIES[];
extern const int LICENSE_COUNT;

extern const char *const QUOVEN_LICENSE_TEXT;

#endif // QV_ENGINE_INFO_H
