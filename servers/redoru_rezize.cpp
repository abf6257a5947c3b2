/*
 * Declares the rendering settings with their defaults and hints, and builds textures and meshes
 * out of the class's own create, allocate and fill operations. Constructing the object publishes
 * it as the singleton and then walks the settings table. The texture and mesh helpers fill pool
 * arrays in memory, hand them over in one call and return the new handle. A set of planes is first
 * turned into indexed faces by mesh_add_surface_from_planes, which passes them to
 * mesh_add_surface_from_mesh_data to be cut into triangles. The white and test textures are made
 * on first request and kept for later calls.
 */
#include "servers/redoru_rezize.h"

#include "core/config/project_settings.h"
#include "core/math/math_funcs.h"

RedoruRezize *RedoruRezize::singleton = nullptr;

namespace {

// One rendering setting: declared in table order, so the order numbers the
// settings store hands out follow the table.
struct RenderingSetting {
	const char *key;
	Variant::Type type; // of the default
	double value; // the default (a bool or int when the type says so)
	// Null in rows of other types. setting_default reads it when the type is STRING, so such a row
	// has to supply a text.
	const char *text; // the default of a String setting
	// Handed to _GLOBAL_DEF with the default; true for the five import rows and
	// use_batching_in_editor.
	bool restart;
	Variant::Type hint_type; // NIL: no property info
	PropertyHint hint;
	const char *hint_string;
};

// An enum hint stores the position of the chosen entry, so the order is part of the saved value.
// The quadrant defaults 1, 2, 3 and 4 in the table mean 1, 4, 16 and 64 shadows.
const char *const quadrant_hint = "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows";

// The time-rollover row declares a float hint over an int default; stored
// projects carry that pair, so it stays.
const RenderingSetting rendering_settings[] = {
	{ "rendering/vram_compression/import_bptc", Variant::BOOL, 0, nullptr, true, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/vram_compression/import_s3tc", Variant::BOOL, 1, nullptr, true, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/vram_compression/import_etc", Variant::BOOL, 0, nullptr, true, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/vram_compression/import_etc2", Variant::BOOL, 1, nullptr, true, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/vram_compression/import_pvrtc", Variant::BOOL, 0, nullptr, true, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/limits/time/time_rollover_secs", Variant::INT, 3600, nullptr, false, Variant::REAL, PROPERTY_HINT_RANGE, "0,10000,1,or_greater" },
	{ "rendering/quality/directional_shadow/size", Variant::INT, 4096, nullptr, false, Variant::INT, PROPERTY_HINT_RANGE, "256,16384" },
	{ "rendering/quality/directional_shadow/size.mobile", Variant::INT, 2048, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/shadow_atlas/size", Variant::INT, 4096, nullptr, false, Variant::INT, PROPERTY_HINT_RANGE, "256,16384" },
	{ "rendering/quality/shadow_atlas/size.mobile", Variant::INT, 2048, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/shadow_atlas/quadrant_0_subdiv", Variant::INT, 1, nullptr, false, Variant::INT, PROPERTY_HINT_ENUM, quadrant_hint },
	{ "rendering/quality/shadow_atlas/quadrant_1_subdiv", Variant::INT, 2, nullptr, false, Variant::INT, PROPERTY_HINT_ENUM, quadrant_hint },
	{ "rendering/quality/shadow_atlas/quadrant_2_subdiv", Variant::INT, 3, nullptr, false, Variant::INT, PROPERTY_HINT_ENUM, quadrant_hint },
	{ "rendering/quality/shadow_atlas/quadrant_3_subdiv", Variant::INT, 4, nullptr, false, Variant::INT, PROPERTY_HINT_ENUM, quadrant_hint },
	{ "rendering/quality/shadows/filter_mode", Variant::INT, 1, nullptr, false, Variant::INT, PROPERTY_HINT_ENUM, "Disabled,PCF5,PCF13" },
	{ "rendering/quality/shadows/filter_mode.mobile", Variant::INT, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/reflections/texture_array_reflections", Variant::BOOL, 1, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/reflections/texture_array_reflections.mobile", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/reflections/high_quality_ggx", Variant::BOOL, 1, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/reflections/high_quality_ggx.mobile", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/reflections/irradiance_max_size", Variant::INT, 128, nullptr, false, Variant::INT, PROPERTY_HINT_RANGE, "32,2048" },
	{ "rendering/quality/shading/force_vertex_shading", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/shading/force_vertex_shading.mobile", Variant::BOOL, 1, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/shading/force_lambert_over_burley", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/shading/force_lambert_over_burley.mobile", Variant::BOOL, 1, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/shading/force_blinn_over_ggx", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/shading/force_blinn_over_ggx.mobile", Variant::BOOL, 1, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/depth_prepass/enable", Variant::BOOL, 1, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/depth_prepass/disable_for_vendors", Variant::STRING, 0, "PowerVR,Mali,Adreno,Apple", false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/filters/use_nearest_mipmap_filter", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/skinning/software_skinning_fallback", Variant::BOOL, 1, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/skinning/force_software_skinning", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/spatial_partitioning/render_tree_balance", Variant::REAL, 0.0, nullptr, false, Variant::REAL, PROPERTY_HINT_RANGE, "0.0,1.0,0.01" },
	{ "rendering/quality/2d/use_software_skinning", Variant::BOOL, 1, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/quality/2d/ninepatch_mode", Variant::INT, 0, nullptr, false, Variant::INT, PROPERTY_HINT_ENUM, "Default,Scaling" },
	{ "rendering/batching/options/use_batching", Variant::BOOL, 1, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/batching/options/use_batching_in_editor", Variant::BOOL, 1, nullptr, true, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/batching/options/single_rect_fallback", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/batching/parameters/max_join_item_commands", Variant::INT, 16, nullptr, false, Variant::INT, PROPERTY_HINT_RANGE, "0,65535" },
	{ "rendering/batching/parameters/colored_vertex_format_threshold", Variant::REAL, 0.25, nullptr, false, Variant::REAL, PROPERTY_HINT_RANGE, "0.0,1.0,0.01" },
	{ "rendering/batching/lights/scissor_area_threshold", Variant::REAL, 1.0, nullptr, false, Variant::REAL, PROPERTY_HINT_RANGE, "0.0,1.0" },
	{ "rendering/batching/lights/max_join_items", Variant::INT, 32, nullptr, false, Variant::INT, PROPERTY_HINT_RANGE, "0,512" },
	{ "rendering/batching/parameters/batch_buffer_size", Variant::INT, 16384, nullptr, false, Variant::INT, PROPERTY_HINT_RANGE, "1024,65535,1024" },
	{ "rendering/batching/parameters/item_reordering_lookahead", Variant::INT, 4, nullptr, false, Variant::INT, PROPERTY_HINT_RANGE, "0,256" },
	{ "rendering/batching/debug/flash_batching", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/batching/debug/diagnose_frame", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/gles2/compatibility/disable_half_float", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/gles2/compatibility/enable_high_float.Android", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/batching/precision/uv_contract", Variant::BOOL, 0, nullptr, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ "rendering/batching/precision/uv_contract_amount", Variant::INT, 100, nullptr, false, Variant::INT, PROPERTY_HINT_RANGE, "0,10000" },
};

// The batching hints go on after the last row, in this order of rows (1-based).
const int late_hint_rows[] = { 39, 40, 43, 41, 42, 44, 50 };

// A Variant takes its type from the expression it is built from, so the double is converted first.
// Without the cases a size of 4096 would become the real 4096.0 and a switch the real 1.0.
Variant setting_default(const RenderingSetting &p_row) {
	switch (p_row.type) {
		case Variant::BOOL:
			return p_row.value != 0.0;
		case Variant::INT:
			return int(p_row.value);
		case Variant::STRING:
			return String(p_row.text);
		default:
			return p_row.value;
	}
}

// The key serves twice, as the setting to annotate and as the name inside the property info. The
// constructor calls this after the row's setting has been defined.
void attach_hint(ProjectSettings *p_settings, const RenderingSetting &p_row) {
	p_settings->set_custom_property_info(p_row.key, PropertyInfo(p_row.hint_type, p_row.key, p_row.hint, p_row.hint_string));
}

} // namespace

// Computed from the table, so a new row is counted without further change. The table is local to
// this source, which makes this function the way for other sources to learn its length.
int redoru_rezize_setting_count() {
	return int(sizeof(rendering_settings) / sizeof(rendering_settings[0]));
}

RedoruRezize::RedoruRezize() {
	// Set before the settings are looked up, so the object is reachable even when there is no
	// settings store and the constructor returns early. A later instance takes the pointer over.
	singleton = this;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return;
	}
	const int count = redoru_rezize_setting_count();
	for (int i = 0; i < count; i++) {
		const RenderingSetting &row = rendering_settings[i];
		_GLOBAL_DEF(row.key, setting_default(row), row.restart);
		const int number = i + 1;
		// Numbers are 1-based to match late_hint_rows. Row 33, render_tree_balance, gets its hint
		// at once; row 39, max_join_item_commands, and the hinted rows after it wait for the
		// second loop. Inserting a row before these shifts them, so both this 39 and the numbers
		// in late_hint_rows must move with it, and a new hinted row from 39 on has to be listed
		// there.
		if (row.hint_type != Variant::NIL && number < 39) {
			attach_hint(settings, row);
		}
	}
	// Runs once all settings exist. The entry 43 reads index 42, batch_buffer_size, whose hint
	// thus goes on before those of rows 41 and 42.
	for (int row : late_hint_rows) {
		attach_hint(settings, rendering_settings[row - 1]);
	}
}

RedoruRezize::~RedoruRezize() {
	// If a newer instance has taken the pointer over, destroying the older one must leave it
	// alone.
	if (singleton == this) {
		singleton = nullptr;
	}
}

// The base is set before the scenario, so the instance already has it when it is placed there. The
// caller receives the handle and has to keep it to free the instance later.
RID RedoruRezize::instance_create2(RID p_base, RID p_scenario) {
	RID instance = instance_create();
	instance_set_base(instance, p_base);
	instance_set_scenario(instance, p_scenario);
	return instance;
}

void RedoruRezize::immediate_vertex_2d(RID p_immediate, const Vector2 &p_vertex) {
	immediate_vertex(p_immediate, Vector3(p_vertex.x, p_vertex.y, 0));
}

RID RedoruRezize::texture_create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	// Has to come before the allocation, which reads size and format through the image. A null
	// image is reported and gives an empty RID.
	ERR_FAIL_COND_V(!p_image.is_valid(), RID());
	RID texture = texture_create();
	texture_allocate(texture, p_image->get_width(), p_image->get_height(), 0, p_image->get_format(), TEXTURE_TYPE_2D, p_flags);
	ERR_FAIL_COND_V(!texture.is_valid(), texture);
	texture_set_data(texture, p_image, 0);
	return texture;
}

// Adds one textured rectangle per glyph in array order, all from the same texture and with the
// same tint. p_glyphs must hold at least p_count entries; a count of zero or less adds nothing.
void RedoruRezize::canvas_item_add_glyph_run(RID p_item, RID p_texture, const GlyphRect *p_glyphs, int p_count, const Color &p_modulate) {
	for (int i = 0; i < p_count; i++) {
		canvas_item_add_texture_rect_region(p_item, p_glyphs[i].rect, p_texture, p_glyphs[i].source, p_modulate, false, RID(), false);
	}
}

// Later calls return the same handle, so a caller that freed it would take the texture away from
// the other users.
RID RedoruRezize::get_white_texture() {
	if (white_texture.is_valid()) {
		return white_texture;
	}
	PoolVector<uint8_t> data;
	data.resize(4 * 4 * 3);
	{
		// The write access ends with this block, before the array is handed to the image. The 48
		// bytes are 16 pixels of three channels, without padding.
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < 4 * 4 * 3; i++) {
			w[i] = 255;
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(4, 4, false, Image::FORMAT_RGB8, data);
	white_texture = texture_create();
	texture_allocate(white_texture, 4, 4, 0, Image::FORMAT_RGB8, TEXTURE_TYPE_2D, TEXTURE_FLAGS_DEFAULT);
	texture_set_data(white_texture, image, 0);
	return white_texture;
}

// Draws a colour gradient crossed by lines two pixels wide every 32 pixels. The position can be
// read back from the colour, because x and y are each stored in a channel; the lines stand out by
// using the channels in a different order.
RID RedoruRezize::get_test_texture() {
	if (test_texture.is_valid()) {
		return test_texture;
	}
	const int size = 256;
	PoolVector<uint8_t> data;
	data.resize(size * size * 3);
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int y = 0; y < size; y++) {
			for (int x = 0; x < size; x++) {
				// Falls from 255 at the first pixel to 0 at (255, 255), where x + y is 510. The
				// size of 256 is what keeps this, x and y within a byte; a larger one would wrap
				// around.
				const uint8_t g = uint8_t(255 - (x + y) / 2);
				uint8_t *pixel = &w[y * size * 3 + x * 3];
				const bool grid = (x % 32) < 2 || (y % 32) < 2;
				// Pixel (40, 100) is off the lines and becomes (185, 40, 100). Pixel (33, 100) is
				// on one, since 33 % 32 is 1, and becomes (100, 189, 33).
				pixel[0] = grid ? uint8_t(y) : g;
				pixel[1] = grid ? g : uint8_t(x);
				pixel[2] = grid ? uint8_t(x) : uint8_t(y);
			}
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(size, size, false, Image::FORMAT_RGB8, data);
	test_texture = texture_create_from_image(image, TEXTURE_FLAGS_DEFAULT);
	return test_texture;
}

RID RedoruRezize::_make_test_cube() {
	// Per face: the four corners, the normal axis and its sign come from the
	// face number (axis = face % 3, sign + for the first three).
	static const float corners[6][4][3] = {
		{ { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } },
		{ { 1, 1, 1 }, { -1, 1, 1 }, { -1, 1, -1 }, { 1, 1, -1 } },
		{ { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 }, { -1, 1, 1 } },
		{ { -1, 1, -1 }, { -1, 1, 1 }, { -1, -1, 1 }, { -1, -1, -1 } },
		{ { -1, -1, 1 }, { 1, -1, 1 }, { 1, -1, -1 }, { -1, -1, -1 } },
		{ { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 }, { -1, -1, -1 } },
	};
	// Splits a face into the triangles 0, 1, 2 and 2, 3, 0. The uvs below follow these six steps
	// and not the four corners, so entries 2 and 3 are equal, as are 0 and 5.
	static const int order[6] = { 0, 1, 2, 2, 3, 0 };
	static const float uvs[6][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
	PoolVector<Vector3> vertices, normals, uv;
	PoolVector<real_t> tangents;
	PoolVector<int> indices;
	for (int face = 0; face < 6; face++) {
		Vector3 normal;
		// The other two components stay zero. Face 4 has axis 1 and a negative sign, giving (0,
		// -1, 0), which matches its corners, all at y = -1.
		normal[face % 3] = face < 3 ? 1 : -1;
		for (int k = 0; k < 6; k++) {
			const float *c = corners[face][order[k]];
			vertices.push_back(Vector3(c[0], c[1], c[2]));
			normals.push_back(normal);
			uv.push_back(Vector3(uvs[k][0], uvs[k][1], 0));
			// Rotating the components of an axis-aligned normal gives a perpendicular unit vector:
			// (1, 0, 0) becomes (0, 0, 1). The fourth value is the sign of the binormal, so the
			// array holds four reals per vertex.
			tangents.push_back(normal.y);
			tangents.push_back(normal.z);
			tangents.push_back(normal.x);
			tangents.push_back(1);
			// Each vertex is indexed by its own position, 0 to 35. Corners are not shared between
			// faces because their normals differ.
			indices.push_back(indices.size());
		}
	}
	RID mesh = mesh_create();
	Array arrays;
	arrays.resize(ARRAY_MAX);
	arrays[ARRAY_VERTEX] = vertices;
	arrays[ARRAY_NORMAL] = normals;
	arrays[ARRAY_TANGENT] = tangents;
	arrays[ARRAY_TEX_UV] = uv;
	arrays[ARRAY_INDEX] = indices;
	mesh_add_surface_from_arrays(mesh, PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

// Cuts the sphere into p_lats bands from pole to pole and p_lons segments around, with two
// triangles per cell, so 8 by 16 gives 768 vertices. The sine of the latitude goes into y, which
// puts the poles on the Y axis in spite of the z in the names. In the first and last band two
// corners of a cell meet at the pole, so one of its triangles has no area.
RID RedoruRezize::make_sphere_mesh(int p_lats, int p_lons, float p_radius) {
	PoolVector<Vector3> vertices, normals;
	for (int i = 1; i <= p_lats; i++) {
		const double lat0 = Math_PI * (-0.5 + double(i - 1) / p_lats);
		const double lat1 = Math_PI * (-0.5 + double(i) / p_lats);
		const double z0 = Math::sin(lat0), zr0 = Math::cos(lat0);
		const double z1 = Math::sin(lat1), zr1 = Math::cos(lat1);
		for (int j = p_lons; j >= 1; j--) {
			const double lng0 = 2 * Math_PI * double(j - 1) / p_lons;
			const double lng1 = 2 * Math_PI * double(j) / p_lons;
			const Vector3 v[4] = {
				Vector3(Math::cos(lng1) * zr0, z0, Math::sin(lng1) * zr0),
				Vector3(Math::cos(lng1) * zr1, z1, Math::sin(lng1) * zr1),
				Vector3(Math::cos(lng0) * zr1, z1, Math::sin(lng0) * zr1),
				Vector3(Math::cos(lng0) * zr0, z0, Math::sin(lng0) * zr0),
			};
			static const int order[6] = { 0, 1, 2, 2, 3, 0 };
			for (int k : order) {
				// The points lie on the unit sphere, so each doubles as its own normal; the radius
				// scales the position alone.
				normals.push_back(v[k]);
				vertices.push_back(v[k] * p_radius);
			}
		}
	}
	RID mesh = mesh_create();
	Array arrays;
	arrays.resize(ARRAY_MAX);
	arrays[ARRAY_VERTEX] = vertices;
	arrays[ARRAY_NORMAL] = normals;
	mesh_add_surface_from_arrays(mesh, PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

// Cuts each face into a fan around its first corner, so faces must be convex. Corners are copied
// for each triangle to carry the normal of their face, which gives flat shading.
void RedoruRezize::mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data) {
	PoolVector<Vector3> vertices, normals;
	const int vertex_count = p_mesh_data.vertices.size();
	for (int i = 0; i < p_mesh_data.faces.size(); i++) {
		const Geometry::MeshData::Face &face = p_mesh_data.faces[i];
		for (int k = 2; k < face.indices.size(); k++) {
			// Indices 4, 5, 6, 7 give the triangles 4, 5, 6 and 4, 6, 7. A face with fewer than
			// three indices never gets here.
			const int corner[3] = { face.indices[0], face.indices[k - 1], face.indices[k] };
			bool inside = true;
			for (int c : corner) {
				inside = inside && c >= 0 && c < vertex_count;
			}
			// An index outside the vertex list (the data may come from a
			// script) would read past its end: it drops its triangle, not
			// the surface.
			ERR_CONTINUE(!inside);
			for (int c : corner) {
				vertices.push_back(p_mesh_data.vertices[c]);
				normals.push_back(face.plane.normal);
			}
		}
	}
	Array arrays;
	arrays.resize(ARRAY_MAX);
	arrays[ARRAY_VERTEX] = vertices;
	arrays[ARRAY_NORMAL] = normals;
	mesh_add_surface_from_arrays(p_mesh, PRIMITIVE_TRIANGLES, arrays);
}

// Builds the convex solid that lies behind all the planes, whose normals must be of unit length
// and point outwards. Each plane starts as a large square that the other planes cut down to its
// face. Six planes at distance 1 along the axes give a cube with 6 faces, 8 shared vertices and 12
// edges.
void RedoruRezize::mesh_add_surface_from_planes(RID p_mesh, const PoolVector<Plane> &p_planes) {
	Geometry::MeshData mesh;
	const int plane_count = p_planes.size();
	PoolVector<Plane>::Read planes = p_planes.read();
	for (int i = 0; i < plane_count; i++) {
		const Plane &p = planes[i];
		// The cross product with a nearly parallel vector is close to zero and gives no usable
		// direction, so a plane facing up or down takes Z as its reference instead of Y.
		const Vector3 ref = Math::abs(p.normal.y) > 0.95 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
		Vector3 right = p.normal.cross(ref).normalized();
		Vector3 up = p.normal.cross(right).normalized();
		// The square reaches 1024 units each way from the plane's point nearest the origin; a face
		// extending beyond that is cut off at its border.
		right *= 1024;
		up *= 1024;
		const Vector3 center = p.normal * p.d;
		Vector<Vector3> polygon;
		polygon.push_back(center + right - up);
		polygon.push_back(center - right - up);
		polygon.push_back(center - right + up);
		polygon.push_back(center + right + up);

		for (int j = 0; j < plane_count && polygon.size() >= 3; j++) {
			if (j == i) {
				continue;
			}
			const Plane &clip = planes[j];
			// Planes facing within about 18 degrees of this one do not cut it, and this includes
			// an exact duplicate. Opposite planes have a dot product of -1 and still take part.
			if (p.normal.dot(clip.normal) > 0.95) {
				continue;
			}
			Vector<Vector3> clipped;
			const int n = polygon.size();
			for (int k = 0; k < n; k++) {
				const Vector3 &v = polygon[k];
				const Vector3 &next = polygon[(k + 1) % n];
				const real_t dist = v.dot(clip.normal) - clip.d;
				const real_t next_dist = next.dot(clip.normal) - clip.d;
				// A corner exactly on the clipping plane counts as inside and is kept. The
				// crossing test below needs strictly opposite signs, so such a corner is not added
				// a second time.
				if (dist <= 0) {
					clipped.push_back(v);
				}
				if (dist * next_dist < 0) {
					const Vector3 edge = next - v;
					const real_t den = clip.normal.dot(edge);
					if (Math::abs(den) < CMP_EPSILON) {
						continue;
					}
					// den equals next_dist - dist, so the factor is the share of the edge up to
					// the plane. Clipping an edge from x = -1024 to 1024 at x = 1 gives dist -1025
					// and den 2048, and the new corner lands at -1024 + 1025 = 1.
					clipped.push_back(v + edge * (-dist / den));
				}
			}
			polygon = clipped;
		}
		// The other planes have cut this one away completely, so it has no face in the solid.
		if (polygon.size() < 3) {
			continue;
		}

		Geometry::MeshData::Face face;
		face.plane = p;
		for (int k = 0; k < polygon.size(); k++) {
			int idx = -1;
			for (int m = 0; m < mesh.vertices.size(); m++) {
				// Neighbouring faces compute the same corner separately and differ by rounding, so
				// an exact comparison would miss the match. Corners closer than 0.001 share the
				// first index found.
				if (mesh.vertices[m].distance_to(polygon[k]) < 0.001) {
					idx = m;
					break;
				}
			}
			if (idx == -1) {
				idx = mesh.vertices.size();
				mesh.vertices.push_back(polygon[k]);
			}
			face.indices.push_back(idx);
		}
		mesh.faces.push_back(face);
		for (int k = 0; k < face.indices.size(); k++) {
			const int a = face.indices[k];
			const int b = face.indices[(k + 1) % face.indices.size()];
			bool found = false;
			for (int m = 0; m < mesh.edges.size() && !found; m++) {
				const Geometry::MeshData::Edge &e = mesh.edges[m];
				// Two faces sharing an edge may run along it in opposite directions, so both
				// orders count as the same edge.
				found = (e.a == a && e.b == b) || (e.a == b && e.b == a);
			}
			if (!found) {
				Geometry::MeshData::Edge edge;
				edge.a = a;
				edge.b = b;
				mesh.edges.push_back(edge);
			}
		}
	}
	mesh_add_surface_from_mesh_data(p_mesh, mesh);
}
