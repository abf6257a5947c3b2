#ifndef QV_TEST_CANVAS_MESH_SCENES_H
#define QV_TEST_CANVAS_MESH_SCENES_H

// Canvas scenes of mesh and multimesh commands that both GL drivers draw,
// with the pixels they must show, so both are held to the same picture
// (each within kTolerance of a channel; so within twice that of each other).
// Built through the storage interface; the caller makes the one texture
// (2x1, unfiltered: a white texel, then a blue one).

#include "core/templates/pool_vector.h"
#include "servers/visual/rasterizer.h"

#include <cstring>
#include <vector>

namespace canvas_mesh_scenes {

typedef RasterizerCanvas::Item Item;
typedef RedoruRezize RR;

const int kTolerance = 2;

struct Probe {
	int x, y;
	int r, g, b;
};

struct Scene {
	int width = 16, height = 16;
	std::vector<Item *> items;
	std::vector<RID> multimeshes, meshes, materials, shaders; // freed in this order
	std::vector<Probe> probes;
};

inline void free_scene(RasterizerStorage *p_storage, Scene &p_scene) {
	for (Item *item : p_scene.items) {
		memdelete(item);
	}
	for (const RID &rid : p_scene.multimeshes) {
		p_storage->free(rid);
	}
	for (const RID &rid : p_scene.meshes) {
		p_storage->free(rid);
	}
	for (const RID &rid : p_scene.materials) {
		p_storage->free(rid);
	}
	for (const RID &rid : p_scene.shaders) {
		p_storage->free(rid);
	}
	p_scene = Scene();
}

template <class T>
PoolVector<uint8_t> scene_bytes(const std::vector<T> &p_values) {
	PoolVector<uint8_t> out;
	out.resize(int(p_values.size() * sizeof(T)));
	if (!p_values.empty()) {
		PoolVector<uint8_t>::Write w = out.write();
		memcpy(w.ptr(), p_values.data(), p_values.size() * sizeof(T));
	}
	return out;
}

// A mesh of one 2D surface from interleaved floats in the format's order
// (position, then colour, then uv), indexed when indices are given.
inline RID scene_mesh(Scene &p_scene, RasterizerStorage *p_storage, uint32_t p_format, const std::vector<float> &p_vertices, int p_count, const std::vector<uint16_t> &p_indices, RR::PrimitiveType p_primitive = RR::PRIMITIVE_TRIANGLES) {
	const RID mesh = p_storage->mesh_create();
	const uint32_t format = RR::ARRAY_FORMAT_VERTEX | RR::ARRAY_FLAG_USE_2D_VERTICES | p_format | (p_indices.empty() ? 0 : RR::ARRAY_FORMAT_INDEX);
	p_storage->mesh_add_surface(mesh, format, p_primitive, scene_bytes(p_vertices), p_count, scene_bytes(p_indices), int(p_indices.size()), AABB(Vector3(), Vector3(16, 16, 0)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	p_scene.meshes.push_back(mesh);
	return mesh;
}

// The square (0, 0)-(3, 3) as two indexed triangles.
inline RID scene_square(Scene &p_scene, RasterizerStorage *p_storage, RR::PrimitiveType p_primitive = RR::PRIMITIVE_TRIANGLES) {
	return scene_mesh(p_scene, p_storage, 0, { 0, 0, 3, 0, 3, 3, 0, 3 }, 4, { 0, 1, 2, 0, 2, 3 }, p_primitive);
}

inline Item *scene_item(Scene &p_scene, const Vector2 &p_offset, const Color &p_modulate = Color(1, 1, 1, 1)) {
	Item *item = memnew(Item);
	item->final_transform = Transform2D(0, p_offset);
	item->final_modulate = p_modulate;
	p_scene.items.push_back(item);
	return item;
}

// Squares whose surfaces name a primitive past the seven kinds (stored as
// given), drawn by a mesh command at (2, 2) and as two multimesh instances
// at (8, 2) and (8, 8): none has a GL mode, so nothing is drawn (and no
// mode is read from beyond the table of modes). A rect after them still
// draws.
inline Scene unknown_primitive_scene(RasterizerStorage *p_storage, RR::PrimitiveType p_primitive) {
	Scene scene;
	const RID square = scene_square(scene, p_storage, p_primitive);
	const RID mm = p_storage->multimesh_create();
	scene.multimeshes.push_back(mm);
	p_storage->multimesh_set_mesh(mm, square);
	p_storage->multimesh_allocate(mm, 2, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
	p_storage->multimesh_instance_set_transform_2d(mm, 0, Transform2D(0, Vector2(8, 2)));
	p_storage->multimesh_instance_set_transform_2d(mm, 1, Transform2D(0, Vector2(8, 8)));
	Item *item = scene_item(scene, Vector2());
	Item::CommandMesh *mesh = item->alloc_command<Item::CommandMesh>();
	mesh->mesh = square;
	mesh->transform = Transform2D(0, Vector2(2, 2));
	mesh->modulate = Color(1, 1, 1, 1); // drawn, the square would show white
	item->alloc_command<Item::CommandMultiMesh>()->multimesh = mm;
	Item::CommandRect *rect = item->alloc_command<Item::CommandRect>();
	rect->rect = Rect2(12, 12, 3, 3);
	rect->modulate = Color(0, 1, 0, 1);
	scene.probes = { { 3, 3, 0, 0, 0 }, { 9, 3, 0, 0, 0 }, { 9, 9, 0, 0, 0 }, { 13, 13, 0, 255, 0 } };
	return scene;
}

// Two mesh commands. The first: a yellow triangle sampling the white texel
// and a white one sampling the blue texel (vertex colours times texture).
// The second, in an item offset by (0, 8) at alpha 0.5: a square without
// colours, scaled 2x and moved by (1, 1) by the command, taking the
// command's green modulate as its colour.
inline Scene mesh_scene(RasterizerStorage *p_storage, RID p_white_blue) {
	Scene scene;
	const std::vector<float> triangles = {
		1, 1, 1, 1, 0, 1, 0.25f, 0.5f, //
		7, 1, 1, 1, 0, 1, 0.25f, 0.5f, //
		1, 7, 1, 1, 0, 1, 0.25f, 0.5f, //
		9, 1, 1, 1, 1, 1, 0.75f, 0.5f, //
		15, 1, 1, 1, 1, 1, 0.75f, 0.5f, //
		9, 7, 1, 1, 1, 1, 0.75f, 0.5f, //
	};
	const RID pair = scene_mesh(scene, p_storage, RR::ARRAY_FORMAT_COLOR | RR::ARRAY_FORMAT_TEX_UV, triangles, 6, { 0, 1, 2, 3, 4, 5 });
	Item::CommandMesh *first = scene_item(scene, Vector2())->alloc_command<Item::CommandMesh>();
	first->mesh = pair;
	first->texture = p_white_blue;
	first->modulate = Color(1, 1, 1, 1);
	Item::CommandMesh *second = scene_item(scene, Vector2(0, 8), Color(1, 1, 1, 0.5))->alloc_command<Item::CommandMesh>();
	second->mesh = scene_square(scene, p_storage);
	second->transform = Transform2D(2, 0, 0, 2, 1, 1);
	second->modulate = Color(0, 1, 0, 1);
	scene.probes = {
		{ 2, 2, 255, 255, 0 },
		{ 10, 2, 0, 0, 255 },
		{ 6, 6, 0, 0, 0 }, // past both hypotenuses
		{ 4, 12, 0, 128, 0 },
		{ 0, 12, 0, 0, 0 },
		{ 12, 12, 0, 0, 0 },
	};
	return scene;
}

// A multimesh of four squares with 2D transforms, 5 pixels apart, three of
// them visible, in one colour and custom-data format.
struct MultimeshFormatCase {
	RR::MultimeshColorFormat color;
	RR::MultimeshCustomDataFormat custom;
};

inline std::vector<MultimeshFormatCase> multimesh_format_cases() {
	return {
		{ RR::MULTIMESH_COLOR_8BIT, RR::MULTIMESH_CUSTOM_DATA_NONE },
		{ RR::MULTIMESH_COLOR_FLOAT, RR::MULTIMESH_CUSTOM_DATA_8BIT },
		{ RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_FLOAT },
	};
}

inline Scene multimesh_2d_scene(RasterizerStorage *p_storage, const MultimeshFormatCase &p_case) {
	Scene scene;
	scene.width = 24;
	scene.height = 8;
	const RID square = scene_square(scene, p_storage);
	const RID mm = p_storage->multimesh_create();
	scene.multimeshes.push_back(mm);
	p_storage->multimesh_set_mesh(mm, square);
	p_storage->multimesh_allocate(mm, 4, RR::MULTIMESH_TRANSFORM_2D, p_case.color, p_case.custom);
	const Color colors[4] = { Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 1) };
	for (int i = 0; i < 4; i++) {
		p_storage->multimesh_instance_set_transform_2d(mm, i, Transform2D(0, Vector2(1 + i * 5, 2)));
		p_storage->multimesh_instance_set_color(mm, i, colors[i]);
		p_storage->multimesh_instance_set_custom_data(mm, i, Color(0.5, 0.5, 0.5, 0.5));
	}
	p_storage->multimesh_set_visible_instances(mm, 3);
	scene_item(scene, Vector2(1, 0))->alloc_command<Item::CommandMultiMesh>()->multimesh = mm;
	const bool colored = p_case.color != RR::MULTIMESH_COLOR_NONE;
	for (int i = 0; i < 3; i++) {
		const Color c = colored ? colors[i] : Color(1, 1, 1, 1);
		scene.probes.push_back({ 3 + i * 5, 3, int(c.r * 255), int(c.g * 255), int(c.b * 255) });
		scene.probes.push_back({ 5 + i * 5, 3, 0, 0, 0 }); // the gap after it
	}
	scene.probes.push_back({ 18, 3, 0, 0, 0 }); // the fourth is not visible
	return scene;
}

// 3D instance transforms: one scaled 2x, one turned a quarter round z
// (x goes to y), each with its colour.
inline Scene multimesh_3d_scene(RasterizerStorage *p_storage) {
	Scene scene;
	const RID square = scene_square(scene, p_storage);
	const RID mm = p_storage->multimesh_create();
	scene.multimeshes.push_back(mm);
	p_storage->multimesh_set_mesh(mm, square);
	p_storage->multimesh_allocate(mm, 2, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_FLOAT, RR::MULTIMESH_CUSTOM_DATA_NONE);
	p_storage->multimesh_instance_set_transform(mm, 0, Transform(Basis(Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 1)), Vector3(1, 1, 0)));
	p_storage->multimesh_instance_set_color(mm, 0, Color(1, 0, 0, 1));
	p_storage->multimesh_instance_set_transform(mm, 1, Transform(Basis(Vector3(0, 0, 1), Math_PI / 2), Vector3(14, 9, 0)));
	p_storage->multimesh_instance_set_color(mm, 1, Color(0, 1, 1, 1));
	scene_item(scene, Vector2())->alloc_command<Item::CommandMultiMesh>()->multimesh = mm;
	scene.probes = {
		{ 5, 5, 255, 0, 0 }, // inside (1, 1)-(7, 7)
		{ 8, 5, 0, 0, 0 },
		{ 12, 10, 0, 255, 255 }, // the turned square spans (11, 9)-(14, 12)
		{ 15, 7, 0, 0, 0 }, // where it would be if turned the other way
		{ 12, 7, 0, 0, 0 },
	};
	return scene;
}

// A transform command, then a mesh command with its own offset, a
// multimesh and a rect: the command's transform (a quarter turn, x to y,
// and a move to (12, 2)) applies to all three, each one's own placement
// inside it. The item sits at (2, 2). The mesh square, moved by (6, 0)
// first, lands on (11, 10)-(14, 13); taken in the other order (the
// command's transform inside the mesh's) it would be at (17, 4)-(20, 7).
// The instance, moved by (0, 9), lands on (2, 4)-(5, 7), not (11, 13)-(14,
// 16); the rect (0, 0)-(2, 2) after them on (12, 4)-(14, 6), which the
// mesh's offset no longer moves.
inline Scene set_transform_scene(RasterizerStorage *p_storage) {
	Scene scene;
	scene.width = 24;
	scene.height = 24;
	const RID square = scene_square(scene, p_storage);
	const RID mm = p_storage->multimesh_create();
	scene.multimeshes.push_back(mm);
	p_storage->multimesh_set_mesh(mm, square);
	p_storage->multimesh_allocate(mm, 1, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_8BIT, RR::MULTIMESH_CUSTOM_DATA_NONE);
	p_storage->multimesh_instance_set_transform_2d(mm, 0, Transform2D(0, Vector2(0, 9)));
	p_storage->multimesh_instance_set_color(mm, 0, Color(1, 0, 0, 1));
	Item *item = scene_item(scene, Vector2(2, 2));
	item->alloc_command<Item::CommandTransform>()->xform = Transform2D(Math_PI / 2, Vector2(12, 2));
	Item::CommandMesh *mesh = item->alloc_command<Item::CommandMesh>();
	mesh->mesh = square;
	mesh->transform = Transform2D(0, Vector2(6, 0));
	mesh->modulate = Color(0, 1, 0, 1);
	item->alloc_command<Item::CommandMultiMesh>()->multimesh = mm;
	Item::CommandRect *rect = item->alloc_command<Item::CommandRect>();
	rect->rect = Rect2(0, 0, 2, 2);
	rect->modulate = Color(0, 0, 1, 1);
	scene.probes = {
		{ 12, 11, 0, 255, 0 }, // the mesh
		{ 18, 5, 0, 0, 0 }, // the mesh with the two transforms swapped
		{ 9, 3, 0, 0, 0 }, // the mesh without the command's transform
		{ 3, 5, 255, 0, 0 }, // the instance
		{ 12, 15, 0, 0, 0 }, // the instance with the two swapped
		{ 13, 5, 0, 0, 255 }, // the rect
	};
	return scene;
}

// A canvas_item material of p_code (the ShaderTypes singleton must exist).
inline RID scene_material(Scene &p_scene, RasterizerStorage *p_storage, const char *p_code) {
	const RID shader = p_storage->shader_create();
	p_storage->shader_set_code(shader, p_code);
	const RID material = p_storage->material_create();
	p_storage->material_set_shader(material, shader);
	p_scene.shaders.push_back(shader);
	p_scene.materials.push_back(material);
	return material;
}

// What the canvas program does with a material's vertex code. A multimesh
// instance turned a quarter round (its x along the canvas's y) at (8, 2),
// whose material moves VERTEX 4 along x: VERTEX is in the instance's own
// space, so the 3x3 square moves down to (5, 6)-(8, 9), not right. And a
// white point at (12.5, 12.5) given POINT_SIZE 3 covers 3x3 pixels.
inline Scene program_scene(RasterizerStorage *p_storage) {
	Scene scene;
	const RID square = scene_square(scene, p_storage);
	const RID mm = p_storage->multimesh_create();
	scene.multimeshes.push_back(mm);
	p_storage->multimesh_set_mesh(mm, square);
	p_storage->multimesh_allocate(mm, 1, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
	p_storage->multimesh_instance_set_transform_2d(mm, 0, Transform2D(Math_PI / 2, Vector2(8, 2)));
	Item *moved = scene_item(scene, Vector2());
	moved->alloc_command<Item::CommandMultiMesh>()->multimesh = mm;
	moved->material = scene_material(scene, p_storage, "shader_type canvas_item; void vertex() { VERTEX.x += 4.0; }");
	Item *point = scene_item(scene, Vector2());
	Item::CommandPrimitive *primitive = point->alloc_command<Item::CommandPrimitive>();
	primitive->points.push_back(Point2(12.5f, 12.5f));
	primitive->colors.push_back(Color(1, 1, 1, 1));
	point->material = scene_material(scene, p_storage, "shader_type canvas_item; void vertex() { POINT_SIZE = 3.0; }");
	scene.probes = {
		{ 6, 7, 255, 255, 255 }, // the square, moved along the instance's x
		{ 10, 3, 0, 0, 0 }, // where a move along the canvas's x would put it
		{ 6, 3, 0, 0, 0 }, // where it stood before the move
		{ 11, 11, 255, 255, 255 }, // corners of the 3x3 point
		{ 13, 13, 255, 255, 255 },
		{ 10, 12, 0, 0, 0 },
		{ 14, 12, 0, 0, 0 },
	};
	return scene;
}

} // namespace canvas_mesh_scenes

#endif // QV_TEST_CANVAS_MESH_SCENES_H
