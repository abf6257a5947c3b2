// The 3D shape resources over the 3D server's shape store: the data each
// one sends, "changed" and owner notices per setter, the outlines of the
// debug mesh, and the height map's grid handling.

#include "scene/resources/height_map_shape.h"
#include "scene/resources/polygon_shapes_3d.h"
#include "scene/resources/primitive_shapes_3d.h"

#include "servers/physics/physics_server_sw.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Counts "changed" emissions.
class ShapeChangeCounter : public Object {
	QVCLASS(ShapeChangeCounter, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("_on_changed", &ShapeChangeCounter::_on_changed); }

public:
	int changes = 0;
	void _on_changed() { changes++; }
	void watch(Object *p_object) { p_object->connect("changed", this, "_on_changed"); }
};

// The built-in server, keeping the last data and margin a shape was sent
// (it gives no height map's data back and ignores margins).
class SentDataServer : public PhysicsServerSW {
public:
	Variant sent;
	real_t sent_margin = 0;
	void shape_set_margin(RID p_shape, real_t p_margin) override { sent_margin = p_margin; }
	void shape_set_data(RID p_shape, const Variant &p_data) override {
		sent = p_data;
		PhysicsServerSW::shape_set_data(p_shape, p_data);
	}
};

class Shape3DResources : public testing::Test {
protected:
	SentDataServer *server = nullptr;
	RedoruRezize *rendering = nullptr; // the debug meshes' surfaces live in it

	void SetUp() override {
		if (!ClassDB::class_exists("ShapeChangeCounter")) {
			ClassDB::register_class<ShapeChangeCounter>();
		}
		server = memnew(SentDataServer);
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		rendering = memnew(RedoruRezizeRaster);
		rendering->init();
	}
	void TearDown() override {
		memdelete(server);
		rendering->finish();
		memdelete(rendering);
	}
};

