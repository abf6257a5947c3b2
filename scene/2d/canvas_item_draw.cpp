// The drawing commands of CanvasItem. Each appends to the item's own server
// canvas item and is meant for the item's redraw: outside it (`drawing`
// false) a command is refused and records nothing. Only the rect outline and
// the arc compute geometry; the rest forward their arguments.

#include "scene/2d/canvas_item.h"

#include "core/math/math_funcs.h"
#include "scene/resources/font.h"
#include "scene/resources/mesh.h"
#include "scene/resources/multi_mesh.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/redoru_rezize.h"

// Turns draw calls into commands on the server item, either directly through _rs() or by handing
// canvas_item to a texture, style box or font that draws itself onto it. Commands append, so call
// order is draw order and a transform command affects those recorded after it. Script calls with
// arrays enter through the underscore forms at the end, which copy the pooled arrays and then call
// the public method, where the redraw check sits. A null optional texture becomes an empty RID
// through this helper, while a null object that is itself to be drawn is refused.
static RID _rid_of(const Ref<Texture> &p_texture) {
	return p_texture.is_valid() ? p_texture->get_rid() : RID();
}

void CanvasItem::draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(!drawing);
	_rs()->canvas_item_add_line(canvas_item, p_from, p_to, p_color, p_width, p_antialiased);
}

void CanvasItem::draw_polyline(const Vector<Point2> &p_points, const Color &p_color, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(!drawing);
	// The server call takes an array of colours, so the single colour travels as an array of one
	// entry. This shares one server command with draw_polyline_colors.
	Vector<Color> colors;
	colors.push_back(p_color);
	_rs()->canvas_item_add_polyline(canvas_item, p_points, colors, p_width, p_antialiased);
}

void CanvasItem::draw_polyline_colors(const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	// The lengths of the two arrays are not compared here; both go to the server as they are.
	ERR_FAIL_COND(!drawing);
	_rs()->canvas_item_add_polyline(canvas_item, p_points, p_colors, p_width, p_antialiased);
}

void CanvasItem::draw_arc(const Vector2 &p_center, float p_radius, float p_start_angle, float p_end_angle, int p_point_count, const Color &p_color, float p_width, bool p_antialiased) {
	// There is no redraw check at this point. Outside a redraw the points are still computed, and
	// draw_polyline then refuses them.
	Vector<Point2> points;
	// Points the allocator refuses (reported there) draw nothing; they were
	// written past the array the refusal left empty.
	if (points.resize(MAX(p_point_count, 0)) != OK) {
		return;
	}
	const float delta_angle = p_end_angle - p_start_angle;
	for (int i = 0; i < p_point_count; i++) {
		// Dividing by one less than the count puts the first point on the start angle and the last
		// on the end angle, so n points give n - 1 segments. With 5 points from 0 to PI the
		// divisor is 4, and i = 2 gives PI / 2. The float literal keeps this from being an integer
		// division. An end angle below the start makes the step negative and runs the arc the
		// other way.
		const float theta = (i / (p_point_count - 1.0f)) * delta_angle + p_start_angle;
		points.write[i] = p_center + Vector2(Math::cos(theta), Math::sin(theta)) * p_radius;
	}
	draw_polyline(points, p_color, p_width, p_antialiased);
}

void CanvasItem::draw_multiline(const Vector<Point2> &p_points, const Color &p_color, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(!drawing);
	Vector<Color> colors;
	colors.push_back(p_color);
	_rs()->canvas_item_add_multiline(canvas_item, p_points, colors, p_width, p_antialiased);
}

void CanvasItem::draw_multiline_colors(const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(!drawing);
	_rs()->canvas_item_add_multiline(canvas_item, p_points, p_colors, p_width, p_antialiased);
}

