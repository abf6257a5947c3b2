// ArrayMesh: surfaces through the real GLES3 storage and back (plain and
// compressed formats, 16- and 32-bit indices), the surface records kept in
// step with the server's surfaces when it refuses one, the blend shapes,
// boxes and guards, and the stored form through both resource formats, its
// bad surfaces refused by the storage (one without vertices taken).

#include "scene/resources/material.h"
#include "scene/resources/mesh_data_tool.h"
#include "scene/resources/navigation_mesh.h"
#include "scene/resources/shape.h"
#include "scene/resources/surface_tool.h"
#include "tests/scene/resources/mesh_fixture.h"
#include "tests/scene/resources/text_fixture.h"
#include "tests/support/allocation_cap.h"

#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Every attribute of n vertices, indexed as a triangle list; bones above
// 255 when p_wide_bones (the server then keeps them in 16 bits).
Array full_arrays(int n, bool p_wide_bones = false) {
	PoolVector<Vector3> v, nrm;
	PoolVector<real_t> tan, w;
	PoolVector<Color> col;
	PoolVector<Vector2> uv, uv2;
	PoolVector<int> bones, idx;
	v.resize(n);
	nrm.resize(n);
	tan.resize(n * 4);
	col.resize(n);
	uv.resize(n);
	uv2.resize(n);
	bones.resize(n * 4);
	w.resize(n * 4);
	idx.resize(n / 3 * 3);
	{
		PoolVector<Vector3>::Write vw = v.write(), nw = nrm.write();
		PoolVector<real_t>::Write tw = tan.write(), ww = w.write();
		PoolVector<Color>::Write cw = col.write();
		PoolVector<Vector2>::Write uw = uv.write(), u2w = uv2.write();
		PoolVector<int>::Write bw = bones.write(), iw = idx.write();
		for (int i = 0; i < n; i++) {
			vw[i] = Vector3((i % 97) * 0.125f, (i % 13) * -0.5f, (i % 7) * 0.25f);
			nw[i] = Vector3(std::sin(i * 0.1f), std::cos(i * 0.1f), 0.5f).normalized();
			tw[i * 4 + 0] = std::cos(i * 0.1f);
			tw[i * 4 + 1] = -std::sin(i * 0.1f);
			tw[i * 4 + 2] = 0.0f;
			tw[i * 4 + 3] = i % 2 ? 1.0f : -1.0f;
			cw[i] = Color((i % 5) / 4.0f, 0.5f, 1.0f - (i % 3) / 2.0f, 0.75f);
			uw[i] = Vector2((i % 11) / 16.0f, (i % 17) / 32.0f);
			u2w[i] = Vector2(0.25f, (i % 4) / 8.0f);
			for (int k = 0; k < 4; k++) {
				bw[i * 4 + k] = p_wide_bones ? 300 + k : k;
				ww[i * 4 + k] = k == 0 ? 0.625f : 0.125f;
			}
		}
		for (int i = 0; i + 2 < n; i += 3) {
			iw[i] = i;
			iw[i + 1] = i + 2;
			iw[i + 2] = i + 1;
		}
	}
	return mesh_arrays({ { Mesh::ARRAY_VERTEX, v }, { Mesh::ARRAY_NORMAL, nrm }, { Mesh::ARRAY_TANGENT, tan }, { Mesh::ARRAY_COLOR, col }, { Mesh::ARRAY_TEX_UV, uv }, { Mesh::ARRAY_TEX_UV2, uv2 }, { Mesh::ARRAY_BONES, bones }, { Mesh::ARRAY_WEIGHTS, w }, { Mesh::ARRAY_INDEX, idx } });
}

// The largest difference between two arrays of one slot, component by component.
float slot_difference(const Variant &a, const Variant &b) {
	float worst = 0;
	auto note = [&worst](float x, float y) { worst = MAX(worst, Math::abs(x - y)); };
	switch (a.get_type()) {
		case Variant::POOL_VECTOR3_ARRAY: {
			const PoolVector<Vector3> x = a, y = b;
			if (x.size() != y.size()) {
				return 1e9;
			}
			for (int i = 0; i < x.size(); i++) {
				for (int k = 0; k < 3; k++) {
					note(x[i][k], y[i][k]);
				}
			}
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			const PoolVector<Vector2> x = a, y = b;
			if (x.size() != y.size()) {
				return 1e9;
			}
			for (int i = 0; i < x.size(); i++) {
				note(x[i].x, y[i].x);
				note(x[i].y, y[i].y);
			}
		} break;
		case Variant::POOL_REAL_ARRAY: {
			const PoolVector<real_t> x = a, y = b;
			if (x.size() != y.size()) {
				return 1e9;
			}
			for (int i = 0; i < x.size(); i++) {
				note(x[i], y[i]);
			}
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			const PoolVector<Color> x = a, y = b;
			if (x.size() != y.size()) {
				return 1e9;
			}
			for (int i = 0; i < x.size(); i++) {
				note(x[i].r, y[i].r);
				note(x[i].g, y[i].g);
				note(x[i].b, y[i].b);
				note(x[i].a, y[i].a);
			}
		} break;
		case Variant::POOL_INT_ARRAY: {
			const PoolVector<int> x = a, y = b;
			if (x.size() != y.size()) {
				return 1e9;
			}
			for (int i = 0; i < x.size(); i++) {
				note(x[i], y[i]);
			}
		} break;
		default:
			return a.get_type() == b.get_type() ? 0 : 1e9;
	}
	return worst;
}

