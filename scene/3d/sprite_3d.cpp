/*
 * Draws a textured rectangle in 3D as one four-vertex mesh, taken from a cell of a texture or from
 * the frames of an animation. Setters call _queue_update, which defers one _im_update; that runs
 * the subclass's _draw, which works out the rectangles and passes them to _draw_quad to rewrite
 * the vertex bytes and the material. Mesh, material and buffer layout are made once in the base
 * constructor and reused. Modulate colours multiply down a chain of nested sprites and are cached
 * until marked dirty. Separately, generate_triangle_mesh builds and caches two triangles from
 * get_item_rect.
 */
#include "scene/3d/sprite_3d.h"

#include "core/object/class_db.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/texture_atlas.h"
#include "scene/scene_string_names.h"
#include "servers/redoru_rezize.h"

#include <cmath>
#include <cstring>

// Where a point (u, v) of the plane lands in 3D for each axis the quad
// faces, with the normal and tangent its vertices carry.
static Vector3 _sprite_place(int p_axis, const Vector2 &p_point) {
	switch (p_axis) {
		case Vector3::AXIS_X:
			return Vector3(0, p_point.y, -p_point.x);
		case Vector3::AXIS_Y:
			return Vector3(p_point.x, 0, -p_point.y);
		default:
			return Vector3(p_point.x, p_point.y, 0);
	}
}

static Vector3 _sprite_normal(int p_axis) {
	Vector3 n;
	n[p_axis] = 1;
	return n;
}

// The tangent is the direction in which u grows in _sprite_place, so the two functions have to
// change together.
static Vector3 _sprite_tangent(int p_axis) {
	return p_axis == Vector3::AXIS_X ? Vector3(0, 0, -1) : Vector3(1, 0, 0);
}

// ---- SpriteBase3D --------------------------------------------------------------------------

SpriteBase3D::SpriteBase3D() {
	RedoruRezize *vs = RedoruRezize::get_singleton();
	// This material is created directly on the server, with no SpatialMaterial object to fill in
	// its parameters. The names below must match those of the shaders _draw_quad attaches later.
	// An offset of 0 and a scale of 1 leave the UVs as they are written.
	quad_material = vs->material_create();
	vs->material_set_param(quad_material, "albedo", Color(1, 1, 1, 1));
	vs->material_set_param(quad_material, "specular", 0.5f);
	vs->material_set_param(quad_material, "metallic", 0.0f);
	vs->material_set_param(quad_material, "roughness", 1.0f);
	vs->material_set_param(quad_material, "uv1_offset", Vector3(0, 0, 0));
	vs->material_set_param(quad_material, "uv1_scale", Vector3(1, 1, 1));
	vs->material_set_param(quad_material, "uv2_offset", Vector3(0, 0, 0));
	vs->material_set_param(quad_material, "uv2_scale", Vector3(1, 1, 1));
	vs->material_set_param(quad_material, "alpha_scissor_threshold", 0.98f);

	quad_mesh = vs->mesh_create();
	PoolVector<Vector3> mesh_vertices;
	PoolVector<Vector3> mesh_normals;
	PoolVector<float> mesh_tangents;
	PoolVector<Color> mesh_colors;
	PoolVector<Vector2> mesh_uvs;
	// The four vertices are placeholders: they only give the surface its size and format, and
	// _draw_quad overwrites their bytes on the first draw.
	for (int i = 0; i < 4; i++) {
		mesh_vertices.push_back(Vector3());
		mesh_normals.push_back(Vector3());
		for (int j = 0; j < 4; j++) {
			mesh_tangents.push_back(0);
		}
		mesh_colors.push_back(Color(1, 1, 1, 1));
		mesh_uvs.push_back(Vector2());
	}
	Array mesh_array;
	mesh_array.resize(RedoruRezize::ARRAY_MAX);
	mesh_array[RedoruRezize::ARRAY_VERTEX] = mesh_vertices;
	mesh_array[RedoruRezize::ARRAY_NORMAL] = mesh_normals;
	mesh_array[RedoruRezize::ARRAY_TANGENT] = mesh_tangents;
	mesh_array[RedoruRezize::ARRAY_COLOR] = mesh_colors;
	mesh_array[RedoruRezize::ARRAY_TEX_UV] = mesh_uvs;
	// Positions and UVs stay full floats; the rest travels in bytes.
	const uint32_t compress = RedoruRezize::ARRAY_COMPRESS_NORMAL | RedoruRezize::ARRAY_COMPRESS_TANGENT | RedoruRezize::ARRAY_COMPRESS_COLOR | RedoruRezize::ARRAY_COMPRESS_TEX_UV2 | RedoruRezize::ARRAY_COMPRESS_WEIGHTS;
	// Without an index array the fan joins vertices 0, 1, 2 and 0, 2, 3, the same split
	// generate_triangle_mesh uses. The compress flags decide the byte layout, so changing them
	// means changing the write sizes in _draw_quad too.
	vs->mesh_add_surface_from_arrays(quad_mesh, RedoruRezize::PRIMITIVE_TRIANGLE_FAN, mesh_array, Array(), compress);
	const int surface_vertex_len = vs->mesh_surface_get_array_len(quad_mesh, 0);
	const int surface_index_len = vs->mesh_surface_get_array_index_len(quad_mesh, 0);
	surface_format = vs->mesh_surface_get_format(quad_mesh, 0);
	// A local copy of the surface bytes is kept with its stride and offsets, so a draw can patch
	// four vertices and upload them instead of building a new surface.
	vertex_buffer = vs->mesh_surface_get_array(quad_mesh, 0);
	vertex_stride = vs->mesh_surface_make_offsets_from_format(surface_format, surface_vertex_len, surface_index_len, vertex_offsets);
}

