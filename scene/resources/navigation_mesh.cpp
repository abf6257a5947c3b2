/*
 * Registers the bake settings and polygon data of NavigationMesh with the class database and
 * implements the accessors that need more than a plain assignment. Two constant tables describe
 * the float and bool settings; _bind_methods walks each table twice, first to bind the accessors
 * and then to declare the properties that refer to them by name. Geometry arrives through
 * add_polygon, through the stored "polygons" array or from the triangles of a Mesh, and all three
 * end up in the same polygon list, whose indices point into the shared vertex array.
 */
#include "scene/resources/navigation_mesh.h"

#include "core/object/class_db.h"
#include "scene/resources/mesh.h"

namespace {

// Stored, never offered for editing.
const uint32_t NAVMESH_STORED_USAGE = PROPERTY_USAGE_NOEDITOR | 1048576;

// The float bake settings: each a plain accessor pair and one property.
struct NavmeshFloatSetting {
	const char *property;
	// Range text for the editor as minimum, maximum and step; "or_greater" lets the editor go past
	// the maximum. The setters do not clamp, so a script can store a value outside it.
	const char *hint;
	const char *setter;
	const char *getter;
	// Member pointers, so that one loop can bind every row; the setter and getter strings must
	// name the same pair, because the property finds its accessors by those names.
	void (NavigationMesh::*set)(float);
	float (NavigationMesh::*get)() const;
};

// Builds a row from one name, so strings and pointers cannot drift apart: cell_size yields
// "set_cell_size", "get_cell_size" and pointers to those two methods.
#define NAVMESH_FLOAT(m_property, m_hint, m_name) \
	{ m_property, m_hint, "set_" #m_name, "get_" #m_name, &NavigationMesh::set_##m_name, &NavigationMesh::get_##m_name }

// Row order is the order in which the properties are declared. A new float setting needs its
// accessor pair in the class and one row here.
const NavmeshFloatSetting navmesh_float_settings[] = {
	NAVMESH_FLOAT("cell/size", "0.1,1.0,0.01,or_greater", cell_size),
	NAVMESH_FLOAT("cell/height", "0.1,1.0,0.01,or_greater", cell_height),
	NAVMESH_FLOAT("agent/height", "0.1,5.0,0.01,or_greater", agent_height),
	NAVMESH_FLOAT("agent/radius", "0.1,5.0,0.01,or_greater", agent_radius),
	NAVMESH_FLOAT("agent/max_climb", "0.1,5.0,0.01,or_greater", agent_max_climb),
	NAVMESH_FLOAT("agent/max_slope", "0.0,90.0,0.1", agent_max_slope),
	NAVMESH_FLOAT("region/min_size", "0.0,150.0,0.01,or_greater", region_min_size),
	NAVMESH_FLOAT("region/merge_size", "0.0,150.0,0.01,or_greater", region_merge_size),
	NAVMESH_FLOAT("edge/max_length", "0.0,50.0,0.01,or_greater", edge_max_length),
	NAVMESH_FLOAT("edge/max_error", "0.1,3.0,0.01,or_greater", edge_max_error),
	NAVMESH_FLOAT("polygon/verts_per_poly", "3.0,12.0,1.0,or_greater", verts_per_poly),
	NAVMESH_FLOAT("detail/sample_distance", "0.0,16.0,0.01,or_greater", detail_sample_distance),
	NAVMESH_FLOAT("detail/sample_max_error", "0.0,16.0,0.01,or_greater", detail_sample_max_error),
};

#undef NAVMESH_FLOAT

// Same idea as the float table without a hint, as a bool has no range.
struct NavmeshBoolSetting {
	const char *property;
	const char *setter;
	const char *getter;
	void (NavigationMesh::*set)(bool);
	bool (NavigationMesh::*get)() const;
};

const NavmeshBoolSetting navmesh_bool_settings[] = {
	{ "filter/low_hanging_obstacles", "set_filter_low_hanging_obstacles", "get_filter_low_hanging_obstacles", &NavigationMesh::set_filter_low_hanging_obstacles, &NavigationMesh::get_filter_low_hanging_obstacles },
	{ "filter/ledge_spans", "set_filter_ledge_spans", "get_filter_ledge_spans", &NavigationMesh::set_filter_ledge_spans, &NavigationMesh::get_filter_ledge_spans },
	{ "filter/filter_walkable_low_height_spans", "set_filter_walkable_low_height_spans", "get_filter_walkable_low_height_spans", &NavigationMesh::set_filter_walkable_low_height_spans, &NavigationMesh::get_filter_walkable_low_height_spans },
};

} // namespace

void NavigationMesh::set_sample_partition_type(int p_value) {
	ERR_FAIL_COND(p_value >= SAMPLE_PARTITION_MAX);
	partition_type = p_value;
}

// The value also drives _validate_property: PARSED_GEOMETRY_MESH_INSTANCES takes the collision
// mask out of the stored and edited properties.
void NavigationMesh::set_parsed_geometry_type(int p_value) {
	ERR_FAIL_COND(p_value >= PARSED_GEOMETRY_MAX);
	parsed_geometry_type = p_value;
}

// A bit outside the mask's 32 would shift past its width.
void NavigationMesh::set_collision_mask_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	if (p_value) {
		// The unsigned 1u keeps the shift well defined for bit 31, where a signed 1 would reach
		// the sign bit.
		collision_mask |= 1u << p_bit;
	} else {
		// Clears just this bit: from 0xFFFFFFFF, bit 3 leaves 0xFFFFFFF7.
		collision_mask &= ~(1u << p_bit);
	}
}