// Sets a property as a loader does; whether the object took it.
bool set_stored(Object *p_object, const String &p_name, const Variant &p_value) {
	bool valid = false;
	p_object->set(p_name, p_value, &valid);
	return valid;
}

using ArrayMeshGLTest = MeshGLFixture;
using ArrayMeshTest = TextSceneFixture;

} // namespace

TEST_F(ArrayMeshGLTest, SurfacesComeBackFromTheStorageAtTheirStoredPrecision) {
	const uint32_t all_slots = (1u << Mesh::ARRAY_MAX) - 1;
	const uint32_t half_vertices = Mesh::ARRAY_COMPRESS_DEFAULT | Mesh::ARRAY_COMPRESS_VERTEX;
	struct Case {
		const char *name;
		uint32_t flags;
		int vertices;
		bool wide_bones;
		float tolerance[Mesh::ARRAY_MAX]; // per slot
	};
	const float exact[Mesh::ARRAY_MAX] = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };
	// 8-bit normals and tangents, 8-bit colours, half-float UVs, 16-bit weights.
	const float compressed[Mesh::ARRAY_MAX] = { 0, 0.016f, 0.016f, 0.004f, 0.0005f, 0.0005f, 0, 0.00002f, 0 };
	const float all_half[Mesh::ARRAY_MAX] = { 0.01f, 0.016f, 0.016f, 0.004f, 0.0005f, 0.0005f, 0, 0.00002f, 0 };
	Case cases[] = {
		{ "plain, 16-bit indices", 0, 30, false, {} },
		{ "compressed, 16-bit indices", Mesh::ARRAY_COMPRESS_DEFAULT, 30, true, {} },
		{ "plain, 32-bit indices", 0, 70002, false, {} },
		{ "half vertices, 32-bit indices", half_vertices, 70002, false, {} },
	};
	const float *tolerances[] = { exact, compressed, exact, all_half };
	for (int c = 0; c < 4; c++) {
		memcpy(cases[c].tolerance, tolerances[c], sizeof(exact));
	}
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<ArrayMesh> mesh;
		mesh.instance();
		const Array in = full_arrays(c.vertices, c.wide_bones);
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, in, Array(), c.flags);
		ASSERT_EQ(mesh->get_surface_count(), 1);
		ASSERT_EQ(server->mesh_get_surface_count(mesh->get_rid()), 1);
		const uint32_t bone_flag = c.wide_bones ? uint32_t(Mesh::ARRAY_FLAG_USE_16_BIT_BONES) : 0;
		EXPECT_EQ(mesh->surface_get_format(0), all_slots | c.flags | bone_flag);
		EXPECT_EQ(mesh->surface_get_array_len(0), c.vertices);
		EXPECT_EQ(mesh->surface_get_array_index_len(0), c.vertices / 3 * 3);

		const Array out = mesh->surface_get_arrays(0);
		ASSERT_EQ(out.size(), int(Mesh::ARRAY_MAX));
		for (int slot = 0; slot < Mesh::ARRAY_MAX; slot++) {
			EXPECT_LE(slot_difference(in[slot], out[slot]), c.tolerance[slot]) << "slot " << slot;
		}
		// The index width follows the vertex count.
		const Dictionary stored = mesh->get("surfaces/0");
		const int index_bytes = PoolVector<uint8_t>(stored["array_index_data"]).size();
		EXPECT_EQ(index_bytes, (c.vertices / 3 * 3) * (c.vertices > 65535 ? 4 : 2));

		// The stored form rebuilds the same bytes in a fresh mesh.
		Ref<ArrayMesh> copy;
		copy.instance();
		ASSERT_TRUE(set_stored(copy.ptr(), "surfaces/0", stored));
		const Dictionary again = copy->get("surfaces/0");
		EXPECT_EQ(PoolVector<uint8_t>(again["array_data"]).size(), PoolVector<uint8_t>(stored["array_data"]).size());
		EXPECT_LE(slot_difference(copy->surface_get_arrays(0)[Mesh::ARRAY_NORMAL], out[Mesh::ARRAY_NORMAL]), 0.0f);
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(ArrayMeshGLTest, RecordsFollowTheSurfacesTheServerTook) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_blend_shape("open");
	// One blend shape declared, none brought: the storage refuses the surface.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, full_arrays(6));
	EXPECT_EQ(mesh->get_surface_count(), 0);
	EXPECT_EQ(server->mesh_get_surface_count(mesh->get_rid()), 0);
	EXPECT_TRUE(errors.has("Condition \"p_blend_shapes.size() != mesh->blend_shape_count\" is true.")) << errors.last();

	Array shape = full_arrays(6);
	shape[Mesh::ARRAY_INDEX] = Variant();
	Array shapes;
	shapes.push_back(shape);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, full_arrays(6), shapes);
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(mesh->surface_get_blend_shape_arrays(0).size(), 1);
	EXPECT_EQ(mesh->surface_get_array_len(0), 6);
}