void CanvasItem::draw_rect(const Rect2 &p_rect, const Color &p_color, bool p_filled, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(!drawing);
	if (p_filled) {
		// A filled rect is still drawn after the warnings. The comparison is with the default
		// width, so a caller who leaves both arguments out gets no warning.
		if (p_width != 1.0) {
			WARN_PRINT("The draw_rect() \"width\" argument has no effect when \"filled\" is \"true\".");
		}
		if (p_antialiased) {
			WARN_PRINT("The draw_rect() \"antialiased\" argument has no effect when \"filled\" is \"true\".");
		}
		_rs()->canvas_item_add_rect(canvas_item, p_rect, p_color);
		return;
	}
	// Horizontal edges lengthened and vertical ones shortened by half the
	// width, so thick corners are covered once; thin lines are not offset.
	const float offset = p_width >= 2 ? p_width * 0.5f : 0.0f;
	// For position (10, 10), size (100, 50) and width 4 the offset is 2. The top edge runs from
	// (8, 10) to (112, 10) and covers y from 8 to 12; the right edge then starts at (110, 12),
	// just where the top one ends. Without the offset a translucent colour would show darker
	// overlaps and the outer corners would be notched.
	const Point2 pos = p_rect.position;
	const Size2 size = p_rect.size;
	const Point2 ends[4][2] = {
		{ pos + Point2(-offset, 0), pos + Point2(size.width + offset, 0) },
		{ pos + Point2(size.width, offset), pos + Point2(size.width, size.height - offset) },
		{ pos + Point2(size.width + offset, size.height), pos + Point2(-offset, size.height) },
		{ pos + Point2(0, size.height - offset), pos + Point2(0, offset) },
	};
	// Four separate line commands, going round from the top edge to the right, bottom and left.
	for (const auto &edge : ends) {
		_rs()->canvas_item_add_line(canvas_item, edge[0], edge[1], p_color, p_width, p_antialiased);
	}
}

void CanvasItem::draw_circle(const Point2 &p_pos, float p_radius, const Color &p_color) {
	ERR_FAIL_COND(!drawing);
	_rs()->canvas_item_add_circle(canvas_item, p_pos, p_radius, p_color);
}

void CanvasItem::draw_texture(const Ref<Texture> &p_texture, const Point2 &p_pos, const Color &p_modulate, const Ref<Texture> &p_normal_map) {
	ERR_FAIL_COND(!drawing);
	// The texture is called through the reference below, so null has to stop here. The normal map
	// is only passed along and may be null.
	ERR_FAIL_COND(p_texture.is_null());
	// The texture issues the drawing itself on the RID it is given, so a Texture subclass can
	// decide how it appears.
	p_texture->draw(canvas_item, p_pos, p_modulate, false, p_normal_map);
}

void CanvasItem::draw_texture_rect(const Ref<Texture> &p_texture, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) {
	ERR_FAIL_COND(!drawing);
	ERR_FAIL_COND(p_texture.is_null());
	p_texture->draw_rect(canvas_item, p_rect, p_tile, p_modulate, p_transpose, p_normal_map);
}