bool NavigationMesh::get_collision_mask_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return (collision_mask & (1u << p_bit)) != 0;
}

// Both ends are checked: a value outside 0..2 is reported and the previous mode stays.
void NavigationMesh::set_source_geometry_mode(int p_geometry_mode) {
	ERR_FAIL_INDEX(p_geometry_mode, SOURCE_GEOMETRY_MAX);
	source_geometry_mode = p_geometry_mode;
}

// Appends without looking at the indices: an empty, repeated or out-of-range list is kept as
// given.
void NavigationMesh::add_polygon(const Vector<int> &p_polygon) {
	Polygon polygon;
	polygon.indices = p_polygon;
	polygons.push_back(polygon);
}

// An index out of range is reported and gives an empty list, which looks the same as a stored
// polygon without indices; compare with get_polygon_count to tell them apart.
Vector<int> NavigationMesh::get_polygon(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, polygons.size(), Vector<int>());
	return polygons[p_idx].indices;
}

// Replaces the whole list rather than adding to it; an empty array leaves no polygons. Each
// element is converted from Variant to an index list.
void NavigationMesh::_set_polygons(const Array &p_array) {
	polygons.resize(p_array.size());
	for (int i = 0; i < p_array.size(); i++) {
		polygons.write[i].indices = p_array[i];
	}
}

// Inverse of _set_polygons: one index list per polygon, in the same order, so that a saved array
// restores the same polygon numbers.
Array NavigationMesh::_get_polygons() const {
	Array ret;
	ret.resize(polygons.size());
	for (int i = 0; i < polygons.size(); i++) {
		ret[i] = polygons[i].indices;
	}
	return ret;
}

// A surface whose index count is not a multiple of three leaves its last,
// incomplete group out.
void NavigationMesh::create_from_mesh(const Ref<Mesh> &p_mesh) {
	// Checked before anything is cleared, so a null mesh leaves the present vertices and polygons
	// as they were.
	ERR_FAIL_COND(p_mesh.is_null());
	vertices = PoolVector<Vector3>();
	clear_polygons();
	for (int i = 0; i < p_mesh->get_surface_count(); i++) {
		if (p_mesh->surface_get_primitive_type(i) != Mesh::PRIMITIVE_TRIANGLES) {
			continue;
		}
		const Array arrays = p_mesh->surface_get_arrays(i);
		if (arrays.size() <= Mesh::ARRAY_INDEX) {
			continue;
		}
		const PoolVector<Vector3> surface_vertices = arrays[Mesh::ARRAY_VERTEX];
		const PoolVector<int> indices = arrays[Mesh::ARRAY_INDEX];
		// A surface without indices adds nothing, not even its vertices.
		if (surface_vertices.size() == 0 || indices.size() == 0) {
			continue;
		}
		// Taken before the append, since a surface's indices count from its own first vertex. If
		// the first surface brought 4 vertices, index 0 of the second becomes 4. Vertices that
		// coincide across surfaces are not merged.
		const int base = vertices.size();
		vertices.append_array(surface_vertices);
		PoolVector<int>::Read r = indices.read();
		// With 7 indices j takes 0 and 3, giving two triangles; at 6 the test 8 < 7 ends the loop
		// before a read past the end.
		for (int j = 0; j + 2 < indices.size(); j += 3) {
			Vector<int> triangle;
			triangle.push_back(r[j] + base);
			triangle.push_back(r[j + 1] + base);
			triangle.push_back(r[j + 2] + base);
			add_polygon(triangle);
		}
	}
}