// A bad stored surface is the storage's to refuse, with its own report and
// no record left. One without vertices has nothing the storage can find
// wrong: it is taken, and its arrays read back as an empty list.
TEST_F(ArrayMeshGLTest, BadStoredSurfacesAreRefusedByTheStorage) {
	Ref<ArrayMesh> source;
	source.instance();
	source->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, full_arrays(6));
	const Dictionary good = source->get("surfaces/0");
	const int format = good["format"];

	auto with = [&good](const char *p_key, const Variant &p_value) {
		Dictionary d = good.duplicate();
		d[p_key] = p_value;
		return d;
	};
	PoolVector<uint8_t> short_data = good["array_data"];
	short_data.resize(short_data.size() - 1);
	PoolVector<uint8_t> bad_indices = good["array_index_data"];
	bad_indices.write()[0] = 9; // vertex 9 of 6
	Array one_shape;
	one_shape.push_back(good["array_data"]);
	Array short_shape;
	short_shape.push_back(short_data);
	Dictionary no_vertices;
	no_vertices["primitive"] = 4;
	no_vertices["format"] = int(Mesh::ARRAY_FORMAT_VERTEX);
	no_vertices["vertex_count"] = 0;
	no_vertices["array_data"] = PoolVector<uint8_t>();
	no_vertices["aabb"] = AABB();

	struct Case {
		const char *name;
		Dictionary entry;
		const char *error; // the report's condition or message; null: taken
		const char *function;
		int blend_shapes = 0; // names declared before the entry
	};
	const Case cases[] = {
		{ "no vertex bit", with("format", format & ~int(Mesh::ARRAY_FORMAT_VERTEX)), "Condition \"!(p_format & RedoruRezize::ARRAY_FORMAT_VERTEX)\" is true.", "mesh_add_surface" },
		{ "zero vertex count", with("vertex_count", 0), "Condition \"array.size() != array_size\" is true.", "mesh_add_surface" },
		{ "negative vertex count", with("vertex_count", -6), "Condition \"array.size() != array_size\" is true.", "mesh_add_surface" },
		{ "short vertex data", with("array_data", short_data), "Condition \"array.size() != array_size\" is true.", "mesh_add_surface" },
		{ "huge vertex count", with("vertex_count", 1 << 30), "Condition \"array_size_64 > (2147483647)\" is true.", "mesh_add_surface" },
		{ "more indices than data", with("index_count", 7), "Condition \"p_index_array.size() != index_array_size\" is true.", "mesh_add_surface" },
		{ "negative index count", with("index_count", -3), "Condition \"p_index_array.size() != index_array_size\" is true.", "mesh_add_surface" },
		{ "index data without the index bit", with("format", format & ~int(Mesh::ARRAY_FORMAT_INDEX)), "Condition \"p_index_array.size() != index_array_size\" is true.", "mesh_add_surface" },
		{ "a blend shape the mesh has no name for", with("blend_shape_data", one_shape), "Condition \"p_blend_shapes.size() != mesh->blend_shape_count\" is true.", "mesh_add_surface" },
		{ "a named blend shape missing", good, "Condition \"p_blend_shapes.size() != mesh->blend_shape_count\" is true.", "mesh_add_surface", 1 },
		{ "a blend shape of another size", with("blend_shape_data", short_shape), "Condition \"p_blend_shapes[i].size() != array_size\" is true.", "mesh_add_surface", 1 },
		{ "no vertices at all", no_vertices, nullptr, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<ArrayMesh> mesh;
		mesh.instance();
		for (int i = 0; i < c.blend_shapes; i++) {
			mesh->add_blend_shape("shape");
		}
		errors.clear();
		if (!c.error) {
			EXPECT_TRUE(set_stored(mesh.ptr(), "surfaces/0", c.entry));
			EXPECT_EQ(errors.count(), 0u) << errors.last();
			EXPECT_EQ(mesh->get_surface_count(), 1);
			EXPECT_EQ(server->mesh_get_surface_count(mesh->get_rid()), 1);
			EXPECT_EQ(mesh->surface_get_array_len(0), 0);
			EXPECT_TRUE(mesh->surface_get_arrays(0).empty());
			EXPECT_EQ(errors.count(), 1u) << errors.last(); // the server cannot read it back
			continue;
		}
		EXPECT_FALSE(set_stored(mesh.ptr(), "surfaces/0", c.entry));
		EXPECT_EQ(errors.count(), 1u) << errors.last();
		EXPECT_TRUE(reported(errors, c.error)) << errors.last();
		EXPECT_TRUE(!errors.errors.empty() && errors.errors[0].function == c.function) << errors.last();
		EXPECT_EQ(mesh->get_surface_count(), 0);
		EXPECT_EQ(server->mesh_get_surface_count(mesh->get_rid()), 0);
		EXPECT_EQ(mesh->get_aabb(), AABB());
	}

	// Index values go to the storage as given (no draw reads outside the
	// vertices with them), so a stored surface whose index names no vertex
	// is taken without a report, unlike one given as arrays.
	Ref<ArrayMesh> mesh;
	mesh.instance();
	errors.clear();
	EXPECT_TRUE(set_stored(mesh.ptr(), "surfaces/0", with("array_index_data", bad_indices)));
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(server->mesh_get_surface_count(mesh->get_rid()), 1);

	// So is a primitive past the seven kinds: the storage keeps it, and its
	// draws pass over a surface they have no GL mode for.
	for (const int primitive : { 9, -1 }) {
		SCOPED_TRACE(primitive);
		Ref<ArrayMesh> odd;
		odd.instance();
		errors.clear();
		EXPECT_TRUE(set_stored(odd.ptr(), "surfaces/0", with("primitive", primitive)));
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		ASSERT_EQ(server->mesh_get_surface_count(odd->get_rid()), 1);
		EXPECT_EQ(int(odd->surface_get_primitive_type(0)), primitive);
		EXPECT_EQ(odd->surface_get_array_len(0), 6);
	}
}