void CanvasItem::draw_texture_rect_region(const Ref<Texture> &p_texture, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) {
	ERR_FAIL_COND(!drawing);
	ERR_FAIL_COND(p_texture.is_null());
	p_texture->draw_rect_region(canvas_item, p_rect, p_src_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
}

void CanvasItem::draw_style_box(const Ref<StyleBox> &p_style_box, const Rect2 &p_rect) {
	ERR_FAIL_COND(!drawing);
	ERR_FAIL_COND(p_style_box.is_null());
	p_style_box->draw(canvas_item, p_rect);
}

void CanvasItem::draw_string(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w) {
	ERR_FAIL_COND(!drawing);
	ERR_FAIL_COND(p_font.is_null());
	p_font->draw(canvas_item, p_pos, p_text, p_modulate, p_clip_w, Color(1, 1, 1, 1));
}

float CanvasItem::draw_char(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_char, const String &p_next, const Color &p_modulate) {
	ERR_FAIL_COND_V(!drawing, 0);
	// Exactly one character is required: an empty string would leave p_char[0] without a character
	// to draw. Each refusal returns an advance of 0, so a caller that adds up advances stays where
	// it was.
	ERR_FAIL_COND_V(p_char.length() != 1, 0);
	ERR_FAIL_COND_V(p_font.is_null(), 0);
	// Zero stands for no following character. With p_char "A" and p_next "Vo" the pair is A and V;
	// the rest of p_next is not read.
	const CharType next = p_next.empty() ? 0 : p_next[0];
	// The outline goes first so the glyph covers it.
	if (p_font->has_outline()) {
		// The outline pass uses white whatever p_modulate is, and its advance is dropped. Only the
		// glyph pass below supplies the return value.
		p_font->draw_char(canvas_item, p_pos, p_char[0], next, Color(1, 1, 1, 1), true);
	}
	return p_font->draw_char(canvas_item, p_pos, p_char[0], next, p_modulate, false);
}

void CanvasItem::draw_primitive(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Ref<Texture> &p_texture, float p_width, const Ref<Texture> &p_normal_map) {
	ERR_FAIL_COND(!drawing);
	// The texture and the normal map are both optional, and null ones reach the server as empty
	// RIDs.
	_rs()->canvas_item_add_primitive(canvas_item, p_points, p_colors, p_uvs, _rid_of(p_texture), p_width, _rid_of(p_normal_map));
}

void CanvasItem::draw_polygon(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map, bool p_antialiased) {
	ERR_FAIL_COND(!drawing);
	_rs()->canvas_item_add_polygon(canvas_item, p_points, p_colors, p_uvs, _rid_of(p_texture), _rid_of(p_normal_map), p_antialiased);
}

void CanvasItem::draw_colored_polygon(const Vector<Point2> &p_points, const Color &p_color, const Vector<Point2> &p_uvs, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map, bool p_antialiased) {
	ERR_FAIL_COND(!drawing);
	// One entry stands for the whole polygon, which lets this command share the server call of
	// draw_polygon.
	Vector<Color> colors;
	colors.push_back(p_color);
	_rs()->canvas_item_add_polygon(canvas_item, p_points, colors, p_uvs, _rid_of(p_texture), _rid_of(p_normal_map), p_antialiased);
}

void CanvasItem::draw_mesh(const Ref<Mesh> &p_mesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map, const Transform2D &p_transform, const Color &p_modulate) {
	// The mesh is required because its RID is read here. The textures may be null, even though
	// p_texture has no default and must be written out by the caller.
	ERR_FAIL_COND(p_mesh.is_null());
	_rs()->canvas_item_add_mesh(canvas_item, p_mesh->get_rid(), p_transform, p_modulate, _rid_of(p_texture), _rid_of(p_normal_map));
}

void CanvasItem::draw_multimesh(const Ref<MultiMesh> &p_multimesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map) {
	ERR_FAIL_COND(p_multimesh.is_null());
	_rs()->canvas_item_add_multimesh(canvas_item, p_multimesh->get_rid(), _rid_of(p_texture), _rid_of(p_normal_map));
}

void CanvasItem::draw_set_transform(const Point2 &p_offset, float p_rot, const Size2 &p_scale) {
	ERR_FAIL_COND(!drawing);
	const float c = Math::cos(p_rot);
	const float s = Math::sin(p_rot);
	Transform2D xform;
	// The columns are the rotated axes, with their x parts multiplied by p_scale.x and their y
	// parts by p_scale.y. Scaling therefore acts after rotation, along the item's axes. With a
	// quarter turn and scale (2, 1), the point (1, 0) becomes (0, 1) and (0, 1) becomes (-2, 0),
	// before the offset is added.
	xform.elements[0] = Vector2(c * p_scale.x, s * p_scale.y);
	xform.elements[1] = Vector2(-s * p_scale.x, c * p_scale.y);
	xform.elements[2] = p_offset;
	_rs()->canvas_item_add_set_transform(canvas_item, xform);
}

void CanvasItem::draw_set_transform_matrix(const Transform2D &p_matrix) {
	// The matrix is passed on unchanged, for transforms such as skews that offset, rotation and
	// scale cannot express.
	ERR_FAIL_COND(!drawing);
	_rs()->canvas_item_add_set_transform(canvas_item, p_matrix);
}

// ---- Script forms over pooled arrays ---------------------------------------------

// A script's pool array as a Vector, in r_out; false when the allocator
// refused the copy (reported there): the call then draws nothing, where
// its points were written past the array the refusal left empty.
template <class T>
static bool _to_vector(const PoolVector<T> &p_pool, Vector<T> &r_out) {
	const int n = p_pool.size();
	// An empty pool is no failure: resizing to 0 succeeds, the loop is skipped and the caller goes
	// on with an empty array.
	if (r_out.resize(n) != OK) {
		return false;
	}
	// The read access lasts as long as r, so the pool's memory stays readable for the whole copy.
	typename PoolVector<T>::Read r = p_pool.read();
	// The write pointer is fetched once, after the resize. Taking it earlier would leave it
	// pointing at the old storage, and fetching it per element would repeat the copy-on-write
	// check each time.
	T *w = r_out.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = r[i];
	}
	return true;
}

