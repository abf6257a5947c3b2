#ifndef QV_SHAPE_OWNERS_H
#define QV_SHAPE_OWNERS_H

// The shape owners of a collision object (2D or 3D): owner id -> owner,
// walked in ascending id order, each owner with its shapes in insertion
// order. Every shape is mirrored into the server object's shape list,
// whose indices stay contiguous: adding appends, removing moves every
// later shape down one place and the table follows. The collision object
// passes its dimension's server, its server object and whether that is an
// area in; T_ShapeData is a ShapeOwnerData or derives from one.

#include "core/base/error_macros.h"
#include "core/base/relocatable.h"
#include "core/templates/map.h"
#include "core/templates/rid.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"

// One shape of a shape owner.
template <class T_ShapeRef>
struct ShapeOwnerEntry {
	T_ShapeRef shape; // held while the server uses it
	int index = 0; // position in the server object's shape list
};

template <class T_ShapeRef>
struct is_relocatable<ShapeOwnerEntry<T_ShapeRef>> : std::true_type {};

// One shape owner: what a collision object of either dimension keeps of
// it (the 2D one adds its one-way collision settings).
template <class T_ShapeRef, class T_Transform>
struct ShapeOwnerData {
	using Entry = ShapeOwnerEntry<T_ShapeRef>; // the name the shape owner table knows it by
	Object *owner = nullptr; // who made the owner; never dereferenced here
	T_Transform transform; // local transform of every shape of the owner
	Vector<Entry> shapes; // in insertion order; server indices increase along it
	bool disabled = false;
};

template <class T_ShapeData>
class ShapeOwners : public Map<uint32_t, T_ShapeData> {
public:
	int total_subshapes = 0; // shapes over all owners == shapes of the server object

	uint32_t create_shape_owner(Object *p_owner) {
		ShapeOwners &shapes = *this;
		// The largest id in use plus one: owners are few, so the walk is short.
		uint32_t id = 0;
		for (const typename Map<uint32_t, T_ShapeData>::Element *E = shapes.front(); E; E = E->next()) {
			id = E->key() + 1;
		}
		T_ShapeData sd;
		sd.owner = p_owner;
		shapes[id] = sd;
		return id;
	}

	template <class T_Server>
	void remove_shape_owner(T_Server *p_server, RID p_rid, bool p_area, uint32_t owner) {
		ShapeOwners &shapes = *this;
		ERR_FAIL_COND(!shapes.has(owner));
		shape_owner_clear_shapes(p_server, p_rid, p_area, owner);
		shapes.erase(owner);
	}

	Array _get_shape_owners() const {
		const ShapeOwners &shapes = *this;
		Array ret;
		for (const typename Map<uint32_t, T_ShapeData>::Element *E = shapes.front(); E; E = E->next()) {
			ret.push_back(int64_t(E->key()));
		}
		return ret;
	}

	// Every shape of the owner takes the owner's transform.
	template <class T_Server, class T_Transform>
	void shape_owner_set_transform(T_Server *p_server, RID rid, bool area, uint32_t p_owner, const T_Transform &p_transform) {
		ShapeOwners &shapes = *this;
		ERR_FAIL_COND(!shapes.has(p_owner));
		T_ShapeData &sd = shapes[p_owner];
		sd.transform = p_transform;
		for (int i = 0; i < sd.shapes.size(); i++) {
			if (area) {
				p_server->area_set_shape_transform(rid, sd.shapes[i].index, p_transform);
			} else {
				p_server->body_set_shape_transform(rid, sd.shapes[i].index, p_transform);
			}
		}
	}