TEST_F(ArrayMeshTest, BlendShapesBoxesAndGuards) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	EXPECT_TRUE(mesh->get_rid().is_valid());
	EXPECT_EQ(mesh->get_blend_shape_mode(), Mesh::BLEND_SHAPE_MODE_RELATIVE);
	EXPECT_EQ(mesh->get_aabb(), AABB());
	// A mode without a name is kept and sent as it is.
	errors.clear();
	mesh->set("blend_shape_mode", 5);
	EXPECT_EQ(mesh->get("blend_shape_mode"), Variant(5));
	EXPECT_EQ(int(server->mesh_get_blend_shape_mode(mesh->get_rid())), 5);
	EXPECT_EQ(errors.count(), 0u);
	mesh->set_blend_shape_mode(Mesh::BLEND_SHAPE_MODE_RELATIVE);
	// A taken name takes the first free number from 2, appended to the name
	// as given; a clear starts the numbers again.
	const struct {
		std::vector<const char *> added, names;
	} renamings[] = {
		{ { "Key", "Key", "Key" }, { "Key", "Key 2", "Key 3" } },
		{ { "Key", "Key 3", "Key", "Key", "Key" }, { "Key", "Key 3", "Key 2", "Key 4", "Key 5" } },
		{ { "Key", "Key", "Key 2", "Key 2" }, { "Key", "Key 2", "Key 2 2", "Key 2 3" } },
		{ { "a", "b", "a", "b", "a 2" }, { "a", "b", "a 2", "b 2", "a 2 2" } },
	};
	for (const auto &r : renamings) {
		mesh->clear_blend_shapes();
		for (const char *name : r.added) {
			mesh->add_blend_shape(name);
		}
		ASSERT_EQ(mesh->get_blend_shape_count(), int(r.names.size()));
		for (int i = 0; i < int(r.names.size()); i++) {
			EXPECT_EQ(String(mesh->get_blend_shape_name(i)), r.names[i]) << i;
		}
	}
	// No count is refused: the 5000th equal name is Key 5000.
	mesh->clear_blend_shapes();
	for (int i = 0; i < 5000; i++) {
		mesh->add_blend_shape("Key");
	}
	ASSERT_EQ(mesh->get_blend_shape_count(), 5000);
	EXPECT_EQ(String(mesh->get_blend_shape_name(4999)), "Key 5000");
	EXPECT_EQ(server->mesh_get_blend_shape_count(mesh->get_rid()), 5000);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	mesh->clear_blend_shapes();
	errors.clear();

	MeshChangeCounter counter;
	counter.watch(mesh.ptr());
	auto box_surface = [](const Vector3 &p_at) {
		return mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ p_at, p_at + Vector3(1, 1, 1), p_at + Vector3(0, 1, 0) }) } });
	};
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, box_surface(Vector3()));
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, box_surface(Vector3(2, 0, 0)));
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(), Vector3(3, 1, 1)));
	EXPECT_EQ(counter.changes, 2);

	mesh->add_blend_shape("late");
	EXPECT_TRUE(errors.has("Condition \"surfaces.size()\" is true."));
	EXPECT_EQ(mesh->get_blend_shape_count(), 0);

	// A 2D surface: z of its box is 0, and the editor offers canvas materials.
	const Array flat = mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector2>({ Vector2(1, 2), Vector2(3, 5), Vector2(1, 5) }) } });
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, flat);
	List<PropertyInfo> props;
	mesh->get_property_list(&props);
	bool hint_seen = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "surface_3/material") {
			hint_seen = E->get().hint_string == "ShaderMaterial,CanvasItemMaterial";
		}
	}
	EXPECT_TRUE(hint_seen);

	// The same material twice: no second change.
	Ref<ShaderMaterial> material;
	material.instance();
	mesh->surface_set_material(0, material);
	const int before = counter.changes;
	mesh->surface_set_material(0, material);
	EXPECT_EQ(counter.changes, before);

	mesh->surface_set_name(1, "b");
	mesh->surface_set_name(2, "b");
	EXPECT_EQ(mesh->surface_find_by_name("b"), 1);
	EXPECT_EQ(mesh->surface_find_by_name("none"), -1);

	mesh->surface_remove(0);
	EXPECT_EQ(mesh->get_aabb().position, Vector3(1, 0, 0));
	EXPECT_EQ(mesh->get_surface_count(), 2);

	// Index guards and their fallbacks.
	errors.clear();
	EXPECT_EQ(mesh->surface_get_primitive_type(5), Mesh::PRIMITIVE_LINES);
	EXPECT_EQ(mesh->surface_get_array_len(-1), -1);
	EXPECT_EQ(mesh->surface_get_format(2), 0u);
	EXPECT_EQ(mesh->surface_get_arrays(6).size(), 0);
	EXPECT_EQ(mesh->surface_get_blend_shape_arrays(3).size(), 0);
	EXPECT_TRUE(mesh->surface_get_material(7).is_null());
	EXPECT_EQ(errors.count(), 6u);
	EXPECT_TRUE(errors.has("Index p_idx = 5 is out of bounds (surfaces.size() = 2).")) << errors.errors[0].error;
	EXPECT_TRUE(errors.has("Index p_idx = 6 is out of bounds (surfaces.size() = 2)."));
	EXPECT_TRUE(errors.has("Index p_idx = 3 is out of bounds (surfaces.size() = 2)."));

	EXPECT_EQ(mesh->lightmap_unwrap(Transform(), 0.1), ERR_UNCONFIGURED);
	EXPECT_TRUE(errors.has("Condition \"!array_mesh_lightmap_unwrap_callback\" is true. Returned: ERR_UNCONFIGURED"));
	mesh->disconnect("changed", &counter, "_on_changed");

	// A reload that brings no surface back (no file to read) leaves no box.
	mesh->reload_from_file();
	EXPECT_EQ(mesh->get_surface_count(), 0);
	EXPECT_EQ(mesh->get_aabb(), AABB());
}