// The node owns both server objects for its whole life; they are made in the constructor and freed
// nowhere else in this code.
SpriteBase3D::~SpriteBase3D() {
	RedoruRezize::get_singleton()->free(quad_mesh);
	RedoruRezize::get_singleton()->free(quad_material);
}

// However many setters run before the deferred call, one _im_update follows, and it draws with the
// values that hold by then.
void SpriteBase3D::_queue_update() {
	if (update_queued) {
		return;
	}
	tri_mesh_cache.unref();
	update_queued = true;
	call_deferred(SceneStringNames::get_singleton()->_im_update);
}

// When this runs from the queue, the flag stays set until _draw has returned, so a _queue_update
// made during the draw schedules nothing. A _draw must therefore not count on requesting another
// one.
void SpriteBase3D::_im_update() {
	_draw();
	update_queued = false;
}

// Multiplies this sprite's modulate into its parent's accumulated colour, climbing until it meets
// a clean cache or the top sprite. A parent alpha of 0.5 and a child alpha of 0.5 give 0.25.
// Opacity is left out here, so it does not reach child sprites.
Color SpriteBase3D::_get_color_accum() const {
	if (!accum_dirty) {
		return accum_color;
	}
	accum_color = sprite_parent ? sprite_parent->_get_color_accum() : Color(1, 1, 1, 1);
	accum_color.r *= modulate.r;
	accum_color.g *= modulate.g;
	accum_color.b *= modulate.b;
	accum_color.a *= modulate.a;
	accum_dirty = false;
	return accum_color;
}

// Stops at a sprite that is already dirty: its children were marked then.
void SpriteBase3D::_propagate_color_changed() {
	if (accum_dirty) {
		return;
	}
	accum_dirty = true;
	_queue_update();
	for (List<SpriteBase3D *>::Element *E = sprite_children.front(); E; E = E->next()) {
		E->get()->_propagate_color_changed();
	}
}

void SpriteBase3D::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		// If an update is already queued, the deferred call will draw, so drawing here as well
		// would do the work twice.
		if (!update_queued) {
			_im_update();
		}
		// The cast gives null when the parent node is not a sprite, which ends the colour chain at
		// this node.
		sprite_parent = Object::cast_to<SpriteBase3D>(get_parent());
		if (sprite_parent) {
			entry_in_parent = sprite_parent->sprite_children.push_back(this);
		}
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		if (sprite_parent) {
			// The list element saved on entry lets the node remove itself without a search. Both
			// pointers are cleared so that nothing refers to the old parent once this node is out
			// of the tree.
			sprite_parent->sprite_children.erase(entry_in_parent);
			entry_in_parent = nullptr;
			sprite_parent = nullptr;
		}
	}
}

void SpriteBase3D::set_centered(bool p_center) {
	centered = p_center;
	_queue_update();
}

void SpriteBase3D::set_offset(const Point2 &p_offset) {
	offset = p_offset;
	_queue_update();
}

void SpriteBase3D::set_flip_h(bool p_flip) {
	flip_h = p_flip;
	_queue_update();
}

void SpriteBase3D::set_flip_v(bool p_flip) {
	flip_v = p_flip;
	_queue_update();
}

void SpriteBase3D::set_modulate(const Color &p_color) {
	modulate = p_color;
	// Propagation returns at once if this sprite's colour is already dirty, and then it queues
	// nothing; the _queue_update below covers that case. Otherwise the second request finds the
	// flag set and does nothing.
	_propagate_color_changed();
	_queue_update();
}

void SpriteBase3D::set_opacity(float p_amount) {
	opacity = p_amount;
	_queue_update();
}

void SpriteBase3D::set_pixel_size(float p_amount) {
	pixel_size = p_amount;
	_queue_update();
}

void SpriteBase3D::set_axis(int p_axis) {
	// Accepts 0, 1 and 2, the component indices of Vector3. Any other value reports an error and
	// leaves the axis as it was, which matters because _sprite_normal indexes a vector with it.
	ERR_FAIL_INDEX(p_axis, 3);
	axis = p_axis;
	_queue_update();
}

void SpriteBase3D::set_draw_flag(DrawFlags p_flag, bool p_enable) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	draw_flags[p_flag] = p_enable;
	_queue_update();
}

bool SpriteBase3D::get_draw_flag(DrawFlags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return draw_flags[p_flag];
}

void SpriteBase3D::set_alpha_cut_mode(AlphaCutMode p_mode) {
	ERR_FAIL_INDEX(p_mode, 3);
	alpha_cut = p_mode;
	_queue_update();
}

