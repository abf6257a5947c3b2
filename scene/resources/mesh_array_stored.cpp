// ArrayMesh's stored form: the blend-shape names and mode, then one
// dictionary per surface in the server's packed byte form, served as
// dynamic properties in that order (loading relies on it: names before the
// first surface, surfaces/N only as the next surface).

#include "scene/resources/mesh.h"

#include "core/base/error_macros.h"
#include "servers/redoru_rezize.h"

namespace {

// Stored, hidden from the editor, and not offered for editing as a whole.
const uint32_t USAGE_STORED_ONLY = PROPERTY_USAGE_NOEDITOR | (1u << 20);

// The number after "surface_" in "surface_N/...", and what follows the
// slash; false without a slash.
bool split_surface_key(const String &p_key, int *r_number, String *r_what) {
	// The prefix "surface_" is 8 characters long, so the number runs from position 8 up to the
	// slash. In "surface_12/name" the slash is at 10, which gives substr(8, 2) = "12" and the rest
	// "name". Without a slash both outputs stay unset, so callers must test the result before
	// reading them.
	const int slash = p_key.find("/");
	if (slash == -1) {
		return false;
	}
	*r_number = p_key.substr(8, slash - 8).to_int();
	*r_what = p_key.substr(slash + 1, p_key.length());
	return true;
}

} // namespace

// Kept in list order, because _set adds the names back one by one and so gives each blend shape
// its old position.
PoolVector<String> ArrayMesh::_get_blend_shape_names() const {
	PoolVector<String> names;
	for (int i = 0; i < blend_shapes.size(); i++) {
		names.push_back(blend_shapes[i]);
	}
	return names;
}

// The geometry is read back from the server; only the material and the name come from this
// resource's own record. The keys must match those that _set_surface_entry looks up. The index is
// not checked here: _get does that first.
Dictionary ArrayMesh::_get_surface_entry(int p_index) const {
	RedoruRezize *rs = _rs();
	Dictionary d;
	d["array_data"] = rs->mesh_surface_get_array(server_mesh, p_index);
	d["vertex_count"] = rs->mesh_surface_get_array_len(server_mesh, p_index);
	d["array_index_data"] = rs->mesh_surface_get_index_array(server_mesh, p_index);
	d["index_count"] = rs->mesh_surface_get_array_index_len(server_mesh, p_index);
	d["primitive"] = int(rs->mesh_surface_get_primitive_type(server_mesh, p_index));
	// Widened before it is stored, so that a format with its top bit set stays a positive number;
	// the loader narrows it back the same way.
	d["format"] = int64_t(rs->mesh_surface_get_format(server_mesh, p_index));
	d["aabb"] = rs->mesh_surface_get_aabb(server_mesh, p_index);
	Array skeleton_aabb;
	const Vector<AABB> bone_boxes = rs->mesh_surface_get_skeleton_aabb(server_mesh, p_index);
	for (int i = 0; i < bone_boxes.size(); i++) {
		skeleton_aabb.push_back(bone_boxes[i]);
	}
	d["skeleton_aabb"] = skeleton_aabb;
	Array blend_shape_data;
	const Vector<PoolVector<uint8_t>> shapes = rs->mesh_surface_get_blend_shapes(server_mesh, p_index);
	for (int i = 0; i < shapes.size(); i++) {
		blend_shape_data.push_back(shapes[i]);
	}
	d["blend_shape_data"] = blend_shape_data;
	// Material and name are written only when there is one, and the loader leaves the new record's
	// defaults in place when the key is absent.
	if (surfaces[p_index].material.is_valid()) {
		d["material"] = surfaces[p_index].material;
	}
	if (surfaces[p_index].name != "") {
		d["name"] = surfaces[p_index].name;
	}
	return d;
}

// Accepts two forms: "arrays" with "morph_arrays", which are built into a surface here, and
// "array_data", whose packed bytes go to the server as they are. The caller has checked that
// p_index equals the surface count, so once the surface is added p_index names its record.
bool ArrayMesh::_set_surface_entry(int p_index, const Dictionary &d) {
	QV_REPORTS_AS("_set"); // _set's reading of a stored surface
	ERR_FAIL_COND_V(!d.has("primitive"), false);
	if (d.has("arrays")) {
		ERR_FAIL_COND_V(!d.has("morph_arrays"), false);
		add_surface_from_arrays(PrimitiveType(int(d["primitive"])), d["arrays"], d["morph_arrays"], ARRAY_COMPRESS_DEFAULT);
	} else if (d.has("array_data")) {
		const PoolVector<uint8_t> array_data = d["array_data"];
		PoolVector<uint8_t> array_index_data;
		if (d.has("array_index_data")) {
			array_index_data = d["array_index_data"];
		}
		ERR_FAIL_COND_V(!d.has("format"), false);
		const uint32_t format = uint32_t(int64_t(d["format"]));
		const uint32_t primitive = uint32_t(int64_t(d["primitive"]));
		ERR_FAIL_COND_V(!d.has("vertex_count"), false);
		const int vertex_count = d["vertex_count"];
		// A missing count means a surface without indices, matching the empty index array above.
		const int index_count = d.has("index_count") ? int(d["index_count"]) : 0;
		Vector<PoolVector<uint8_t>> blend_shape_data;
		if (d.has("blend_shape_data")) {
			const Array shapes = d["blend_shape_data"];
			for (int i = 0; i < shapes.size(); i++) {
				blend_shape_data.push_back(shapes[i]);
			}
		}
		ERR_FAIL_COND_V(!d.has("aabb"), false);
		const AABB box = d["aabb"];
		Vector<AABB> bone_aabb;
		if (d.has("skeleton_aabb")) {
			const Array boxes = d["skeleton_aabb"];
			for (int i = 0; i < boxes.size(); i++) {
				bone_aabb.push_back(boxes[i]);
			}
		}
		// The server's storage checks the surface against its format and
		// counts, with its own reports. One without vertices it takes; the
		// readers of its arrays skip it.
		_rs()->mesh_add_surface(server_mesh, format, RedoruRezize::PrimitiveType(primitive), array_data, vertex_count, array_index_data, index_count, box, blend_shape_data, bone_aabb);
		// The record is filled from the dictionary alone: the box as stored, and the 2D flag from
		// its bit in the format.
		Surface s;
		s.aabb = box;
		s.uses_2d_vertices = format & ARRAY_FLAG_USE_2D_VERTICES;
		// Leaving here on a refusal keeps the material and name below from being applied to an
		// index that has no record.
		if (!_record_if_added(s)) {
			return false;
		}
	} else {
		ERR_FAIL_V(false);
	}
	// These two come last because their setters address the surface by index, so it must exist by
	// now.
	if (d.has("material")) {
		surface_set_material(p_index, d["material"]);
	}
	if (d.has("name")) {
		surface_set_name(p_index, d["name"]);
	}
	return true;
}