// Under an allocation cap: a surface of 2D points is recorded with its box
// without a 3D copy of them, which the allocator could refuse once the
// server had taken the surface; and triangle corners it refuses give no
// triangle mesh, no faces and no shape. The process goes on.
TEST_F(ArrayMeshTest, ArraysTheAllocatorRefusesAreNotWrittenThrough) {
	if (!in_allocation_capped_child("ArrayMeshTest.ArraysTheAllocatorRefusesAreNotWrittenThrough", 8)) {
		return;
	}
	PoolVector<Vector2> flat;
	ASSERT_EQ(flat.resize(700000), OK); // 5.6 MB; as 3D points 8.4 MB
	{
		PoolVector<Vector2>::Write w = flat.write();
		for (int i = 0; i < flat.size(); i++) {
			w[i] = Vector2(i % 1000, -(i / 1000));
		}
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = flat;
	Ref<ArrayMesh> points;
	points.instance();
	points->add_surface_from_arrays(Mesh::PRIMITIVE_POINTS, arrays);
	ASSERT_EQ(points->get_surface_count(), 1);
	EXPECT_EQ(points->get_aabb(), AABB(Vector3(0, -699, 0), Vector3(999, 699, 0)));

	// Four corners named 750,000 times: 3 MB of indices, 9 MB of corners.
	PoolVector<Vector3> corners;
	corners.push_back(Vector3(0, 0, 0));
	corners.push_back(Vector3(1, 0, 0));
	corners.push_back(Vector3(0, 1, 0));
	PoolVector<int> indices;
	ASSERT_EQ(indices.resize(750000), OK);
	{
		PoolVector<int>::Write w = indices.write();
		for (int i = 0; i < indices.size(); i++) {
			w[i] = i % 3;
		}
	}
	arrays[Mesh::ARRAY_VERTEX] = corners;
	arrays[Mesh::ARRAY_INDEX] = indices;
	Ref<ArrayMesh> triangles;
	triangles.instance();
	triangles->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	ASSERT_EQ(triangles->get_surface_count(), 1);
	errors.clear();
	EXPECT_TRUE(triangles->generate_triangle_mesh().is_null());
	EXPECT_EQ(triangles->get_faces().size(), 0);
	EXPECT_TRUE(triangles->create_trimesh_shape().is_null());
	EXPECT_GE(errors.count(), 1u);
	end_allocation_capped_body();
}

TEST_F(ArrayMeshTest, BadArraysAreRefusedAndAddNothing) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	struct Case {
		const char *name;
		Mesh::PrimitiveType primitive;
		Array arrays;
		const char *error;
		const char *function; // the operation the report names; null: any
	};
	const PoolVector<Vector3> tri = pool_of<Vector3>({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) });
	const Case cases[] = {
		{ "eight slots", Mesh::PRIMITIVE_TRIANGLES, Array(), "Condition \"p_arrays.size() != ARRAY_MAX\" is true.", "add_surface_from_arrays" },
		{ "no vertices", Mesh::PRIMITIVE_TRIANGLES, mesh_arrays({}), "Condition \"len == 0\" is true.", "add_surface_from_arrays" },
		{ "no vertices, with indices", Mesh::PRIMITIVE_TRIANGLES, mesh_arrays({ { Mesh::ARRAY_INDEX, pool_of<int>({ 0, 1, 2 }) } }), "Condition \"len == 0\" is true.", "add_surface_from_arrays" },
		{ "unknown primitive", Mesh::PrimitiveType(9), mesh_arrays({ { Mesh::ARRAY_VERTEX, tri } }), "Index p_primitive = 9 is out of bounds (RedoruRezize::PRIMITIVE_MAX = 7).", "mesh_add_surface_from_arrays" },
		{ "short normals", Mesh::PRIMITIVE_TRIANGLES, mesh_arrays({ { Mesh::ARRAY_VERTEX, tri }, { Mesh::ARRAY_NORMAL, pool_of<Vector3>({ Vector3() }) } }), "Condition \"array.size() != p_vertex_array_len\" is true. Returned: ERR_INVALID_PARAMETER", nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		errors.clear();
		mesh->add_surface_from_arrays(c.primitive, c.arrays);
		bool named = c.function == nullptr;
		for (const CapturedError &e : errors.errors) {
			named = named || (e.function == c.function && (e.error == c.error || e.message == c.error));
		}
		EXPECT_TRUE(reported(errors, c.error)) << errors.last();
		EXPECT_TRUE(named) << c.function;
		EXPECT_EQ(mesh->get_surface_count(), 0);
		EXPECT_EQ(server->mesh_get_surface_count(mesh->get_rid()), 0);
	}
}