void SpriteBase3D::set_billboard_mode(int p_mode) {
	ERR_FAIL_INDEX(p_mode, 3);
	billboard_mode = p_mode;
	_queue_update();
}

// Builds the quad from get_item_rect, scaled by the pixel size, and keeps it until _queue_update
// drops it. A rectangle with no width or no height gives a null reference and caches nothing.
Ref<TriangleMesh> SpriteBase3D::generate_triangle_mesh() const {
	if (tri_mesh_cache.is_valid()) {
		return tri_mesh_cache;
	}
	PoolVector<Vector3> faces;
	faces.resize(6);
	PoolVector<Vector3>::Write facesw = faces.write();
	const Rect2 final_rect = get_item_rect();
	if (final_rect.size.x == 0 || final_rect.size.y == 0) {
		return Ref<TriangleMesh>();
	}
	const float pixel_size = get_pixel_size();
	const Vector2 vertices[4] = {
		(final_rect.position + Vector2(0, final_rect.size.y)) * pixel_size,
		(final_rect.position + final_rect.size) * pixel_size,
		(final_rect.position + Vector2(final_rect.size.x, 0)) * pixel_size,
		final_rect.position * pixel_size,
	};
	// Two triangles share the diagonal from corner 0 to corner 2, so six face entries come from
	// four corners.
	static const int indices[6] = { 0, 1, 2, 0, 2, 3 };
	for (int j = 0; j < 6; j++) {
		facesw[j] = _sprite_place(axis, vertices[indices[j]]);
	}
	// Write access has to end before the array is passed on to create.
	facesw.release();
	tri_mesh_cache = Ref<TriangleMesh>(memnew(TriangleMesh));
	tri_mesh_cache->create(faces);
	return tri_mesh_cache;
}

static void _sprite_write(uint8_t *p_at, const void *p_data, size_t p_size) {
	memcpy(p_at, p_data, p_size);
}

// Maps -1..1 to -127..127 and drops the fraction. The normals and tangents used here have
// components of 0, 1 or -1 only, so they convert exactly.
static int8_t _sprite_snorm(float p_value) {
	return int8_t(CLAMP(p_value * 127.0f, -128.0f, 127.0f));
}

// Truncated toward zero and limited to the byte; NaN gives 0.
static uint8_t _sprite_unorm(float p_value) {
	const double v = double(p_value) * 255.0;
	if (!(v > 0)) {
		return 0;
	}
	return v >= 255 ? 255 : uint8_t(v);
}

