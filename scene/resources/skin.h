#ifndef QV_SKIN_H
#define QV_SKIN_H

// Skin: the bone bindings of a skinned mesh, in bind order. Each bind names
// a skeleton bone by index, by name or by both, and carries that bone's
// bind pose; the skin never interprets them. The binds are stored as the
// dynamic properties "bind_count" and "bind/N/name|bone|pose".

#include "core/math/transform.h"
#include "core/object/resource.h"

class Skin : public Resource {
	QVCLASS(Skin, Resource);

public:
	struct Bind {
		int bone = -1; // -1: no bone index set
		StringName name; // empty: no bone name set
		Transform pose;
	};

private:
	Vector<Bind> binds;
	// The first bind in the storage of binds, made exclusive to this skin:
	// per-bind reads and writes go through it without copying. Null when empty.
	Bind *binds_ptr = nullptr;
	int bind_count = 0; // always binds.size()

	// Splits "bind/N/field"; false for a key that is not a bind key.
	static bool _parse_bind_key(const String &p_key, int *r_index, String *r_field);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// Far beyond any skeleton: the bound of counts read from files. The bind
	// array's own size bound alone lets a count of a few bytes ask for 2 GiB
	// (33 million binds), which an overcommitting allocator grants, and the
	// binds are then built one by one: a second or more and gigabytes taken
	// for one small file.
	static constexpr int MAX_BINDS = 1 << 20;

	void set_bind_count(int p_size);
	int get_bind_count() const { return bind_count; }
	void add_bind(int p_bone, const Transform &p_pose);
	void set_bind_name(int p_index, const StringName &p_name);
	// The readers keep out-of-range indices inside the list: they report
	// and answer the value of a new bind.
	StringName get_bind_name(int p_index) const;
	void set_bind_bone(int p_index, int p_bone);
	int get_bind_bone(int p_index) const;
	void set_bind_pose(int p_index, const Transform &p_pose);
	Transform get_bind_pose(int p_index) const;
	void clear_binds();
};

// A number, a shared name and a transform: movable by memcpy.
DECLARE_RELOCATABLE(Skin::Bind)

#endif // QV_SKIN_H