// A surface given as arrays keeps its index values as given, as a stored
// one does; the readers that follow them on the CPU read no vertex past
// the arrays and refuse the faces an index past the vertices names.
TEST_F(ArrayMeshTest, IndexValuesPastTheVerticesAreKeptAndNotReadThrough) {
	const PoolVector<Vector3> tri = pool_of<Vector3>({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) });
	const PoolVector<Vector3> normals = pool_of<Vector3>({ Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1) });
	const PoolVector<Vector2> uvs = pool_of<Vector2>({ Vector2(), Vector2(1, 0), Vector2(0, 1) });
	const struct {
		const char *name;
		std::vector<int> given, read_back;
		bool faces; // every index names a vertex once stored
	} cases[] = {
		{ "past the vertices", { 0, 1, 3 }, { 0, 1, 3 }, false },
		{ "below zero", { 0, -1, 2 }, { 0, 65535, 2 }, false },
		// Below 65536 vertices an index keeps its low 16 bits.
		{ "wrapping onto a vertex", { 0, 1, 65538 }, { 0, 1, 2 }, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PoolVector<int> indices;
		for (int i : c.given) {
			indices.push_back(i);
		}
		Ref<ArrayMesh> mesh;
		mesh.instance();
		errors.clear();
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, mesh_arrays({ { Mesh::ARRAY_VERTEX, tri }, { Mesh::ARRAY_NORMAL, normals }, { Mesh::ARRAY_TEX_UV, uvs }, { Mesh::ARRAY_INDEX, indices } }));
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		ASSERT_EQ(mesh->get_surface_count(), 1);
		const PoolVector<int> back = mesh->surface_get_arrays(0)[Mesh::ARRAY_INDEX];
		ASSERT_EQ(back.size(), 3);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(back[i], c.read_back[i]) << i;
		}

		errors.clear();
		EXPECT_EQ(mesh->generate_triangle_mesh().is_valid(), c.faces);
		EXPECT_EQ(mesh->get_faces().size(), c.faces ? 1 : 0);
		EXPECT_EQ(mesh->create_outline(0.1).is_valid(), c.faces);
		Ref<MeshDataTool> tool;
		tool.instance();
		EXPECT_EQ(tool->create_from_surface(mesh, 0), c.faces ? OK : ERR_INVALID_PARAMETER);
		EXPECT_EQ(reported(errors, "A surface index names no vertex."), !c.faces) << errors.last();
		Ref<SurfaceTool> st;
		st.instance();
		st->create_from(mesh, 0);
		st->generate_tangents();
		st->generate_normals();
		EXPECT_EQ(st->commit().is_valid(), true);
		Ref<NavigationMesh> navigation;
		navigation.instance();
		navigation->create_from_mesh(mesh);
		EXPECT_EQ(navigation->get_polygon_count(), 1);
	}
}