TEST_F(Shape3DResources, PrimitivesSendTheirDataAndOutlines) {
	Ref<PlaneShape> plane = memnew(PlaneShape);
	Ref<RayShape> ray = memnew(RayShape);
	Ref<SphereShape> sphere = memnew(SphereShape);
	Ref<BoxShape> box = memnew(BoxShape);
	Ref<CapsuleShape> capsule = memnew(CapsuleShape);
	Ref<CylinderShape> cylinder = memnew(CylinderShape);
	struct Case {
		Shape *shape;
		PhysicsServer::ShapeType type;
		int outline_points;
	};
	const Case cases[] = {
		{ plane.ptr(), PhysicsServer::SHAPE_PLANE, 10 },
		{ ray.ptr(), PhysicsServer::SHAPE_RAY, 2 },
		{ sphere.ptr(), PhysicsServer::SHAPE_SPHERE, 2166 },
		{ box.ptr(), PhysicsServer::SHAPE_BOX, 24 },
		{ capsule.ptr(), PhysicsServer::SHAPE_CAPSULE, 2888 },
		{ cylinder.ptr(), PhysicsServer::SHAPE_CYLINDER, 1448 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		if (c.type == PhysicsServer::SHAPE_CYLINDER) {
			EXPECT_FALSE(c.shape->get_rid().is_valid()); // the built-in server has no cylinders
		} else {
			EXPECT_EQ(server->shape_get_type(c.shape->get_rid()), c.type);
		}
		EXPECT_EQ(c.shape->get_debug_mesh_lines().size(), c.outline_points);
		EXPECT_FLOAT_EQ(c.shape->get_margin(), 0.04f);
		EXPECT_EQ(server->sent_margin, 0.0f); // the server is told only by set_margin
		EXPECT_EQ(c.shape->get_base_extension(), "shape");
		EXPECT_EQ(c.shape->get_save_class(), "Shape");
	}
	EXPECT_EQ(Plane(server->shape_get_data(plane->get_rid())), Plane(0, 1, 0, 0));
	const Vector<Vector3> square = plane->get_debug_mesh_lines();
	EXPECT_EQ(square[0], Vector3(10, 0, -10));
	EXPECT_EQ(square[1], Vector3(10, 0, 10));
	EXPECT_EQ(square[4], Vector3(-10, 0, 10));
	EXPECT_EQ(square[9], Vector3(0, 3, 0));

	const Dictionary ray_data = server->shape_get_data(ray->get_rid());
	ASSERT_EQ(ray_data.size(), 2);
	EXPECT_EQ(String(ray_data.keys()[0]), "length");
	EXPECT_EQ(ray->get_debug_mesh_lines()[1], Vector3(0, 0, 1));
	ray->set_slips_on_slope(true); // the length goes along again
	EXPECT_EQ(float(Dictionary(server->shape_get_data(ray->get_rid()))["length"]), 1.0f);

	{
		ErrorCapture errors;
		sphere->set_radius(-1); // stored and sent unchecked; the server takes it as given
		EXPECT_EQ(errors.count(), 0u);
	}
	EXPECT_EQ(sphere->get_radius(), -1.0f);
	EXPECT_EQ(float(server->shape_get_data(sphere->get_rid())), -1.0f);
	EXPECT_EQ(Vector3(server->shape_get_data(box->get_rid())), Vector3(1, 1, 1));
	EXPECT_EQ(box->get_debug_mesh_lines()[0], Vector3(1, -1, -1));
	EXPECT_EQ(cylinder->get_height(), 2.0f);

	const Vector<Vector3> cap = capsule->get_debug_mesh_lines();
	EXPECT_EQ(cap[0], Vector3(0, 1, 0.5)); // the first end circle starts at angle 0
	capsule->set_margin(0.5);
	EXPECT_EQ(server->sent_margin, 0.5f);

	// A plane facing along x takes y as its first in-plane direction.
	plane->set_plane(Plane(1, 0, 0, 0));
	EXPECT_EQ(plane->get_debug_mesh_lines()[0], Vector3(0, 10, 10));
}

TEST_F(Shape3DResources, SettersNotifyOnceAndTheServerShapeDiesWithTheResource) {
	ShapeChangeCounter counter;
	RID kept;
	{
		Ref<BoxShape> box = memnew(BoxShape);
		kept = box->get_rid();
		counter.watch(box.ptr());
		box->set_extents(Vector3(1, 1, 1)); // the same value still sends and emits
		box->set_margin(1); // no "changed"
		EXPECT_EQ(counter.changes, 1);
		Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
		counter.watch(convex.ptr());
		convex->set_points(PoolVector<Vector3>());
		EXPECT_EQ(counter.changes, 2);
	}
	ErrorCapture errors(true);
	EXPECT_EQ(server->shape_get_type(kept), PhysicsServer::SHAPE_CUSTOM);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(Shape3DResources, ConvexAndConcaveOutlines) {
	Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
	EXPECT_TRUE(convex->get_debug_mesh_lines().empty());
	PoolVector<Vector3> tetra;
	tetra.push_back(Vector3(0, 0, 0));
	tetra.push_back(Vector3(1, 0, 0));
	tetra.push_back(Vector3(0, 1, 0));
	convex->set_points(tetra);
	EXPECT_TRUE(convex->get_debug_mesh_lines().empty()); // 3 points
	tetra.push_back(Vector3(0, 0, 1));
	convex->set_points(tetra);
	EXPECT_EQ(convex->get_debug_mesh_lines().size(), 12);
	EXPECT_EQ(PoolVector<Vector3>(server->shape_get_data(convex->get_rid())).size(), 4);

	Ref<ConcavePolygonShape> concave = memnew(ConcavePolygonShape);
	EXPECT_EQ(concave->get_faces().size(), 0);
	EXPECT_TRUE(concave->get_debug_mesh_lines().empty());
	// Two triangles sharing the side (1,0,0)-(0,1,0), wound opposite ways.
	PoolVector<Vector3> faces;
	for (const Vector3 &v : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 0) }) {
		faces.push_back(v);
	}
	concave->set_faces(faces);
	const Vector<Vector3> lines = concave->get_debug_mesh_lines();
	ASSERT_EQ(lines.size(), 10); // the shared side once
	for (int i = 0; i < lines.size(); i += 2) {
		EXPECT_FALSE(lines[i] < lines[i + 1]) << i; // greater endpoint first
	}
	EXPECT_EQ(lines[0], Vector3(0, 1, 0)); // ascending: the smallest first endpoint leads
	EXPECT_EQ(lines[1], Vector3(0, 0, 0));

	ErrorCapture errors(true);
	faces.push_back(Vector3());
	concave->set_faces(faces); // refused by the server: the faces stay
	EXPECT_EQ(concave->get_faces().size(), 6);
}

// Asks for the debug mesh from inside "changed".
class MeshAsker : public Object {
	QVCLASS(MeshAsker, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("_on_changed", &MeshAsker::_on_changed); }

public:
	Shape *shape = nullptr;
	Ref<ArrayMesh> seen;
	void _on_changed() { seen = shape->get_debug_collision_mesh(); }
};