// The generator settings that the chosen geometry does not use are
// neither stored nor offered for editing.
void NavigationMesh::_validate_property(PropertyInfo &p_property) const {
	// The names compared here must match those declared in _bind_methods. With the default
	// settings both conditions hold for their own property, so mask and group name are both left
	// out.
	if (p_property.name == "geometry/collision_mask" && parsed_geometry_type == PARSED_GEOMETRY_MESH_INSTANCES) {
		p_property.usage = 0;
	} else if (p_property.name == "geometry/source_group_name" && source_geometry_mode == SOURCE_GEOMETRY_NAVMESH_CHILDREN) {
		p_property.usage = 0;
	}
}

void NavigationMesh::_bind_methods() {
	ClassDB::bind_method("set_sample_partition_type", &NavigationMesh::set_sample_partition_type);
	ClassDB::bind_method("get_sample_partition_type", &NavigationMesh::get_sample_partition_type);
	ClassDB::bind_method("set_parsed_geometry_type", &NavigationMesh::set_parsed_geometry_type);
	ClassDB::bind_method("get_parsed_geometry_type", &NavigationMesh::get_parsed_geometry_type);
	ClassDB::bind_method("set_collision_mask", &NavigationMesh::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &NavigationMesh::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &NavigationMesh::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &NavigationMesh::get_collision_mask_bit);
	ClassDB::bind_method("set_source_geometry_mode", &NavigationMesh::set_source_geometry_mode);
	ClassDB::bind_method("get_source_geometry_mode", &NavigationMesh::get_source_geometry_mode);
	ClassDB::bind_method("set_source_group_name", &NavigationMesh::set_source_group_name);
	ClassDB::bind_method("get_source_group_name", &NavigationMesh::get_source_group_name);
	// Accessors are bound before the properties further down, which look them up by name.
	for (const NavmeshFloatSetting &s : navmesh_float_settings) {
		ClassDB::bind_method(s.setter, s.set);
		ClassDB::bind_method(s.getter, s.get);
	}
	for (const NavmeshBoolSetting &s : navmesh_bool_settings) {
		ClassDB::bind_method(s.setter, s.set);
		ClassDB::bind_method(s.getter, s.get);
	}
	ClassDB::bind_method("set_vertices", &NavigationMesh::set_vertices);
	ClassDB::bind_method("get_vertices", &NavigationMesh::get_vertices);
	ClassDB::bind_method("add_polygon", &NavigationMesh::add_polygon);
	ClassDB::bind_method("get_polygon_count", &NavigationMesh::get_polygon_count);
	ClassDB::bind_method("get_polygon", &NavigationMesh::get_polygon);
	ClassDB::bind_method("clear_polygons", &NavigationMesh::clear_polygons);
	ClassDB::bind_method("create_from_mesh", &NavigationMesh::create_from_mesh);
	// Bound only because the "polygons" property reaches its accessors by name.
	ClassDB::bind_method("_set_polygons", &NavigationMesh::_set_polygons);
	ClassDB::bind_method("_get_polygons", &NavigationMesh::_get_polygons);

	BIND_CONSTANT(SAMPLE_PARTITION_WATERSHED);
	BIND_CONSTANT(SAMPLE_PARTITION_MONOTONE);
	BIND_CONSTANT(SAMPLE_PARTITION_LAYERS);
	BIND_CONSTANT(PARSED_GEOMETRY_MESH_INSTANCES);
	BIND_CONSTANT(PARSED_GEOMETRY_STATIC_COLLIDERS);
	BIND_CONSTANT(PARSED_GEOMETRY_BOTH);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "vertices", PROPERTY_HINT_NONE, "", NAVMESH_STORED_USAGE), "set_vertices", "get_vertices");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "polygons", PROPERTY_HINT_NONE, "", NAVMESH_STORED_USAGE), "_set_polygons", "_get_polygons");
	// The hint's entries stand for 0, 1, 2 in order, so they must follow the order of the enum.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "sample_partition_type/sample_partition_type", PROPERTY_HINT_ENUM, "Watershed,Monotone,Layers"), "set_sample_partition_type", "get_sample_partition_type");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "geometry/parsed_geometry_type", PROPERTY_HINT_ENUM, "Mesh Instances,Static Colliders,Both"), "set_parsed_geometry_type", "get_parsed_geometry_type");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "geometry/collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "geometry/source_geometry_mode", PROPERTY_HINT_ENUM, "Navmesh Children, Group With Children, Group Explicit"), "set_source_geometry_mode", "get_source_geometry_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "geometry/source_group_name"), "set_source_group_name", "get_source_group_name");
	for (const NavmeshFloatSetting &s : navmesh_float_settings) {
		ADD_PROPERTY(PropertyInfo(Variant::REAL, s.property, PROPERTY_HINT_RANGE, s.hint), s.setter, s.getter);
	}
	for (const NavmeshBoolSetting &s : navmesh_bool_settings) {
		ADD_PROPERTY(PropertyInfo(Variant::BOOL, s.property), s.setter, s.getter);
	}
}