TEST_F(ArrayMeshTest, RegeneratedTangentsKeepTheSurfaces) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	Array no_tangents = full_arrays(6);
	no_tangents[Mesh::ARRAY_TANGENT] = Variant();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, no_tangents);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ Vector3(), Vector3(1, 1, 1) }) } }));
	mesh->surface_set_name(0, "body");
	Ref<ShaderMaterial> material;
	material.instance();
	mesh->surface_set_material(1, material);
	errors.clear();
	mesh->regen_normalmaps();
	ASSERT_EQ(mesh->get_surface_count(), 2);
	EXPECT_TRUE(mesh->surface_get_format(0) & Mesh::ARRAY_FORMAT_TANGENT);
	EXPECT_EQ(mesh->surface_get_primitive_type(1), Mesh::PRIMITIVE_LINES);
	EXPECT_EQ(mesh->surface_get_material(1), material);
	EXPECT_EQ(mesh->surface_get_name(0), "body");
	// The lines have no texture coordinates: reported, committed as they were.
	EXPECT_EQ(errors.last(), "Condition \"!(format & Mesh::ARRAY_FORMAT_TEX_UV)\" is true.");

	// With blend shapes the surfaces could not come back: refused.
	Ref<ArrayMesh> shaped;
	shaped.instance();
	shaped->add_blend_shape("a");
	Array shape = no_tangents.duplicate();
	shape[Mesh::ARRAY_INDEX] = Variant();
	Array shapes;
	shapes.push_back(shape);
	shaped->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, no_tangents, shapes);
	ASSERT_EQ(shaped->get_surface_count(), 1);
	shaped->regen_normalmaps();
	EXPECT_EQ(shaped->get_surface_count(), 1);
	EXPECT_EQ(errors.errors.back().message, "Tangents are not regenerated for a mesh with blend shapes.");
}