// Expects a non-null texture and a rectangle with some area, both of which the two _draw methods
// check first. p_rect is in pixels of the sprite's plane, p_src_rect in pixels of the source
// image.
void SpriteBase3D::_draw_quad(const Rect2 &p_rect, const Rect2 &p_src_rect, const Ref<Texture> &p_texture, const Size2 &p_tsize, int8_t p_tangent_sign) {
	RedoruRezize *vs = RedoruRezize::get_singleton();
	Color color = _get_color_accum();
	// Applied to the local copy, so the cached accumulated colour that children multiply by stays
	// free of this sprite's opacity.
	color.a *= opacity;

	const float pixel = pixel_size;
	// Corners run from (x, y + h) through (x + w, y + h) and (x + w, y) to (x, y). The UV list
	// below follows the same order, and the fan relies on it.
	const Vector2 vertices[4] = {
		(p_rect.position + Vector2(0, p_rect.size.y)) * pixel,
		(p_rect.position + p_rect.size) * pixel,
		(p_rect.position + Vector2(p_rect.size.x, 0)) * pixel,
		p_rect.position * pixel,
	};
	// UVs are fractions of the image that is really sampled. For an atlas texture that is the
	// whole atlas: a 64 pixel wide piece at x = 64 in a 256 pixel wide atlas spans u from 0.25 to
	// 0.5.
	Vector2 src_tsize = p_tsize;
	if (const AtlasTexture *atlas = Object::cast_to<AtlasTexture>(p_texture.ptr())) {
		if (atlas->get_atlas().is_valid()) {
			src_tsize = Size2(atlas->get_atlas()->get_width(), atlas->get_atlas()->get_height());
		}
	}
	// Image rows count downwards while y in the plane points up, so the top of the source goes to
	// the corners with the larger y.
	Vector2 uvs[4] = {
		p_src_rect.position / src_tsize,
		(p_src_rect.position + Vector2(p_src_rect.size.x, 0)) / src_tsize,
		(p_src_rect.position + p_src_rect.size) / src_tsize,
		(p_src_rect.position + Vector2(0, p_src_rect.size.y)) / src_tsize,
	};
	// Flipping swaps UVs between corners and leaves the positions alone, so the winding and the
	// facing of the quad do not change. With both flips on, the corners end up exchanged
	// diagonally.
	if (flip_h) {
		SWAP(uvs[0], uvs[1]);
		SWAP(uvs[2], uvs[3]);
	}
	if (flip_v) {
		SWAP(uvs[0], uvs[3]);
		SWAP(uvs[1], uvs[2]);
	}

	const Vector3 normal = _sprite_normal(axis);
	const Vector3 tangent = _sprite_tangent(axis);
	const int8_t v_normal[4] = { _sprite_snorm(normal.x), _sprite_snorm(normal.y), _sprite_snorm(normal.z), 0 };
	const int8_t v_tangent[4] = { _sprite_snorm(tangent.x), _sprite_snorm(tangent.y), _sprite_snorm(tangent.z), p_tangent_sign };
	const uint8_t v_color[4] = { _sprite_unorm(color.r), _sprite_unorm(color.g), _sprite_unorm(color.b), _sprite_unorm(color.a) };

	AABB aabb_new;
	{
		// The inner scope ends write access to the bytes before the buffer is handed to the
		// server.
		PoolVector<uint8_t>::Write write_buffer = vertex_buffer.write();
		uint8_t *buffer = write_buffer.ptr();
		for (int i = 0; i < 4; i++) {
			const Vector3 vtx = _sprite_place(axis, vertices[i]);
			// The box starts at the first corner with no size. Growing a default box instead would
			// pull the origin in even when the offset moves the quad away from it.
			if (i == 0) {
				aabb_new.position = vtx;
				aabb_new.size = Vector3();
			} else {
				aabb_new.expand_to(vtx);
			}
			// Each vertex takes 32 bytes here: 8 for the UV, 12 for the position and 4 each for
			// normal, tangent and colour. The offsets come from the surface format, so the order
			// of these writes does not matter.
			uint8_t *at = buffer + i * vertex_stride;
			const float uv[2] = { uvs[i].x, uvs[i].y };
			_sprite_write(at + vertex_offsets[RedoruRezize::ARRAY_TEX_UV], uv, 8);
			const float position[3] = { vtx.x, vtx.y, vtx.z };
			_sprite_write(at + vertex_offsets[RedoruRezize::ARRAY_VERTEX], position, 12);
			_sprite_write(at + vertex_offsets[RedoruRezize::ARRAY_NORMAL], v_normal, 4);
			_sprite_write(at + vertex_offsets[RedoruRezize::ARRAY_TANGENT], v_tangent, 4);
			_sprite_write(at + vertex_offsets[RedoruRezize::ARRAY_COLOR], v_color, 4);
		}
	}
	vs->mesh_surface_update_region(quad_mesh, 0, 0, vertex_buffer);
	// The bytes were replaced in place, so the bounds are set by hand to match the new corners.
	vs->mesh_set_custom_aabb(quad_mesh, aabb_new);
	aabb = aabb_new;
	// _draw took the base away at its start; giving it back makes the quad visible again. It
	// precedes the surface material call, which addresses surface 0 of that base.
	set_base(quad_mesh);

	// The flags pick a material shared by sprites with the same settings, and only its shader is
	// taken. The texture goes into this sprite's own material, so sprites with equal flags can
	// still show different images.
	const RID shared = SpatialMaterial::get_material_rid_for_2d(draw_flags[FLAG_SHADED], draw_flags[FLAG_TRANSPARENT], draw_flags[FLAG_DOUBLE_SIDED], alpha_cut == ALPHA_CUT_DISCARD, alpha_cut == ALPHA_CUT_OPAQUE_PREPASS, billboard_mode == SpatialMaterial::BILLBOARD_ENABLED, billboard_mode == SpatialMaterial::BILLBOARD_FIXED_Y);
	vs->material_set_shader(quad_material, vs->material_get_shader(shared));
	vs->material_set_param(quad_material, "texture_albedo", p_texture->get_rid());
	vs->instance_set_surface_material(get_instance(), 0, quad_material);
}

