#ifndef QV_NAVIGATION_MESH_H
#define QV_NAVIGATION_MESH_H

// NavigationMesh: a walkable 3D surface as one vertex array and polygons
// given as index lists into it, plus the settings a generator would bake
// it with (stored and offered to scripts; nothing here bakes). Nothing ties
// the indices to the vertex count: the navigation graph checks them when
// it links the mesh. Its edits send no notice: a graph that linked the
// mesh keeps what it read until it links it again.

#include "core/object/resource.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"

class Mesh;

class NavigationMesh : public Resource {
	QVCLASS(NavigationMesh, Resource);

public:
	enum SamplePartitionType {
		SAMPLE_PARTITION_WATERSHED,
		SAMPLE_PARTITION_MONOTONE,
		SAMPLE_PARTITION_LAYERS,
		SAMPLE_PARTITION_MAX
	};
	enum ParsedGeometryType {
		PARSED_GEOMETRY_MESH_INSTANCES,
		PARSED_GEOMETRY_STATIC_COLLIDERS,
		PARSED_GEOMETRY_BOTH,
		PARSED_GEOMETRY_MAX
	};
	enum SourceGeometryMode {
		SOURCE_GEOMETRY_NAVMESH_CHILDREN,
		SOURCE_GEOMETRY_GROUP_WITH_CHILDREN,
		SOURCE_GEOMETRY_GROUP_EXPLICIT,
		SOURCE_GEOMETRY_MAX
	};

	struct Polygon {
		Vector<int> indices; // positions in vertices, in corner order; unchecked
	};

private:
	PoolVector<Vector3> vertices;
	Vector<Polygon> polygons;
	float cell_size = 0.3f;
	float cell_height = 0.2f;
	float agent_height = 2.0f;
	float agent_radius = 0.6f;
	float agent_max_climb = 0.9f;
	float agent_max_slope = 45.0f;
	float region_min_size = 8.0f;
	float region_merge_size = 20.0f;
	float edge_max_length = 12.0f;
	float edge_max_error = 1.3f;
	float verts_per_poly = 6.0f;
	float detail_sample_distance = 6.0f;
	float detail_sample_max_error = 1.0f;
	int partition_type = SAMPLE_PARTITION_WATERSHED; // below SAMPLE_PARTITION_MAX (negative values pass)
	int parsed_geometry_type = PARSED_GEOMETRY_MESH_INSTANCES; // below PARSED_GEOMETRY_MAX (negative values pass)
	uint32_t collision_mask = 0xFFFFFFFF;
	int source_geometry_mode = SOURCE_GEOMETRY_NAVMESH_CHILDREN; // 0..2
	StringName source_group_name = "navmesh";
	bool filter_low_hanging_obstacles = false;
	bool filter_ledge_spans = false;
	bool filter_walkable_low_height_spans = false;

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	void _set_polygons(const Array &p_array);
	Array _get_polygons() const;

	void set_sample_partition_type(int p_value);
	int get_sample_partition_type() const { return partition_type; }
	void set_parsed_geometry_type(int p_value);
	int get_parsed_geometry_type() const { return parsed_geometry_type; }
	void set_collision_mask(uint32_t p_mask) { collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	void set_source_geometry_mode(int p_geometry_mode);
	int get_source_geometry_mode() const { return source_geometry_mode; }
	void set_source_group_name(const StringName &p_group_name) { source_group_name = p_group_name; }
	StringName get_source_group_name() const { return source_group_name; }

	void set_cell_size(float p_value) { cell_size = p_value; }
	float get_cell_size() const { return cell_size; }
	void set_cell_height(float p_value) { cell_height = p_value; }
	float get_cell_height() const { return cell_height; }
	void set_agent_height(float p_value) { agent_height = p_value; }
	float get_agent_height() const { return agent_height; }
	void set_agent_radius(float p_value) { agent_radius = p_value; }
	float get_agent_radius() const { return agent_radius; }
	void set_agent_max_climb(float p_value) { agent_max_climb = p_value; }
	float get_agent_max_climb() const { return agent_max_climb; }
	void set_agent_max_slope(float p_value) { agent_max_slope = p_value; }
	float get_agent_max_slope() const { return agent_max_slope; }
	void set_region_min_size(float p_value) { region_min_size = p_value; }
	float get_region_min_size() const { return region_min_size; }
	void set_region_merge_size(float p_value) { region_merge_size = p_value; }
	float get_region_merge_size() const { return region_merge_size; }
	void set_edge_max_length(float p_value) { edge_max_length = p_value; }
	float get_edge_max_length() const { return edge_max_length; }
	void set_edge_max_error(float p_value) { edge_max_error = p_value; }
	float get_edge_max_error() const { return edge_max_error; }
	void set_verts_per_poly(float p_value) { verts_per_poly = p_value; }
	float get_verts_per_poly() const { return verts_per_poly; }
	void set_detail_sample_distance(float p_value) { detail_sample_distance = p_value; }
	float get_detail_sample_distance() const { return detail_sample_distance; }
	void set_detail_sample_max_error(float p_value) { detail_sample_max_error = p_value; }
	float get_detail_sample_max_error() const { return detail_sample_max_error; }
	void set_filter_low_hanging_obstacles(bool p_value) { filter_low_hanging_obstacles = p_value; }
	bool get_filter_low_hanging_obstacles() const { return filter_low_hanging_obstacles; }
	void set_filter_ledge_spans(bool p_value) { filter_ledge_spans = p_value; }
	bool get_filter_ledge_spans() const { return filter_ledge_spans; }
	void set_filter_walkable_low_height_spans(bool p_value) { filter_walkable_low_height_spans = p_value; }
	bool get_filter_walkable_low_height_spans() const { return filter_walkable_low_height_spans; }

	void set_vertices(const PoolVector<Vector3> &p_vertices) { vertices = p_vertices; }
	PoolVector<Vector3> get_vertices() const { return vertices; }
	void add_polygon(const Vector<int> &p_polygon);
	int get_polygon_count() const { return polygons.size(); }
	Vector<int> get_polygon(int p_idx) const;
	void clear_polygons() { polygons.resize(0); }

	// One triangle polygon per indexed triangle of the mesh's triangle
	// surfaces, their vertices appended as they are.
	void create_from_mesh(const Ref<Mesh> &p_mesh);
};

DECLARE_RELOCATABLE(NavigationMesh::Polygon);

#endif // QV_NAVIGATION_MESH_H