TEST_F(ArrayMeshTest, StoredFormRoundTripsThroughBothFormats) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_blend_shape("smile");
	mesh->add_blend_shape("frown");
	mesh->set_blend_shape_mode(Mesh::BLEND_SHAPE_MODE_NORMALIZED);
	mesh->set_custom_aabb(AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10)));
	Ref<ShaderMaterial> material;
	material.instance();
	for (int s = 0; s < 3; s++) {
		Array shape = full_arrays(6 + 3 * s);
		shape[Mesh::ARRAY_INDEX] = Variant();
		Array shapes;
		shapes.push_back(shape);
		shapes.push_back(shape);
		mesh->add_surface_from_arrays(s == 2 ? Mesh::PRIMITIVE_POINTS : Mesh::PRIMITIVE_TRIANGLES, full_arrays(6 + 3 * s), shapes, s == 1 ? 0 : uint32_t(Mesh::ARRAY_COMPRESS_DEFAULT));
	}
	mesh->surface_set_name(0, "skin");
	mesh->surface_set_material(1, material);
	ASSERT_EQ(mesh->get_surface_count(), 3);

	// What the savers write, in order.
	std::vector<std::string> stored;
	List<PropertyInfo> props;
	mesh->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			stored.push_back(String(E->get().name).utf8().get_data());
		}
	}
	const std::vector<std::string> expected = { "resource_local_to_scene", "resource_name", "lightmap_size_hint", "blend_shape_mode", "custom_aabb", "blend_shape/names", "blend_shape/mode", "surfaces/0", "surfaces/1", "surfaces/2", "script" };
	EXPECT_EQ(stored, expected);

	for (const char *path : { "res://face.tres", "res://face.res" }) {
		SCOPED_TRACE(path);
		ASSERT_EQ(ResourceSaver::save(path, mesh), OK);
		const Ref<ArrayMesh> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid());
		ASSERT_EQ(back->get_surface_count(), 3);
		EXPECT_EQ(back->get_blend_shape_count(), 2);
		EXPECT_EQ(String(back->get_blend_shape_name(1)), "frown");
		EXPECT_EQ(back->get_blend_shape_mode(), Mesh::BLEND_SHAPE_MODE_NORMALIZED);
		EXPECT_EQ(back->get_custom_aabb(), mesh->get_custom_aabb());
		// The stored boxes are the server's, which start a hair wider than the points.
		EXPECT_TRUE(back->get_aabb().is_equal_approx(mesh->get_aabb()));
		EXPECT_EQ(back->surface_get_name(0), "skin");
		EXPECT_TRUE(back->surface_get_material(1).is_valid());
		EXPECT_TRUE(back->surface_get_material(0).is_null());
		for (int s = 0; s < 3; s++) {
			EXPECT_EQ(back->surface_get_primitive_type(s), mesh->surface_get_primitive_type(s));
			EXPECT_EQ(back->surface_get_format(s), mesh->surface_get_format(s));
			EXPECT_EQ(value_text(back->get("surfaces/" + itos(s))), value_text(mesh->get("surfaces/" + itos(s)))) << s;
			EXPECT_EQ(back->surface_get_blend_shape_arrays(s).size(), 2);
		}
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(ArrayMeshTest, StoredSurfacesWithoutAKeyAreRefusedInSet) {
	Ref<ArrayMesh> source;
	source.instance();
	source->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, full_arrays(6));
	const Dictionary good = source->get("surfaces/0");

	auto without = [&good](const char *p_key) {
		Dictionary d = good.duplicate();
		d.erase(p_key);
		return d;
	};
	Dictionary neither;
	neither["primitive"] = 4;
	Dictionary old_form;
	old_form["primitive"] = 4;
	old_form["arrays"] = full_arrays(3);

	struct Case {
		const char *name;
		Dictionary entry;
		const char *error;
	};
	const Case cases[] = {
		{ "no primitive", without("primitive"), "Condition \"!d.has(\"primitive\")\" is true. Returned: false" },
		{ "arrays without morph arrays", old_form, "Condition \"!d.has(\"morph_arrays\")\" is true. Returned: false" },
		{ "no format", without("format"), "Condition \"!d.has(\"format\")\" is true. Returned: false" },
		{ "no vertex count", without("vertex_count"), "Condition \"!d.has(\"vertex_count\")\" is true. Returned: false" },
		{ "no box", without("aabb"), "Condition \"!d.has(\"aabb\")\" is true. Returned: false" },
		{ "neither form", neither, "Method failed. Returning: false" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<ArrayMesh> mesh;
		mesh.instance();
		errors.clear();
		EXPECT_FALSE(set_stored(mesh.ptr(), "surfaces/0", c.entry));
		EXPECT_TRUE(reported(errors, c.error)) << errors.last();
		EXPECT_EQ(errors.errors.back().function, "_set");
		EXPECT_EQ(mesh->get_surface_count(), 0);
		EXPECT_EQ(server->mesh_get_surface_count(mesh->get_rid()), 0);
	}

	// Surfaces are taken only as the next one, silently otherwise.
	Ref<ArrayMesh> mesh;
	mesh.instance();
	errors.clear();
	EXPECT_FALSE(set_stored(mesh.ptr(), "surfaces/1", good));
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_TRUE(set_stored(mesh.ptr(), "surfaces/0", good));
	EXPECT_TRUE(set_stored(mesh.ptr(), "surface_1/name", "first"));
	EXPECT_EQ(mesh->surface_get_name(0), "first");
	EXPECT_FALSE(set_stored(mesh.ptr(), "surface_1", "x"));

	// An older-form surface without vertices is refused by the add alone; the
	// entry is still taken, its material meeting the index guard.
	Ref<ArrayMesh> empty;
	empty.instance();
	Dictionary no_vertices;
	no_vertices["primitive"] = 4;
	no_vertices["arrays"] = mesh_arrays({});
	no_vertices["morph_arrays"] = Array();
	Ref<ShaderMaterial> material;
	material.instance();
	no_vertices["material"] = material;
	errors.clear();
	EXPECT_TRUE(set_stored(empty.ptr(), "surfaces/0", no_vertices));
	// The server's refusal, the mesh's, and the material's index guard.
	ASSERT_EQ(errors.count(), 3u) << errors.last();
	EXPECT_TRUE(errors.has_from("mesh_add_surface_from_arrays", "Condition \"(format & RedoruRezize::ARRAY_FORMAT_VERTEX) == 0\" is true."));
	EXPECT_TRUE(errors.has_from("add_surface_from_arrays", "Condition \"len == 0\" is true."));
	EXPECT_TRUE(errors.has_from("surface_set_material", "Index p_idx = 0 is out of bounds (surfaces.size() = 0)."));
	EXPECT_EQ(empty->get_surface_count(), 0);
}

} // namespace QV_TEST_UNIT