TEST_F(Shape3DResources, DebugCollisionMeshIsTheOutlineAsLines) {
	Ref<BoxShape> box = memnew(BoxShape);
	Ref<ArrayMesh> mesh = box->get_debug_collision_mesh();
	ASSERT_TRUE(mesh.is_valid());
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(mesh->surface_get_primitive_type(0), Mesh::PRIMITIVE_LINES);
	EXPECT_EQ(mesh->surface_get_format(0), Mesh::ARRAY_FORMAT_VERTEX | Mesh::ARRAY_COMPRESS_DEFAULT);
	const Array arrays = mesh->surface_get_arrays(0);
	ASSERT_EQ(arrays.size(), int(Mesh::ARRAY_MAX));
	for (int i = 1; i < Mesh::ARRAY_MAX; i++) {
		EXPECT_EQ(arrays[i].get_type(), Variant::NIL) << i;
	}
	// The box's 12 edges, in outline order.
	const PoolVector<Vector3> vertices = arrays[Mesh::ARRAY_VERTEX];
	const Vector<Vector3> outline = box->get_debug_mesh_lines();
	ASSERT_EQ(vertices.size(), 24);
	for (int i = 0; i < 24; i++) {
		EXPECT_EQ(vertices[i], outline[i]) << i;
	}
	EXPECT_EQ(vertices[0], Vector3(1, -1, -1));

	// Kept until a parameter changes; a margin is not one.
	EXPECT_EQ(box->get_debug_collision_mesh(), mesh);
	box->set_margin(0.2);
	EXPECT_EQ(box->get_debug_collision_mesh(), mesh);
	box->set_extents(Vector3(2, 2, 2));
	Ref<ArrayMesh> grown = box->get_debug_collision_mesh();
	EXPECT_NE(grown, mesh);
	EXPECT_EQ(PoolVector<Vector3>(grown->surface_get_arrays(0)[Mesh::ARRAY_VERTEX])[0], Vector3(2, -2, -2));
	EXPECT_EQ(PoolVector<Vector3>(mesh->surface_get_arrays(0)[Mesh::ARRAY_VERTEX])[0], Vector3(1, -1, -1)); // the old one keeps its outline

	// A "changed" handler still sees the mesh of before the change.
	if (!ClassDB::class_exists("MeshAsker")) {
		ClassDB::register_class<MeshAsker>();
	}
	MeshAsker *asker = memnew(MeshAsker);
	asker->shape = box.ptr();
	box->connect("changed", asker, "_on_changed");
	box->set_extents(Vector3(3, 3, 3));
	EXPECT_EQ(asker->seen, grown);
	EXPECT_EQ(PoolVector<Vector3>(box->get_debug_collision_mesh()->surface_get_arrays(0)[Mesh::ARRAY_VERTEX])[0], Vector3(3, -3, -3));
	box->disconnect("changed", asker, "_on_changed");
	memdelete(asker);

	// Vertex counts of the other outlines; an empty outline has no surface.
	Ref<SphereShape> sphere = memnew(SphereShape);
	Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
	EXPECT_EQ(PoolVector<Vector3>(sphere->get_debug_collision_mesh()->surface_get_arrays(0)[Mesh::ARRAY_VERTEX]).size(), 2166);
	EXPECT_EQ(convex->get_debug_collision_mesh()->get_surface_count(), 0);
}

TEST_F(Shape3DResources, HeightMapGrid) {
	Ref<HeightMapShape> map = memnew(HeightMapShape);
	const Vector<Vector3> flat = map->get_debug_mesh_lines();
	const Vector3 expected[] = { Vector3(-0.5, 0, -0.5), Vector3(0.5, 0, -0.5), Vector3(-0.5, 0, -0.5), Vector3(-0.5, 0, 0.5), Vector3(0.5, 0, -0.5), Vector3(0.5, 0, 0.5), Vector3(-0.5, 0, 0.5), Vector3(0.5, 0, 0.5) };
	ASSERT_EQ(flat.size(), 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(flat[i], expected[i]) << i;
	}

	ShapeChangeCounter counter;
	counter.watch(map.ptr());
	PoolVector<real_t> heights;
	for (real_t h : { 3.0f, -1.0f, 7.0f, 2.0f }) {
		heights.push_back(h);
	}
	ErrorCapture accepted;
	map->set_map_data(heights);
	EXPECT_EQ(accepted.count(), 0u); // the built-in server takes the grid
	Dictionary d = server->sent;
	const Array keys = d.keys();
	const char *names[] = { "width", "depth", "heights", "min_height", "max_height", "cell_size" };
	ASSERT_EQ(keys.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(String(keys[i]), names[i]);
	}
	EXPECT_EQ(float(d["min_height"]), -1.0f);
	EXPECT_EQ(float(d["max_height"]), 7.0f);

	heights.push_back(1);
	map->set_map_data(heights); // wrong length: ignored
	map->set_map_width(0);
	map->set_map_width(2); // unchanged: nothing sent
	EXPECT_EQ(counter.changes, 1);

	// Growing keeps indices (rows shift) and the bounds take in the new zeros.
	heights.resize(4);
	heights.set(1, 2);
	heights.set(0, 1);
	heights.set(2, 3);
	heights.set(3, 4);
	map->set_map_data(heights);
	map->set_map_width(3);
	const PoolVector<real_t> grown = map->get_map_data();
	const real_t grown_expected[] = { 1, 2, 3, 4, 0, 0 };
	ASSERT_EQ(grown.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(grown[i], grown_expected[i]) << i;
	}
	d = server->sent;
	EXPECT_EQ(float(d["min_height"]), 0.0f);
	map->set_map_width(1);
	EXPECT_EQ(map->get_map_data().size(), 2);

	map->set_map_depth(1);
	map->set_map_width(3);
	EXPECT_EQ(map->get_debug_mesh_lines().size(), 4); // lines along x only
	map->set_map_width(5000);
	EXPECT_EQ(map->get_map_width(), 5000);
	map->set_map_depth(3400); // 17 million samples, 68 MB of heights
	EXPECT_EQ(map->get_map_data().size(), 5000 * 3400);

	ErrorCapture errors(true);
	map->set_map_depth(26844); // 5000 x 26,844 samples: past 2^27, refused
	EXPECT_EQ(map->get_map_depth(), 3400);
	EXPECT_EQ(errors.count(), 1u);
}