void CanvasItem::_draw_polyline(const PoolVector<Vector2> &p_points, const Color &p_color, float p_width, bool p_antialiased) {
	Vector<Vector2> points;
	// The copy comes before the redraw check, which sits in the public method. A call outside a
	// redraw pays for the copy and is then refused there.
	if (_to_vector(p_points, points)) {
		draw_polyline(points, p_color, p_width, p_antialiased);
	}
}

void CanvasItem::_draw_polyline_colors(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, float p_width, bool p_antialiased) {
	Vector<Vector2> points;
	Vector<Color> colors;
	// The second array is copied only if the first succeeded, and the draw call needs both, so
	// points never go out with a colour array that failed to copy.
	if (_to_vector(p_points, points) && _to_vector(p_colors, colors)) {
		draw_polyline_colors(points, colors, p_width, p_antialiased);
	}
}

void CanvasItem::_draw_multiline(const PoolVector<Vector2> &p_points, const Color &p_color, float p_width, bool p_antialiased) {
	Vector<Vector2> points;
	if (_to_vector(p_points, points)) {
		draw_multiline(points, p_color, p_width, p_antialiased);
	}
}

void CanvasItem::_draw_multiline_colors(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, float p_width, bool p_antialiased) {
	Vector<Vector2> points;
	Vector<Color> colors;
	if (_to_vector(p_points, points) && _to_vector(p_colors, colors)) {
		draw_multiline_colors(points, colors, p_width, p_antialiased);
	}
}

void CanvasItem::_draw_primitive(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture, float p_width, const Ref<Texture> &p_normal_map) {
	Vector<Vector2> points;
	Vector<Color> colors;
	Vector<Vector2> uvs;
	// All three arrays must be copied before anything is drawn. An empty UV array counts as
	// copied, so leaving UVs empty does not block the call.
	if (_to_vector(p_points, points) && _to_vector(p_colors, colors) && _to_vector(p_uvs, uvs)) {
		draw_primitive(points, colors, uvs, p_texture, p_width, p_normal_map);
	}
}

void CanvasItem::_draw_polygon(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map, bool p_antialiased) {
	Vector<Vector2> points;
	Vector<Color> colors;
	Vector<Vector2> uvs;
	if (_to_vector(p_points, points) && _to_vector(p_colors, colors) && _to_vector(p_uvs, uvs)) {
		draw_polygon(points, colors, uvs, p_texture, p_normal_map, p_antialiased);
	}
}

void CanvasItem::_draw_colored_polygon(const PoolVector<Vector2> &p_points, const Color &p_color, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map, bool p_antialiased) {
	Vector<Vector2> points;
	Vector<Vector2> uvs;
	// Only the points and UVs need converting; the single colour is wrapped later, in
	// draw_colored_polygon.
	if (_to_vector(p_points, points) && _to_vector(p_uvs, uvs)) {
		draw_colored_polygon(points, p_color, uvs, p_texture, p_normal_map, p_antialiased);
	}
}
