/*
 * Holds items in a map keyed by id and offers them in two ways: through typed setters and getters,
 * and through dynamic properties whose names carry the id and the field. The property side has no
 * storage of its own: _set and _get split the name and forward to the same typed methods, so their
 * checks and notifications apply there too. A typed setter needs an item made by create_item,
 * while _set makes the item on first mention. Changes to the mesh, shapes or navigation data also
 * go to the owners, whereas a name or a preview only emits the changed signal.
 */
#include "scene/resources/mesh_library.h"

#include "core/base/error_macros.h"

MeshLibrary::~MeshLibrary() {
	item_map.clear();
}

void MeshLibrary::create_item(int p_item) {
	// Negative ids are kept out so that -1 stays free as the "not found" answer of
	// find_item_by_name.
	ERR_FAIL_COND(p_item < 0);
	// A taken id is refused rather than reset, so creating can't wipe the fields of an existing
	// item.
	ERR_FAIL_COND(item_map.has(p_item));
	item_map[p_item] = Item();
}

void MeshLibrary::set_item_name(int p_item, const String &p_name) {
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map[p_item].name = p_name;
	emit_changed();
}

void MeshLibrary::set_item_mesh(int p_item, const Ref<Mesh> &p_mesh) {
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map[p_item].mesh = p_mesh;
	// Owners are notified before the changed signal goes out; the other methods that do both keep
	// this order.
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::set_item_navmesh(int p_item, const Ref<NavigationMesh> &p_navmesh) {
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map[p_item].navmesh = p_navmesh;
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::set_item_navmesh_transform(int p_item, const Transform &p_transform) {
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map[p_item].navmesh_transform = p_transform;
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::set_item_shapes(int p_item, const Vector<ShapeData> &p_shapes) {
	ERR_FAIL_COND(!item_map.has(p_item));
	// Replaces the whole list. To add one shape, a caller reads the list, appends to it and sets
	// it again.
	item_map[p_item].shapes = p_shapes;
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::set_item_preview(int p_item, const Ref<Texture> &p_preview) {
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map[p_item].preview = p_preview;
	emit_changed();
}

String MeshLibrary::get_item_name(int p_item) const {
	// An unknown id is reported as an error and yields an empty value, as in the getters below;
	// has_item asks without a report.
	ERR_FAIL_COND_V(!item_map.has(p_item), "");
	return item_map[p_item].name;
}

Ref<Mesh> MeshLibrary::get_item_mesh(int p_item) const {
	ERR_FAIL_COND_V(!item_map.has(p_item), Ref<Mesh>());
	return item_map[p_item].mesh;
}

Ref<NavigationMesh> MeshLibrary::get_item_navmesh(int p_item) const {
	ERR_FAIL_COND_V(!item_map.has(p_item), Ref<NavigationMesh>());
	return item_map[p_item].navmesh;
}

Transform MeshLibrary::get_item_navmesh_transform(int p_item) const {
	ERR_FAIL_COND_V(!item_map.has(p_item), Transform());
	return item_map[p_item].navmesh_transform;
}

Vector<MeshLibrary::ShapeData> MeshLibrary::get_item_shapes(int p_item) const {
	ERR_FAIL_COND_V(!item_map.has(p_item), Vector<ShapeData>());
	return item_map[p_item].shapes;
}

Ref<Texture> MeshLibrary::get_item_preview(int p_item) const {
	ERR_FAIL_COND_V(!item_map.has(p_item), Ref<Texture>());
	return item_map[p_item].preview;
}

void MeshLibrary::_set_item_shapes(int p_item, const Array &p_shapes) {
	// The array is flat, shape and transform in turn: [s0, t0, s1, t1] gives two entries. An odd
	// size, such as 3, leaves a shape without a transform, and the call is refused before the item
	// changes.
	ERR_FAIL_COND(p_shapes.size() & 1);
	Vector<ShapeData> shapes;
	for (int i = 0; i < p_shapes.size(); i += 2) {
		ShapeData sd;
		sd.shape = Ref<Shape>(Object::cast_to<Shape>(p_shapes[i + 0].operator Object *()));
		sd.local_transform = p_shapes[i + 1];
		// An entry that is null or not a Shape casts to null. Its pair is dropped whole, transform
		// included, so the pairs after it stay aligned.
		if (sd.shape.is_valid()) {
			shapes.push_back(sd);
		}
	}
	// The id is checked here, inside set_item_shapes, which also sends the notifications.
	set_item_shapes(p_item, shapes);
}

// The inverse of _set_item_shapes: n shapes give 2n entries, each shape directly before its
// transform.
Array MeshLibrary::_get_item_shapes(int p_item) const {
	const Vector<ShapeData> shapes = get_item_shapes(p_item);
	Array ret;
	for (int i = 0; i < shapes.size(); i++) {
		ret.push_back(shapes[i].shape);
		ret.push_back(shapes[i].local_transform);
	}
	return ret;
}

void MeshLibrary::remove_item(int p_item) {
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map.erase(p_item);
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::clear() {
	item_map.clear();
	notify_change_to_owners();
	emit_changed();
}

int MeshLibrary::find_item_by_name(const String &p_name) const {
	// The walk goes up by id, so when several items share a name the one with the lowest id is
	// returned.
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next()) {
		if (E->value().name == p_name) {
			return E->key();
		}
	}
	return -1;
}

Vector<int> MeshLibrary::get_item_list() const {
	Vector<int> ret;
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next()) {
		ret.push_back(E->key());
	}
	return ret;
}

int MeshLibrary::get_last_unused_item_id() const {
	// Starting from -1 makes an empty library answer 0. Otherwise the last key visited is the
	// largest: ids 0, 3 and 7 give 8, and the gaps are not offered.
	int last = -1;
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next()) {
		last = E->key();
	}
	return last + 1;
}

// ---- stored form ----

bool MeshLibrary::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (!name.begins_with("item/")) {
		return false;
	}
	// Slices count from 0: "item/12/mesh" gives "item", then 12 as the id, then "mesh" as the
	// field.
	const int idx = name.get_slicec('/', 1).to_int();
	const String what = name.get_slicec('/', 2);
	// The first property seen for an id creates its item, so the fields of an item can arrive in
	// any order after that.
	if (!item_map.has(idx)) {
		create_item(idx);
	}
	if (what == "name") {
		set_item_name(idx, p_value);
	} else if (what == "mesh") {
		set_item_mesh(idx, Ref<Mesh>(Object::cast_to<Mesh>(p_value.operator Object *())));
	} else if (what == "shape") {
		// The single-shape form: read, never written.
		Vector<ShapeData> shapes;
		// Only the shape is filled in; local_transform keeps its default, the identity. The
		// one-entry list replaces the shapes the item had.
		ShapeData sd;
		sd.shape = Ref<Shape>(Object::cast_to<Shape>(p_value.operator Object *()));
		shapes.push_back(sd);
		set_item_shapes(idx, shapes);
	} else if (what == "shapes") {
		_set_item_shapes(idx, p_value);
	} else if (what == "preview") {
		set_item_preview(idx, Ref<Texture>(Object::cast_to<Texture>(p_value.operator Object *())));
	} else if (what == "navmesh") {
		set_item_navmesh(idx, Ref<NavigationMesh>(Object::cast_to<NavigationMesh>(p_value.operator Object *())));
	} else if (what == "navmesh_transform") {
		set_item_navmesh_transform(idx, p_value);
	} else {
		return false;
	}
	return true;
}

bool MeshLibrary::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (!name.begins_with("item/")) {
		return false;
	}
	const int idx = name.get_slicec('/', 1).to_int();
	// Reading never creates an item, unlike _set: an unknown id is reported and the property
	// counts as not found.
	ERR_FAIL_COND_V(!item_map.has(idx), false);
	const String what = name.get_slicec('/', 2);
	if (what == "name") {
		r_ret = get_item_name(idx);
	} else if (what == "mesh") {
		r_ret = get_item_mesh(idx);
	} else if (what == "shapes") {
		r_ret = _get_item_shapes(idx);
	} else if (what == "navmesh") {
		r_ret = get_item_navmesh(idx);
	} else if (what == "navmesh_transform") {
		r_ret = get_item_navmesh_transform(idx);
	} else if (what == "preview") {
		r_ret = get_item_preview(idx);
	} else {
		return false;
	}
	return true;
}