// The height range the server is sent: set_map_data measures it; a resize
// only widens it to take in the zeros a grown grid adds (the server skips
// collisions outside it) and a shrink leaves it as it was.
TEST_F(Shape3DResources, HeightMapBoundsAcrossResizes) {
	struct Case {
		const char *what;
		real_t heights[4];
		int width, depth; // set in this order
		real_t min, max;
	};
	const Case cases[] = {
		{ "wider, all above 0", { 1, 2, 3, 4 }, 3, 2, 0, 4 },
		{ "deeper, all below 0", { -4, -3, -2, -1 }, 2, 3, -4, 0 },
		{ "wider, 0 already inside", { -1, 2, 3, 4 }, 3, 2, -1, 4 },
		{ "narrower", { 1, 2, 3, 4 }, 1, 2, 1, 4 },
		{ "shallower", { 1, 2, 3, 4 }, 2, 1, 1, 4 },
		{ "wider, then shallower", { 1, 2, 3, 4 }, 3, 1, 0, 4 },
		{ "narrower, then deeper", { 1, 2, 3, 4 }, 1, 3, 0, 4 },
	};
	for (const Case &c : cases) {
		Ref<HeightMapShape> map = memnew(HeightMapShape);
		PoolVector<real_t> heights;
		for (real_t h : c.heights) {
			heights.push_back(h);
		}
		map->set_map_data(heights);
		map->set_map_width(c.width);
		map->set_map_depth(c.depth);
		const Dictionary d = server->sent;
		EXPECT_EQ(float(d["min_height"]), float(c.min)) << c.what;
		EXPECT_EQ(float(d["max_height"]), float(c.max)) << c.what;

		// New data is measured again, whatever the resizes left.
		PoolVector<real_t> fresh;
		for (int i = 0; i < c.width * c.depth; i++) {
			fresh.push_back(real_t(10 + i));
		}
		map->set_map_data(fresh);
		const Dictionary measured = server->sent;
		EXPECT_EQ(float(measured["min_height"]), 10.0f) << c.what;
		EXPECT_EQ(float(measured["max_height"]), float(10 + c.width * c.depth - 1)) << c.what;
	}
}

// Under an allocation cap: a grid or a line list the allocator refuses is
// not taken, and nothing is written past the arrays.
TEST_F(Shape3DResources, HeightMapArraysTheAllocatorRefuses) {
	if (!in_allocation_capped_child("Shape3DResources.HeightMapArraysTheAllocatorRefuses", 8)) {
		return;
	}
	Ref<HeightMapShape> map = memnew(HeightMapShape);
	map->set_map_width(1000);
	map->set_map_depth(1000); // 4 MB of heights
	ASSERT_EQ(map->get_map_data().size(), 1000 * 1000);
	ErrorCapture errors(true);
	EXPECT_TRUE(map->get_debug_mesh_lines().empty()); // four million line ends, 48 MB
	EXPECT_GE(errors.count(), 1u);
	map->set_map_depth(3000); // 12 MB of heights
	EXPECT_EQ(map->get_map_depth(), 1000);
	EXPECT_EQ(map->get_map_data().size(), 1000 * 1000);
	end_allocation_capped_body();
}

} // namespace

} // namespace QV_TEST_UNIT