	template <class T_Server>
	void shape_owner_set_disabled(T_Server *p_server, RID rid, bool area, uint32_t p_owner, bool p_disabled) {
		ShapeOwners &shapes = *this;
		ERR_FAIL_COND(!shapes.has(p_owner));
		T_ShapeData &sd = shapes[p_owner];
		sd.disabled = p_disabled;
		for (int i = 0; i < sd.shapes.size(); i++) {
			if (area) {
				p_server->area_set_shape_disabled(rid, sd.shapes[i].index, p_disabled);
			} else {
				p_server->body_set_shape_disabled(rid, sd.shapes[i].index, p_disabled);
			}
		}
	}

	template <class T_Server, class T_ShapeRef>
	void shape_owner_add_shape(T_Server *p_server, RID p_rid, bool p_area, uint32_t p_owner, const T_ShapeRef &p_shape) {
		ShapeOwners &shapes = *this;
		ERR_FAIL_COND(!shapes.has(p_owner));
		ERR_FAIL_COND(p_shape.is_null());
		T_ShapeData &sd = shapes[p_owner];
		typename T_ShapeData::Entry s;
		s.index = total_subshapes;
		s.shape = p_shape;
		if (p_area) {
			p_server->area_add_shape(p_rid, p_shape->get_rid(), sd.transform, sd.disabled);
		} else {
			p_server->body_add_shape(p_rid, p_shape->get_rid(), sd.transform, sd.disabled);
		}
		sd.shapes.push_back(s);
		total_subshapes++;
	}

	int shape_owner_get_shape_count(uint32_t p_owner) const {
		const ShapeOwners &shapes = *this;
		ERR_FAIL_COND_V(!shapes.has(p_owner), 0);
		return shapes[p_owner].shapes.size();
	}

	int shape_owner_get_shape_index(uint32_t p_owner, int p_shape) const {
		const ShapeOwners &shapes = *this;
		ERR_FAIL_COND_V(!shapes.has(p_owner), -1);
		ERR_FAIL_INDEX_V(p_shape, shapes[p_owner].shapes.size(), -1);
		return shapes[p_owner].shapes[p_shape].index;
	}

	template <class T_Server>
	void shape_owner_remove_shape(T_Server *p_server, RID p_rid, bool p_area, uint32_t p_owner, int p_shape) {
		ShapeOwners &shapes = *this;
		ERR_FAIL_COND(!shapes.has(p_owner));
		ERR_FAIL_INDEX(p_shape, shapes[p_owner].shapes.size());
		const int removed = shapes[p_owner].shapes[p_shape].index;
		if (p_area) {
			p_server->area_remove_shape(p_rid, removed);
		} else {
			p_server->body_remove_shape(p_rid, removed);
		}
		shapes[p_owner].shapes.remove(p_shape);
		for (typename Map<uint32_t, T_ShapeData>::Element *E = shapes.front(); E; E = E->next()) {
			typename T_ShapeData::Entry *s = E->value().shapes.ptrw();
			for (int i = 0; i < E->value().shapes.size(); i++) {
				if (s[i].index > removed) {
					s[i].index--;
				}
			}
		}
		total_subshapes--;
	}

	template <class T_Server>
	void shape_owner_clear_shapes(T_Server *p_server, RID p_rid, bool p_area, uint32_t p_owner) {
		ShapeOwners &shapes = *this;
		ERR_FAIL_COND(!shapes.has(p_owner));
		while (shapes[p_owner].shapes.size()) {
			shape_owner_remove_shape(p_server, p_rid, p_area, p_owner, 0);
		}
	}

	// 0 for an index no shape has.
	uint32_t shape_find_owner(int p_shape_index) const {
		const ShapeOwners &shapes = *this;
		ERR_FAIL_INDEX_V(p_shape_index, total_subshapes, 0);
		for (const typename Map<uint32_t, T_ShapeData>::Element *E = shapes.front(); E; E = E->next()) {
			for (int i = 0; i < E->value().shapes.size(); i++) {
				if (E->value().shapes[i].index == p_shape_index) {
					return E->key();
				}
			}
		}
		return 0;
	}
};

#endif // QV_SHAPE_OWNERS_H
