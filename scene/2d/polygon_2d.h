#ifndef QV_POLYGON_2D_H
#define QV_POLYGON_2D_H

// Polygon2D: one filled polygon, plain or textured, one colour or one per
// point, as one outline or as sub-polygons over a shared point list,
// optionally inverted (the area between the outline and a bordered
// rectangle), optionally skinned by a Skeleton2D. Each redraw rebuilds the
// lists from the properties and appends one triangle-array command; only the
// skeleton connection outlives a redraw.

#include "core/templates/pool_vector.h"
#include "scene/2d/node_2d.h"

class Polygon2D : public Node2D {
	QVCLASS(Polygon2D, Node2D);

public:
	struct Bone {
		NodePath path; // resolved from the skeleton node
		PoolVector<float> weights; // one per drawn point; checked only when drawing
	};

private:

	PoolVector<Vector2> polygon; // the last internal_vertex_count points are internal
	PoolVector<Vector2> uv; // texture pixels, before the texture transform
	PoolVector<Color> vertex_colors;
	Array polygons; // the very array given; entries are index arrays
	int internal_vertex_count = 0;
	Vector<Bone> bone_weights;
	Color color = Color(1, 1, 1, 1);
	Ref<Texture> texture;
	Size2 tex_scale = Vector2(1, 1);
	Vector2 tex_ofs;
	float tex_rot = 0; // radians
	bool invert = false;
	float invert_border = 100;
	bool antialiased = false;
	Vector2 offset;
	NodePath skeleton;
	ObjectID current_skeleton_id = 0; // whose "bone_setup_changed" is connected; 0: none

	void _skeleton_bone_setup_changed() { update(); }
	void _draw();
	// The skeleton hook-up; the skeleton node found, or null.
	Node *_attach_skeleton();
	// r_refused: the allocator refused the lists (the polygon then draws
	// nothing).
	bool _build_weights(Node *p_skeleton, int p_count, Vector<int> &r_bones, Vector<float> &r_weights, bool *r_refused) const;
	bool _build_indices(const Vector<Vector2> &points, Vector<int> &r_indices) const;

	Array _get_bones() const;
	void _set_bones(const Array &p_bones);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// The inverted outline of p_points (see the source); empty when there is
	// no bottom point.
	static Vector<Vector2> invert_outline(const Vector<Vector2> &p_points, float p_border);

	void set_polygon(const PoolVector<Vector2> &p_polygon);
	PoolVector<Vector2> get_polygon() const { return polygon; }
	void set_internal_vertex_count(int p_count) { internal_vertex_count = p_count; }
	int get_internal_vertex_count() const { return internal_vertex_count; }
	void set_uv(const PoolVector<Vector2> &p_uv);
	PoolVector<Vector2> get_uv() const { return uv; }
	void set_polygons(const Array &p_polygons);
	Array get_polygons() const { return polygons; }
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_vertex_colors(const PoolVector<Color> &p_colors);
	PoolVector<Color> get_vertex_colors() const { return vertex_colors; }
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_texture_offset(const Vector2 &p_offset);
	Vector2 get_texture_offset() const { return tex_ofs; }
	void set_texture_rotation(float p_rot);
	float get_texture_rotation() const { return tex_rot; }
	void set_texture_rotation_degrees(float p_rot);
	float get_texture_rotation_degrees() const;
	void set_texture_scale(const Size2 &p_scale);
	Size2 get_texture_scale() const { return tex_scale; }
	void set_invert(bool p_invert);
	bool get_invert() const { return invert; }
	void set_antialiased(bool p_antialiased);
	bool get_antialiased() const { return antialiased; }
	void set_invert_border(float p_invert_border);
	float get_invert_border() const { return invert_border; }
	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const { return offset; }

	void add_bone(const NodePath &p_path = NodePath(), const PoolVector<float> &p_weights = PoolVector<float>());
	int get_bone_count() const { return bone_weights.size(); }
	NodePath get_bone_path(int p_index) const;
	PoolVector<float> get_bone_weights(int p_index) const;
	void erase_bone(int p_idx);
	void clear_bones() { bone_weights.resize(0); }
	void set_bone_weights(int p_index, const PoolVector<float> &p_weights);
	void set_bone_path(int p_index, const NodePath &p_path);

	void set_skeleton(const NodePath &p_skeleton);
	NodePath get_skeleton() const { return skeleton; }
};

DECLARE_RELOCATABLE(Polygon2D::Bone) // two handles of one pointer each

#endif // QV_POLYGON_2D_H