void SpriteBase3D::_bind_methods() {
	ClassDB::bind_method("set_centered", &SpriteBase3D::set_centered);
	ClassDB::bind_method("is_centered", &SpriteBase3D::is_centered);
	ClassDB::bind_method("set_offset", &SpriteBase3D::set_offset);
	ClassDB::bind_method("get_offset", &SpriteBase3D::get_offset);
	ClassDB::bind_method("set_flip_h", &SpriteBase3D::set_flip_h);
	ClassDB::bind_method("is_flipped_h", &SpriteBase3D::is_flipped_h);
	ClassDB::bind_method("set_flip_v", &SpriteBase3D::set_flip_v);
	ClassDB::bind_method("is_flipped_v", &SpriteBase3D::is_flipped_v);
	ClassDB::bind_method("set_modulate", &SpriteBase3D::set_modulate);
	ClassDB::bind_method("get_modulate", &SpriteBase3D::get_modulate);
	ClassDB::bind_method("set_opacity", &SpriteBase3D::set_opacity);
	ClassDB::bind_method("get_opacity", &SpriteBase3D::get_opacity);
	ClassDB::bind_method("set_pixel_size", &SpriteBase3D::set_pixel_size);
	ClassDB::bind_method("get_pixel_size", &SpriteBase3D::get_pixel_size);
	ClassDB::bind_method("set_axis", &SpriteBase3D::set_axis);
	ClassDB::bind_method("get_axis", &SpriteBase3D::get_axis);
	ClassDB::bind_method("set_draw_flag", &SpriteBase3D::set_draw_flag);
	ClassDB::bind_method("get_draw_flag", &SpriteBase3D::get_draw_flag);
	ClassDB::bind_method("set_alpha_cut_mode", &SpriteBase3D::set_alpha_cut_mode);
	ClassDB::bind_method("get_alpha_cut_mode", &SpriteBase3D::get_alpha_cut_mode);
	ClassDB::bind_method("set_billboard_mode", &SpriteBase3D::set_billboard_mode);
	ClassDB::bind_method("get_billboard_mode", &SpriteBase3D::get_billboard_mode);
	ClassDB::bind_method("get_item_rect", &SpriteBase3D::get_item_rect);
	ClassDB::bind_method("generate_triangle_mesh", &SpriteBase3D::generate_triangle_mesh);
	// _queue_update and _im_update are bound because they are reached by name: the first through a
	// texture's changed signal, the second through call_deferred.
	ClassDB::bind_method("_queue_update", &SpriteBase3D::_queue_update);
	ClassDB::bind_method("_im_update", &SpriteBase3D::_im_update);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "opacity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_opacity", "get_opacity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pixel_size", PROPERTY_HINT_RANGE, "0.0001,128,0.0001"), "set_pixel_size", "get_pixel_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis", PROPERTY_HINT_ENUM, "X-Axis,Y-Axis,Z-Axis"), "set_axis", "get_axis");
	ADD_GROUP("Flags", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "billboard", PROPERTY_HINT_ENUM, "Disabled,Enabled,Y-Billboard"), "set_billboard_mode", "get_billboard_mode");
	// These three properties share one setter and one getter; the last argument is the flag index
	// passed to them.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "transparent"), "set_draw_flag", "get_draw_flag", FLAG_TRANSPARENT);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "shaded"), "set_draw_flag", "get_draw_flag", FLAG_SHADED);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "double_sided"), "set_draw_flag", "get_draw_flag", FLAG_DOUBLE_SIDED);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "alpha_cut", PROPERTY_HINT_ENUM, "Disabled,Discard,Opaque Pre-Pass"), "set_alpha_cut_mode", "get_alpha_cut_mode");

	BIND_CONSTANT(FLAG_TRANSPARENT);
	BIND_CONSTANT(FLAG_SHADED);
	BIND_CONSTANT(FLAG_DOUBLE_SIDED);
	BIND_CONSTANT(FLAG_MAX);
	BIND_CONSTANT(ALPHA_CUT_DISABLED);
	BIND_CONSTANT(ALPHA_CUT_DISCARD);
	BIND_CONSTANT(ALPHA_CUT_OPAQUE_PREPASS);
}

// ---- Sprite3D ---------------------------------------------------------------------------------

// Steps 1 to 10 find the final rectangles; any stop leaves the sprite
// without a base, its box and vertices as they were.
void Sprite3D::_draw() {
	// The base is removed first so that each early return below shows nothing rather than the
	// previous image.
	set_base(RID());
	if (texture.is_null()) {
		return;
	}
	const Size2 tsize = texture->get_size();
	if (tsize.x == 0 || tsize.y == 0) {
		return;
	}
	// The region, when enabled, replaces the whole texture as the area the frame grid divides.
	const Rect2 base_rect = region ? region_rect : Rect2(0, 0, texture->get_width(), texture->get_height());
	const Size2 frame_size = base_rect.size / Size2(hframes, vframes);
	// On a 128 by 64 texture with 4 columns and 2 rows a cell is 32 by 32. Frame 5 is column 1 (5
	// % 4), row 1 (5 / 4), so its offset is (32, 32).
	const Point2 frame_offset = Point2(frame % hframes, frame / hframes) * frame_size;
	Point2 dest_offset = get_offset();
	if (is_centered()) {
		dest_offset -= frame_size / 2;
	}
	const Rect2 src_rect(base_rect.position + frame_offset, frame_size);
	const Rect2 final_dst_rect(dest_offset, frame_size);
	Rect2 final_rect;
	Rect2 final_src_rect;
	// The texture may adjust both rectangles, and false means there is nothing to draw. The
	// adjusted size is tested again afterwards because _draw_quad needs a rectangle with area.
	if (!texture->get_rect_region(final_dst_rect, src_rect, final_rect, final_src_rect)) {
		return;
	}
	if (final_rect.size.x == 0 || final_rect.size.y == 0) {
		return;
	}
	_draw_quad(final_rect, final_src_rect, texture, tsize, 127);
}

void Sprite3D::set_texture(const Ref<Texture> &p_texture) {
	// Leaving early for the same texture also avoids connecting its signal a second time.
	if (p_texture == texture) {
		return;
	}
	const StringName &changed = SceneStringNames::get_singleton()->changed;
	if (texture.is_valid()) {
		// The old texture is disconnected before it is replaced; otherwise its later changes would
		// go on queueing updates for this sprite.
		texture->disconnect(changed, this, "_queue_update");
	}
	texture = p_texture;
	if (texture.is_valid()) {
		texture->set_flags(texture->get_flags());
		texture->connect(changed, this, "_queue_update");
	}
	_queue_update();
}

void Sprite3D::set_region(bool p_region) {
	if (p_region == region) {
		return;
	}
	region = p_region;
	_queue_update();
}

