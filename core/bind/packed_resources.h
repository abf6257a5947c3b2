#ifndef QV_PACKED_RESOURCES_H
#define QV_PACKED_RESOURCES_H

// Whether a path names the game's own files while they come from a pack.
// Such a game is installed read-only: its "res://" is served by the pack,
// and a write would land in whatever folder the process runs in instead.
// Writing a file the pack holds would then report success while every
// later read still gets the pack's copy, and a new file would be left in a
// folder the game does not own. The script wrappers that write (File,
// Directory, ResourceSaver) refuse these paths with ERR_UNAVAILABLE, as the
// pack's own accessors do.

#include "core/string/ustring.h"

bool is_packed_resource_path(const String &p_path);

#endif // QV_PACKED_RESOURCES_H