bool ArrayMesh::_set(const StringName &p_name, const Variant &p_value) {
	const String key = p_name;
	if (key == "blend_shape/names") {
		const PoolVector<String> names = p_value;
		for (int i = 0; i < names.size(); i++) {
			add_blend_shape(names[i]);
		}
		return true;
	}
	if (key == "blend_shape/mode") {
		set_blend_shape_mode(BlendShapeMode(int(p_value)));
		return true;
	}
	// These keys count from 1 while "surfaces/N" counts from 0: "surface_1/material" and
	// "surfaces/0" mean the same surface. The ninth character, underscore or "s", keeps the two
	// prefixes apart.
	if (key.begins_with("surface_")) {
		int number;
		String what;
		if (!split_surface_key(key, &number, &what)) {
			return false;
		}
		if (what == "material") {
			surface_set_material(number - 1, p_value);
		} else if (what == "name") {
			surface_set_name(number - 1, p_value);
		}
		return true;
	}
	if (key.begins_with("surfaces")) {
		const int index = key.get_slicec('/', 1).to_int();
		// Only appending is possible: with two surfaces present, "surfaces/2" is accepted, while
		// "surfaces/1" and "surfaces/3" are turned down. An existing surface is therefore never
		// overwritten through this path.
		if (index != surfaces.size()) {
			return false;
		}
		return _set_surface_entry(index, p_value);
	}
	return false;
}

bool ArrayMesh::_get(const StringName &p_name, Variant &r_ret) const {
	if (_is_generated()) {
		return false;
	}
	const String key = p_name;
	if (key == "blend_shape/names") {
		r_ret = _get_blend_shape_names();
		return true;
	}
	if (key == "blend_shape/mode") {
		r_ret = int(blend_shape_mode);
		return true;
	}
	if (key.begins_with("surface_")) {
		int number;
		String what;
		if (!split_surface_key(key, &number, &what)) {
			return false;
		}
		if (what == "material") {
			r_ret = surface_get_material(number - 1);
		} else if (what == "name") {
			r_ret = surface_get_name(number - 1);
		}
		return true;
	}
	if (key.begins_with("surfaces")) {
		const int idx = key.get_slicec('/', 1).to_int();
		// Reading accepts any existing index, unlike _set, which takes only the one just past the
		// end.
		ERR_FAIL_INDEX_V(idx, surfaces.size(), false);
		r_ret = _get_surface_entry(idx);
		return true;
	}
	return false;
}

void ArrayMesh::_get_property_list(List<PropertyInfo> *p_list) const {
	if (_is_generated()) {
		return;
	}
	// The mode is listed only together with names, so a mesh without blend shapes stores neither.
	if (blend_shapes.size()) {
		p_list->push_back(PropertyInfo(Variant::POOL_STRING_ARRAY, "blend_shape/names", PROPERTY_HINT_NONE, "", USAGE_STORED_ONLY));
		p_list->push_back(PropertyInfo(Variant::INT, "blend_shape/mode", PROPERTY_HINT_ENUM, "Normalized,Relative"));
	}
	for (int i = 0; i < surfaces.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "surfaces/" + itos(i), PROPERTY_HINT_NONE, "", USAGE_STORED_ONLY));
		// The name and material are editor views of data that the dictionary above already stores,
		// hence the editor-only usage, which keeps them from being saved twice.
		p_list->push_back(PropertyInfo(Variant::STRING, "surface_" + itos(i + 1) + "/name", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		const char *hint = surfaces[i].uses_2d_vertices ? "ShaderMaterial,CanvasItemMaterial" : "ShaderMaterial,SpatialMaterial";
		p_list->push_back(PropertyInfo(Variant::OBJECT, "surface_" + itos(i + 1) + "/material", PROPERTY_HINT_RESOURCE_TYPE, hint, PROPERTY_USAGE_EDITOR));
	}
}