void Sprite3D::set_region_rect(const Rect2 &p_region_rect) {
	// The rectangle is stored even while the region is off, ready for when it is enabled, but a
	// redraw is queued only if it is in use and differs.
	const bool changed = region_rect != p_region_rect;
	region_rect = p_region_rect;
	if (region && changed) {
		_queue_update();
	}
}

void Sprite3D::set_frame(int p_frame) {
	// The column and row setters check only a lower bound, so the product is taken in 64 bits:
	// 65536 by 65536 would overflow an int. Setting the current frame again still redraws and
	// emits the signal.
	ERR_FAIL_INDEX(p_frame, int64_t(vframes) * hframes);
	frame = p_frame;
	_queue_update();
	emit_signal(SceneStringNames::get_singleton()->frame_changed);
}

// Coordinates lose their fraction before the check. With 4 columns, (1.9, 1) gives 1 * 4 + 1 =
// frame 5, and get_frame_coords turns that back into (1, 1).
void Sprite3D::set_frame_coords(const Vector2 &p_coord) {
	ERR_FAIL_INDEX(int(p_coord.x), hframes);
	ERR_FAIL_INDEX(int(p_coord.y), vframes);
	set_frame(int(p_coord.y) * hframes + int(p_coord.x));
}

Vector2 Sprite3D::get_frame_coords() const {
	return Vector2(frame % hframes, frame / hframes);
}

void Sprite3D::set_vframes(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	vframes = p_amount;
	_queue_update();
}

void Sprite3D::set_hframes(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	hframes = p_amount;
	_queue_update();
}

// Whole pixels and integer halves, unlike the drawn cell.
Rect2 Sprite3D::get_item_rect() const {
	if (texture.is_null()) {
		return Rect2(0, 0, 1, 1);
	}
	Size2i s;
	if (region) {
		s = Size2i(int(region_rect.size.x), int(region_rect.size.y));
	} else {
		s = Size2i(int(texture->get_size().x), int(texture->get_size().y));
		s = Size2i(s.x / hframes, s.y / vframes);
	}
	Point2 ofs = get_offset();
	if (is_centered()) {
		ofs -= Point2(s.x / 2, s.y / 2);
	}
	// Only a size of zero in both directions is replaced. A size such as 0 by 5 passes through,
	// and generate_triangle_mesh then returns null.
	if (s == Size2i(0, 0)) {
		s = Size2i(1, 1);
	}
	return Rect2(ofs, Size2(s.x, s.y));
}

// Bit 25 of the usage: no registered name.
static const uint32_t SPRITE_USAGE_BIT_25 = 33554432;

void Sprite3D::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "frame") {
		p_property.hint = PROPERTY_HINT_RANGE;
		// The highest index is one less than the cell count: 4 columns and 2 rows give "0,7,1".
		p_property.hint_string = "0," + itos(int64_t(vframes) * hframes - 1) + ",1";
		p_property.usage |= SPRITE_USAGE_BIT_25;
	} else if (p_property.name == "frame_coords") {
		p_property.usage |= SPRITE_USAGE_BIT_25;
	}
}

void Sprite3D::_bind_methods() {
	ClassDB::bind_method("set_texture", &Sprite3D::set_texture);
	ClassDB::bind_method("get_texture", &Sprite3D::get_texture);
	ClassDB::bind_method("set_region", &Sprite3D::set_region);
	ClassDB::bind_method("is_region", &Sprite3D::is_region);
	ClassDB::bind_method("set_region_rect", &Sprite3D::set_region_rect);
	ClassDB::bind_method("get_region_rect", &Sprite3D::get_region_rect);
	ClassDB::bind_method("set_frame", &Sprite3D::set_frame);
	ClassDB::bind_method("get_frame", &Sprite3D::get_frame);
	ClassDB::bind_method("set_frame_coords", &Sprite3D::set_frame_coords);
	ClassDB::bind_method("get_frame_coords", &Sprite3D::get_frame_coords);
	ClassDB::bind_method("set_vframes", &Sprite3D::set_vframes);
	ClassDB::bind_method("get_vframes", &Sprite3D::get_vframes);
	ClassDB::bind_method("set_hframes", &Sprite3D::set_hframes);
	ClassDB::bind_method("get_hframes", &Sprite3D::get_hframes);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_GROUP("Animation", "");
	// The grid sizes are registered ahead of frame, so restoring the properties in this order sets
	// the grid before set_frame checks against it.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "hframes", PROPERTY_HINT_RANGE, "1,16384,1"), "set_hframes", "get_hframes");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "vframes", PROPERTY_HINT_RANGE, "1,16384,1"), "set_vframes", "get_vframes");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "frame"), "set_frame", "get_frame");
	// Shown in the editor but not stored, since frame already holds the same position.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "frame_coords", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_frame_coords", "get_frame_coords");
	ADD_GROUP("Region", "region_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "region_enabled"), "set_region", "is_region");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");

	ADD_SIGNAL(MethodInfo("frame_changed"));
}

// ---- AnimatedSprite3D ----------------------------------------------------------------------