void MeshLibrary::_get_property_list(List<PropertyInfo> *p_list) const {
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next()) {
		// Each field listed here has a branch of the same name in _set and _get. A new field needs
		// all three, or it will not survive saving and loading.
		const String name = "item/" + itos(E->key()) + "/";
		p_list->push_back(PropertyInfo(Variant::STRING, name + "name"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, name + "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"));
		p_list->push_back(PropertyInfo(Variant::ARRAY, name + "shapes"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, name + "navmesh", PROPERTY_HINT_RESOURCE_TYPE, "NavigationMesh"));
		p_list->push_back(PropertyInfo(Variant::TRANSFORM, name + "navmesh_transform"));
		// A usage argument replaces the default one, so PROPERTY_USAGE_DEFAULT is repeated here to
		// keep the preview stored.
		p_list->push_back(PropertyInfo(Variant::OBJECT, name + "preview", PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_EDITOR_HELPER));
	}
}

void MeshLibrary::_bind_methods() {
	ClassDB::bind_method("create_item", &MeshLibrary::create_item);
	ClassDB::bind_method("set_item_name", &MeshLibrary::set_item_name);
	ClassDB::bind_method("set_item_mesh", &MeshLibrary::set_item_mesh);
	ClassDB::bind_method("set_item_navmesh", &MeshLibrary::set_item_navmesh);
	ClassDB::bind_method("set_item_navmesh_transform", &MeshLibrary::set_item_navmesh_transform);
	// Scripts get the flat Array forms under the public names, here and for get_item_shapes,
	// because a Variant can't hold a Vector of ShapeData.
	ClassDB::bind_method("set_item_shapes", &MeshLibrary::_set_item_shapes);
	ClassDB::bind_method("set_item_preview", &MeshLibrary::set_item_preview);
	ClassDB::bind_method("get_item_name", &MeshLibrary::get_item_name);
	ClassDB::bind_method("get_item_mesh", &MeshLibrary::get_item_mesh);
	ClassDB::bind_method("get_item_navmesh", &MeshLibrary::get_item_navmesh);
	ClassDB::bind_method("get_item_navmesh_transform", &MeshLibrary::get_item_navmesh_transform);
	ClassDB::bind_method("get_item_shapes", &MeshLibrary::_get_item_shapes);
	ClassDB::bind_method("get_item_preview", &MeshLibrary::get_item_preview);
	ClassDB::bind_method("remove_item", &MeshLibrary::remove_item);
	ClassDB::bind_method("find_item_by_name", &MeshLibrary::find_item_by_name);
	ClassDB::bind_method("clear", &MeshLibrary::clear);
	ClassDB::bind_method("get_item_list", &MeshLibrary::get_item_list);
	ClassDB::bind_method("get_last_unused_item_id", &MeshLibrary::get_last_unused_item_id);
}
