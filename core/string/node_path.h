#ifndef QV_NODE_PATH_H
#define QV_NODE_PATH_H

// NodePath: a parsed path to a node and, optionally, to a property inside it:
// "/root/Level/Player:position:x" is absolute, with the names root, Level and
// Player and the subnames position and x. Names and subnames are interned,
// so comparing paths compares pointers. A path is one pointer to shared,
// reference-counted data (null for the empty path); copying is one atomic
// increment, and a copy never revives data that another thread is releasing.
//
// The data changes after construction only through its two caches (the hash
// and the joined subnames, each filled once, safely from any thread) and
// through simplify, which first gives its path a private copy, so other
// holders keep their names.

#include "core/string/string_name.h"
#include "core/templates/vector.h"

class NodePath {
	struct Data;

	// Shared data; null exactly for the empty path.
	mutable Data *data = nullptr;

	void unref();
	void _update_hash_cache() const;

public:
	// Whether the path text began with "/".
	bool is_absolute() const;
	// Number of node names.
	int get_name_count() const;
	// Node name p_idx, or the empty name (reported) for a bad index or the empty path.
	StringName get_name(int p_idx) const;
	// Number of subnames.
	int get_subname_count() const;
	// Subname p_idx, or the empty name (reported) for a bad index or the empty path.
	StringName get_subname(int p_idx) const;
	// The subnames (sharing the path's list).
	Vector<StringName> get_subnames() const;
	// The subnames joined by ":" as one name; cached in the shared data.
	StringName get_concatenated_subnames() const;

	// The relative path from this absolute path to the absolute p_np.
	NodePath rel_path_to(const NodePath &p_np) const;
	// The names joined by "/" turned into the first subname: "/root/a:b" gives ":root/a:b".
	NodePath get_as_property_path() const;

	// Whether there is no path at all.
	bool is_empty() const;

	// The normal text form ("" for the empty path).
	operator String() const;

	// XOR of the names' and subnames' hashes (1 for absolute paths); 0 for the empty path.
	uint32_t hash() const;

	bool operator==(const NodePath &p_path) const;
	bool operator!=(const NodePath &p_path) const { return !(*this == p_path); }
	void operator=(const NodePath &p_path);

	// Resolves "." and ".." names in place; other copies keep theirs.
	void simplify();
	// A simplified copy; this path keeps its names.
	NodePath simplified() const;

	// From names, subnames and the absolute flag; empty lists give the empty path.
	NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute);
	NodePath(const NodePath &p_path);
	// Parses path text; an empty subname inside the text is reported and gives the empty path.
	NodePath(const String &p_path);
	NodePath() {}
	~NodePath();
};

DECLARE_RELOCATABLE(NodePath)

#endif // QV_NODE_PATH_H