void AnimatedSprite3D::_reset_timeout() {
	if (!playing) {
		return;
	}
	if (frames.is_valid() && frames->has_animation(animation)) {
		const float speed = frames->get_animation_speed(animation);
		timeout = speed > 0 ? 1.0f / speed : 0;
	} else {
		timeout = 0;
	}
}

// Clamps where Sprite3D rejects: with 5 frames a request for 9 gives 4. Without frames the call is
// ignored, and an animation missing from the set leaves only the lower bound.
void AnimatedSprite3D::set_frame(int p_frame) {
	if (frames.is_null()) {
		return;
	}
	if (frames->has_animation(animation)) {
		const int limit = frames->get_frame_count(animation);
		if (p_frame >= limit) {
			p_frame = limit - 1;
		}
	}
	// This test follows the upper one because an animation with no frames gives a limit of 0,
	// hence -1, which has to end at 0.
	if (p_frame < 0) {
		p_frame = 0;
	}
	if (frame == p_frame) {
		return;
	}
	frame = p_frame;
	_reset_timeout();
	_queue_update();
	emit_signal(SceneStringNames::get_singleton()->frame_changed);
}

void AnimatedSprite3D::set_animation(const StringName &p_animation) {
	if (animation == p_animation) {
		return;
	}
	animation = p_animation;
	// Called here as well because set_frame returns early when the frame is already 0, which would
	// leave the period of the previous animation running. The _queue_update at the end covers the
	// same case.
	_reset_timeout();
	set_frame(0);
	_queue_update();
}

// An empty name keeps the current animation, so play() resumes from the frame where stop() left
// off. Naming the animation already selected does not rewind it either.
void AnimatedSprite3D::play(const StringName &p_animation) {
	if (p_animation != StringName()) {
		set_animation(p_animation);
	}
	_set_playing(true);
}

void AnimatedSprite3D::stop() {
	_set_playing(false);
}

void AnimatedSprite3D::_set_playing(bool p_playing) {
	if (playing == p_playing) {
		return;
	}
	playing = p_playing;
	// playing must be set by now, as _reset_timeout returns at once while it is false. Internal
	// processing then follows the flag, and _notification advances frames only while it runs.
	if (playing) {
		_reset_timeout();
	}
	set_process_internal(playing);
}

// Assigning the same resource again connects it afresh.
void AnimatedSprite3D::set_sprite_frames(const Ref<SpriteFrames> &p_frames) {
	const StringName &changed = SceneStringNames::get_singleton()->changed;
	if (frames.is_valid()) {
		frames->disconnect(changed, this, "_res_changed");
	}
	frames = p_frames;
	if (frames.is_valid()) {
		frames->connect(changed, this, "_res_changed");
	}
	if (frames.is_valid()) {
		// Setting the same number again clamps it to the new set. The timer is reset separately,
		// since an unchanged frame makes set_frame return before doing so.
		set_frame(frame);
		_reset_timeout();
	} else {
		// Assigned directly because set_frame ignores calls while there are no frames.
		frame = 0;
		if (playing) {
			timeout = 0;
		}
	}
	_queue_update();
}

// After an edit to the resource the frame may lie past the end: frame 7 of an animation cut to 5
// frames becomes 4. The redraw is queued even if the number stays, since the image behind it may
// have changed.
void AnimatedSprite3D::_res_changed() {
	set_frame(frame);
	_queue_update();
}

// Frames step by whole periods; a speed that is not positive (a loaded
// frame set may carry a negative one) stops stepping, as 0 does.
void AnimatedSprite3D::_notification(int p_what) {
	if (p_what != NOTIFICATION_INTERNAL_PROCESS) {
		return;
	}
	if (frames.is_null() || !frames->has_animation(animation) || frame < 0) {
		return;
	}
	const float speed = frames->get_animation_speed(animation);
	if (!(speed > 0)) {
		return;
	}
	float remaining = get_process_delta_time();
	// Spends the elapsed time in pieces, so a slow tick can step several frames. At speed 10 with
	// 0.05 s left and a delta of 0.12, it uses 0.05, steps once, then uses 0.07 and leaves 0.03.
	// The last piece equals remaining, so the subtraction gives exactly 0 and the loop ends.
	while (remaining) {
		if (timeout <= 0) {
			timeout = 1.0f / speed;
			const int fc = frames->get_frame_count(animation);
			// Without looping, the last frame is held while playing stays true. An animation with
			// no frames and no loop gives -1 here, which the frame < 0 tests in this class catch.
			if (frame >= fc - 1) {
				frame = frames->get_animation_loop(animation) ? 0 : fc - 1;
			} else {
				frame++;
			}
			_queue_update();
		}
		const float to_process = MIN(timeout, remaining);
		remaining -= to_process;
		timeout -= to_process;
	}
}

void AnimatedSprite3D::_draw() {
	set_base(RID());
	if (frames.is_null() || frame < 0 || !frames->has_animation(animation)) {
		return;
	}
	const Ref<Texture> texture = frames->get_frame(animation, frame);
	if (texture.is_null()) {
		return;
	}
	const Size2 tsize = texture->get_size();
	if (tsize.x == 0 || tsize.y == 0) {
		return;
	}
	// The size is cut to whole pixels and halved as integers, just as in get_item_rect, so the
	// drawn quad and the reported rectangle are centred alike.
	const Size2i s(int(tsize.x), int(tsize.y));
	const Rect2 src_rect(0, 0, s.x, s.y);
	Point2 ofs = get_offset();
	if (is_centered()) {
		ofs -= Point2(s.x / 2, s.y / 2);
	}
	const Rect2 dst_rect(ofs, Size2(s.x, s.y));
	Rect2 final_rect;
	Rect2 final_src_rect;
	if (!texture->get_rect_region(dst_rect, src_rect, final_rect, final_src_rect)) {
		return;
	}
	if (final_rect.size.x == 0 || final_rect.size.y == 0) {
		return;
	}
	_draw_quad(final_rect, final_src_rect, texture, tsize, -127);
}

// Anything without an image to measure gives a 1 by 1 box at the origin, so the rectangle is never
// empty for lack of a frame.
Rect2 AnimatedSprite3D::get_item_rect() const {
	if (frames.is_null() || !frames->has_animation(animation) || frame < 0 || frame >= frames->get_frame_count(animation) || animation == StringName()) {
		return Rect2(0, 0, 1, 1);
	}
	const Ref<Texture> t = frames->get_frame(animation, frame);
	if (t.is_null()) {
		return Rect2(0, 0, 1, 1);
	}
	const Size2i s(int(t->get_size().x), int(t->get_size().y));
	Point2 ofs = get_offset();
	if (is_centered()) {
		ofs -= Point2(s.x / 2, s.y / 2);
	}
	const Size2 size = s == Size2i(0, 0) ? Size2(1, 1) : Size2(s.x, s.y);
	return Rect2(ofs, size);
}

static const uint32_t ANIMATED_SPRITE_USAGE_BIT_25 = 33554432;

void AnimatedSprite3D::_validate_property(PropertyInfo &p_property) const {
	if (frames.is_null()) {
		return;
	}
	if (p_property.name == "animation") {
		p_property.hint = PROPERTY_HINT_ENUM;
		List<StringName> names;
		frames->get_animation_list(&names);
		names.sort_custom<StringName::AlphCompare>();
		bool current_found = false;
		for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
			if (E->prev()) {
				p_property.hint_string += ",";
			}
			p_property.hint_string += String(E->get());
			if (animation == E->get()) {
				current_found = true;
			}
		}
		// The current name is put in front when the set lacks it, so the list still contains the
		// value in use. With "run" and "walk" present and "idle" current, the result is
		// "idle,run,walk"; with no animations it is the current name alone, without a comma.
		if (!current_found) {
			if (p_property.hint_string == String()) {
				p_property.hint_string = String(animation);
			} else {
				p_property.hint_string = String(animation) + "," + p_property.hint_string;
			}
		}
	} else if (p_property.name == "frame") {
		p_property.hint = PROPERTY_HINT_RANGE;
		// With one frame or none there is no range to offer, so the hint string is left alone; 8
		// frames give "0,7,1".
		if (frames->has_animation(animation) && frames->get_frame_count(animation) > 1) {
			p_property.hint_string = "0," + itos(frames->get_frame_count(animation) - 1) + ",1";
		}
		p_property.usage |= ANIMATED_SPRITE_USAGE_BIT_25;
	}
}

// The run-time carries no wording for the missing-frames message.
String AnimatedSprite3D::get_configuration_warning() const {
	String warning = SpriteBase3D::get_configuration_warning();
	if (frames.is_null() && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void AnimatedSprite3D::_bind_methods() {
	ClassDB::bind_method("set_sprite_frames", &AnimatedSprite3D::set_sprite_frames);
	ClassDB::bind_method("get_sprite_frames", &AnimatedSprite3D::get_sprite_frames);
	ClassDB::bind_method("set_animation", &AnimatedSprite3D::set_animation);
	ClassDB::bind_method("get_animation", &AnimatedSprite3D::get_animation);
	ClassDB::bind_method("_set_playing", &AnimatedSprite3D::_set_playing);
	ClassDB::bind_method("_is_playing", &AnimatedSprite3D::_is_playing);
	// The trailing StringName() is the default argument, which lets scripts call play without a
	// name.
	ClassDB::bind_method("play", &AnimatedSprite3D::play, StringName());
	ClassDB::bind_method("stop", &AnimatedSprite3D::stop);
	ClassDB::bind_method("is_playing", &AnimatedSprite3D::is_playing);
	ClassDB::bind_method("set_frame", &AnimatedSprite3D::set_frame);
	ClassDB::bind_method("get_frame", &AnimatedSprite3D::get_frame);
	ClassDB::bind_method("_res_changed", &AnimatedSprite3D::_res_changed);

	ADD_SIGNAL(MethodInfo("frame_changed"));

	// The order matters when properties are restored in turn: set_frame needs the frames and the
	// animation to clamp against, and set_animation returns the frame to 0, so both come before
	// frame.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "frames", PROPERTY_HINT_RESOURCE_TYPE, "SpriteFrames"), "set_sprite_frames", "get_sprite_frames");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "animation"), "set_animation", "get_animation");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "frame"), "set_frame", "get_frame");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing"), "_set_playing", "_is_playing");
}
