// CSG nodes in a real tree: one deferred update per tree, rebuilding only
// what changed; hidden and non-CSG-parented children; the output mesh and
// its surfaces; the collision body answering ray queries; the property
// filter and the registry's view of the classes.

#include "tests/modules/csg/csg_scene_fixture.h"
#include "tests/support/allocation_cap.h"

#include <cmath>

namespace QV_TEST_UNIT {

class CSGShapeTest : public CSGSceneFixture {};

TEST_F(CSGShapeTest, OneUpdatePerTreeRebuildsOnlyTheDirtyPath) {
	CSGCombiner *root_shape = memnew(CSGCombiner);
	CSGCombiner *left = add<CSGCombiner>(root_shape);
	CSGCountingBox *a = add<CSGCountingBox>(left);
	CSGCountingBox *b = add<CSGCountingBox>(root_shape);
	b->set_transform(Transform(Basis(), Vector3(5, 0, 0)));
	a->set_width(4); // outside the tree: stored only
	EXPECT_FALSE(a->is_dirty());
	root()->add_child(root_shape);
	EXPECT_TRUE(root_shape->is_dirty() && left->is_dirty() && a->is_dirty());
	EXPECT_EQ(root_shape->get_meshes().size(), 0);
	flush();
	EXPECT_EQ(a->builds, 1);
	EXPECT_EQ(b->builds, 1);
	ASSERT_EQ(root_shape->get_meshes().size(), 2);
	EXPECT_EQ(Transform(root_shape->get_meshes()[0]), Transform());
	EXPECT_EQ(a->get_meshes().size(), 0); // child shapes draw nothing
	EXPECT_EQ(root_shape->get_aabb(), AABB(Vector3(-2, -1, -1), Vector3(8, 2, 2)));

	for (int i = 0; i < 3; i++) {
		a->set_height(4);
	}
	EXPECT_TRUE(left->is_dirty());
	EXPECT_FALSE(b->is_dirty());
	flush();
	EXPECT_EQ(a->builds, 2);
	EXPECT_EQ(b->builds, 1);
	EXPECT_EQ(root_shape->get_aabb().size.y, 4);

	// Moving or hiding a child dirties only its parent.
	b->set_transform(Transform(Basis(), Vector3(7, 0, 0)));
	b->set_visible(false);
	flush();
	EXPECT_EQ(b->builds, 1);
	EXPECT_EQ(root_shape->get_aabb(), AABB(Vector3(-2, -2, -1), Vector3(4, 4, 2)));
	b->set_visible(true);
	flush();
	EXPECT_EQ(root_shape->get_aabb().size.x, 10);

	// A snap change alone does nothing until something else rebuilds.
	root_shape->set_snap(0.01);
	EXPECT_FALSE(root_shape->is_dirty());
}

TEST_F(CSGShapeTest, OperationsAcrossTheTree) {
	// An octagonal prism of radius 1 and height 1 bored through a 2x2x2 box.
	CSGBox *box = add<CSGBox>(root());
	CSGCylinder *hole = add<CSGCylinder>(box);
	hole->set_operation(CSGShape::OPERATION_SUBTRACTION);
	flush();
	const double prism = 0.5 * 8 * std::sin(Math_PI / 4);
	const CSGBrush bored = brush_of(box);
	EXPECT_NEAR(csg_volume(bored), 8 - prism, 1e-3);
	EXPECT_TRUE(csg_is_closed(bored));
	EXPECT_EQ(box->get_brush_faces().size(), bored.faces.size() * 3);

	hole->set_operation(CSGShape::OPERATION_INTERSECTION);
	flush();
	EXPECT_NEAR(csg_volume(brush_of(box)), prism, 1e-3);

	// A parent without a brush takes its first child as it is, whatever the operation.
	CSGTorus *empty_torus = add<CSGTorus>(root());
	empty_torus->set_inner_radius(3);
	CSGBox *first = add<CSGBox>(empty_torus);
	first->set_operation(CSGShape::OPERATION_SUBTRACTION);
	// A combiner's own brush is empty but present: an intersection first leaves nothing.
	CSGCombiner *combiner = add<CSGCombiner>(root());
	add<CSGBox>(combiner)->set_operation(CSGShape::OPERATION_INTERSECTION);
	flush();
	EXPECT_EQ(brush_of(empty_torus).faces.size(), 12);
	EXPECT_EQ(brush_of(combiner).faces.size(), 0);
	EXPECT_EQ(combiner->get_aabb(), AABB());

	// Below a plain node a CSG node is a root of its own.
	Spatial *plain = add<Spatial>(box);
	CSGSphere *own_root = add<CSGSphere>(plain);
	flush();
	EXPECT_TRUE(own_root->is_root_shape());
	EXPECT_EQ(own_root->get_meshes().size(), 2);
	EXPECT_NEAR(csg_volume(brush_of(box)), prism, 1e-3);

	// A tree without any brush reports on each update and shows nothing.
	CSGTorus *nothing = add<CSGTorus>(root());
	nothing->set_inner_radius(3);
	flush();
	EXPECT_TRUE(errors.has("Condition \"!n\" is true."));
	EXPECT_EQ(nothing->get_meshes().size(), 0);
}

// Two spheres of the default segments, the second offset so that the cut
// runs across both: what their intersection and their difference keep is
// closed.
TEST_F(CSGShapeTest, SphereIntersectionAndSubtractionAreClosed) {
	for (CSGShape::Operation op : { CSGShape::OPERATION_INTERSECTION, CSGShape::OPERATION_SUBTRACTION }) {
		SCOPED_TRACE(op);
		CSGSphere *a = add<CSGSphere>(root());
		CSGSphere *b = add<CSGSphere>(a);
		b->set_transform(Transform(Basis(), Vector3(0.5, 0.2, 0.1)));
		b->set_operation(op);
		flush();
		const CSGBrush result = brush_of(a);
		EXPECT_TRUE(csg_is_closed(result));
		EXPECT_GT(csg_volume(result), 0.1);
	}
}

// Arrays the allocator refuses leave the shape empty with a report, and the
// shape builds again once they can be had: the output arrays of a root and
// of a combiner, and the copy of a brush's faces (refused by an address-space
// limit once the brushes are built), and a mesh node's face arrays (three
// million corners of one indexed triangle: larger than the blocks the cap
// lets through, though the mesh's own arrays are not).
TEST_F(CSGShapeTest, ArraysTheAllocatorRefusesLeaveTheShapeEmpty) {
	if (!in_allocation_capped_child("CSGShapeTest.ArraysTheAllocatorRefusesLeaveTheShapeEmpty", 16)) {
		return;
	}
	CSGCylinder *cylinder = add<CSGCylinder>(root());
	cylinder->set_use_collision(true);
	CSGCombiner *combiner = add<CSGCombiner>(root());
	CSGCylinder *part = add<CSGCylinder>(combiner);
	for (int sides : { 20000, 20001 }) { // 80000 faces: arrays of some megabytes
		for (CSGCylinder *c : { cylinder, part }) {
			c->set_sides(sides);
		}
		if (sides == 20000) {
			flush(); // a mesh and a collision body, then rebuilt below
			ASSERT_EQ(cylinder->get_meshes().size(), 2);
			ASSERT_EQ(ray(Vector3(0, 5, 0), Vector3(0, -5, 0)), cylinder->get_instance_id());
		}
	}
	for (CSGShape *shape : { (CSGShape *)cylinder, (CSGShape *)combiner }) {
		ASSERT_NE(shape->_get_brush(), nullptr);
	}
	errors.clear();
	{
		AddressSpaceRoom room = room_from_live_blocks();
		flush();
		EXPECT_EQ(cylinder->get_brush_faces().size(), 0);
	}
	auto reports = [this](const std::string &p_text) {
		int count = 0;
		for (const CapturedError &e : errors.errors) {
			count += e.error == p_text || e.message == p_text;
		}
		return count;
	};
	EXPECT_EQ(reports("The faces of a CSG brush cannot be copied out; none are given."), 1);
	EXPECT_EQ(reports("The arrays of a CSG shape's mesh cannot be allocated; the shape is left empty."), 2);
	EXPECT_EQ(cylinder->get_meshes().size(), 0);
	EXPECT_EQ(combiner->get_meshes().size(), 0);
	EXPECT_EQ(ray(Vector3(0, 5, 0), Vector3(0, -5, 0)), ObjectID(0));
	for (CSGCylinder *c : { cylinder, part }) {
		c->set_sides(16);
	}
	flush();
	EXPECT_EQ(cylinder->get_meshes().size(), 2);
	EXPECT_EQ(combiner->get_meshes().size(), 2);
	EXPECT_EQ(ray(Vector3(0, 5, 0), Vector3(0, -5, 0)), cylinder->get_instance_id());

	Ref<ArrayMesh> triangles;
	triangles.instance();
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	PoolVector<Vector3> corners;
	for (const Vector3 &v : { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0) }) {
		corners.push_back(v);
	}
	PoolVector<int> indices;
	ASSERT_EQ(indices.resize(3000000), OK);
	{
		PoolVector<int>::Write w = indices.write();
		for (int i = 0; i < indices.size(); i++) {
			w[i] = i % 3;
		}
	}
	arrays[Mesh::ARRAY_VERTEX] = corners;
	arrays[Mesh::ARRAY_INDEX] = indices;
	triangles->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	CSGMesh *mesh_shape = add<CSGMesh>(root());
	mesh_shape->set_mesh(triangles);
	errors.clear();
	flush();
	EXPECT_EQ(reports("The face arrays of a CSG mesh cannot be allocated; the mesh is left empty."), 1);
	EXPECT_EQ(brush_of(mesh_shape).faces.size(), 0);
	indices.resize(3);
	arrays[Mesh::ARRAY_INDEX] = indices;
	triangles->surface_remove(0);
	triangles->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	flush();
	EXPECT_EQ(brush_of(mesh_shape).faces.size(), 1);
	end_allocation_capped_body();
}

TEST_F(CSGShapeTest, MeshSurfacesNormalsAndTangents) {
	const Ref<Material> m = material();
	CSGBox *box = add<CSGBox>(root());
	box->set_material(m);
	CSGBox *plain = add<CSGBox>(box);
	plain->set_transform(Transform(Basis(), Vector3(4, 0, 0)));
	CSGBox *inverted = add<CSGBox>(root());
	inverted->set_invert_faces(true);
	inverted->set_calculate_tangents(false);
	flush();

	const Ref<ArrayMesh> mesh = box->get_meshes()[1];
	ASSERT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(mesh->surface_get_material(0), m);
	EXPECT_TRUE(mesh->surface_get_material(1).is_null());
	const Array arrays = mesh->surface_get_arrays(0);
	const PoolVector<Vector3> normals = arrays[Mesh::ARRAY_NORMAL];
	ASSERT_EQ(normals.size(), 36);
	EXPECT_TRUE(normals[0].is_equal_approx(Vector3(1, 0, 0)));
	EXPECT_EQ(PoolVector<float>(arrays[Mesh::ARRAY_TANGENT]).size(), 36 * 4);
	EXPECT_EQ(box->get_base(), mesh->get_rid());

	// Inverted: corners two and three swap and the normals turn inwards.
	const Ref<ArrayMesh> inv_mesh = inverted->get_meshes()[1];
	const Array inv = inv_mesh->surface_get_arrays(0);
	const PoolVector<Vector3> inv_vertices = inv[Mesh::ARRAY_VERTEX];
	const CSGBrush brush = brush_of(inverted);
	EXPECT_EQ(inv_vertices[1], brush.faces[0].vertices[2]);
	EXPECT_EQ(inv_vertices[2], brush.faces[0].vertices[1]);
	EXPECT_TRUE(PoolVector<Vector3>(inv[Mesh::ARRAY_NORMAL])[0].is_equal_approx(Vector3(-1, 0, 0)));
	EXPECT_EQ(inv[Mesh::ARRAY_TANGENT].get_type(), Variant::NIL);
	EXPECT_EQ(inverted->get_brush_faces()[1], brush.faces[0].vertices[1]);

	// Smooth faces share the summed normal at a common corner.
	CSGCylinder *cylinder = add<CSGCylinder>(root());
	flush();
	const Ref<ArrayMesh> cyl_mesh = cylinder->get_meshes()[1];
	const Array cyl = cyl_mesh->surface_get_arrays(0);
	const PoolVector<Vector3> cv = cyl[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector3> cn = cyl[Mesh::ARRAY_NORMAL];
	for (int i = 0; i < cv.size(); i++) {
		for (int j = 0; j < cv.size(); j++) {
			// Side corners at one position, on faces that are both smooth (the first two per segment).
			if (cv[i] == cv[j] && (i / 3) % 4 < 2 && (j / 3) % 4 < 2) {
				EXPECT_TRUE(cn[i].is_equal_approx(cn[j]));
			}
		}
	}
}

TEST_F(CSGShapeTest, CollisionAnswersRayQueries) {
	CSGBox *box = add<CSGBox>(root());
	CSGCylinder *hole = add<CSGCylinder>(box);
	hole->set_operation(CSGShape::OPERATION_SUBTRACTION);
	hole->set_height(4);
	hole->set_radius(0.5);
	box->set_use_collision(true);
	box->set_collision_layer_bit(3, true);
	EXPECT_EQ(box->get_collision_layer(), 9u);
	EXPECT_TRUE(box->get_collision_layer_bit(3));
	ASSERT_TRUE(box->get_collision_body().is_valid());
	flush();

	Vector3 at;
	EXPECT_EQ(ray(Vector3(0.8, 5, 0), Vector3(0.8, -5, 0), 0xFFFFFFFF, &at), box->get_instance_id());
	EXPECT_NEAR(at.y, 1, 1e-4);
	EXPECT_EQ(ray(Vector3(0, 5, 0), Vector3(0, -5, 0)), 0u); // down the bore
	EXPECT_EQ(ray(Vector3(0.8, 5, 0), Vector3(0.8, -5, 0), 2), 0u); // layer 1 | 8 only

	// The body follows the node.
	box->set_global_transform(Transform(Basis(), Vector3(10, 0, 0)));
	EXPECT_EQ(ray(Vector3(10.8, 5, 0), Vector3(10.8, -5, 0)), box->get_instance_id());

	// Child shapes keep no body; switching off frees it at once.
	hole->set_use_collision(true);
	EXPECT_FALSE(hole->get_collision_body().is_valid());
	box->set_use_collision(false);
	EXPECT_FALSE(box->get_collision_body().is_valid());
	EXPECT_EQ(ray(Vector3(10.8, 5, 0), Vector3(10.8, -5, 0)), 0u);

	// Out-of-range bits are refused.
	box->set_collision_mask_bit(32, true);
	EXPECT_EQ(box->get_collision_mask(), 1u);
	EXPECT_FALSE(box->get_collision_mask_bit(-1));
}

// The merge converts the operation to the brush's own enumeration, which
// has no fixed type: a stored number outside it would reach the next build.
TEST_F(CSGShapeTest, OperationsOutsideTheEnumerationAreRefused) {
	CSGBox *box = add<CSGBox>(root());
	box->set_operation(CSGShape::OPERATION_SUBTRACTION);
	for (int number : { -1, int(CSGShape::OPERATION_SUBTRACTION) + 1, 1 << 20 }) {
		SCOPED_TRACE(number);
		errors.clear();
		box->set("operation", number);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(box->get_operation(), CSGShape::OPERATION_SUBTRACTION);
	}
}

// Bit numbers name the 32 bits of the layer and the mask: any other is
// refused, sets nothing and reads as clear.
TEST_F(CSGShapeTest, BitNumbersOutsideTheLayerAndMaskAreRefused) {
	CSGBox *box = add<CSGBox>(root());
	for (int bit : { -1, 32, 33 }) {
		SCOPED_TRACE(bit);
		errors.clear();
		box->set_collision_layer_bit(bit, true);
		box->set_collision_mask_bit(bit, true);
		EXPECT_FALSE(box->get_collision_layer_bit(bit));
		EXPECT_FALSE(box->get_collision_mask_bit(bit));
		EXPECT_EQ(errors.count(), 4u);
		EXPECT_EQ(box->get_collision_layer(), 1u);
		EXPECT_EQ(box->get_collision_mask(), 1u);
	}
}

// A script's NaN or infinite size or transform: the root shows and collides
// with nothing, where it drew and handed the physics server corners at NaN.
TEST_F(CSGShapeTest, NonFiniteGeometryLeavesTheRootEmpty) {
	for (float value : { float(NAN), INFINITY, -INFINITY }) {
		SCOPED_TRACE(value);
		// A root's own geometry, and the first child's that a node without a
		// brush of its own takes as it is.
		CSGBox *box = add<CSGBox>(root());
		box->set_height(value);
		CSGTorus *holder = add<CSGTorus>(root());
		holder->set_inner_radius(holder->get_outer_radius()); // no brush of its own
		add<CSGBox>(holder)->set_transform(Transform(Basis().scaled(Vector3(1, value, 1)), Vector3()));
		for (CSGShape *shape : { (CSGShape *)box, (CSGShape *)holder }) {
			shape->set_use_collision(true);
		}
		errors.clear();
		flush();
		for (CSGShape *shape : { (CSGShape *)box, (CSGShape *)holder }) {
			EXPECT_EQ(brush_of(shape).faces.size(), 0);
			EXPECT_EQ(shape->get_aabb(), AABB());
			ASSERT_EQ(shape->get_meshes().size(), 2);
			EXPECT_EQ(Ref<ArrayMesh>(shape->get_meshes()[1])->get_surface_count(), 0);
		}
		EXPECT_EQ(errors.count(), 2u);
		EXPECT_TRUE(errors.has("CSG node geometry with a non-finite vertex is left empty."));
		errors.clear();
		EXPECT_EQ(ray(Vector3(0, 5, 0), Vector3(0, -5, 0)), 0u);
		EXPECT_EQ(errors.count(), 0u);
		root()->remove_child(box);
		root()->remove_child(holder);
		memdelete(box);
		memdelete(holder);
		flush();
	}
}

TEST_F(CSGShapeTest, PropertyFilterAndRegistry) {
	CSGBox *box = add<CSGBox>(root());
	CSGSphere *child = add<CSGSphere>(box);
	auto usage = [](Object *p_object, const char *p_name) {
		List<PropertyInfo> list;
		p_object->get_property_list(&list);
		for (const List<PropertyInfo>::Element *e = list.front(); e; e = e->next()) {
			if (e->get().name == p_name) {
				return int(e->get().usage);
			}
		}
		return -1;
	};
	EXPECT_EQ(usage(child, "use_collision"), PROPERTY_USAGE_NOEDITOR);
	EXPECT_EQ(usage(child, "collision_mask"), PROPERTY_USAGE_NOEDITOR);
	EXPECT_EQ(usage(box, "collision_layer"), 1048581);
	EXPECT_EQ(usage(box, "use_collision"), PROPERTY_USAGE_DEFAULT);
	box->set_use_collision(true);
	EXPECT_EQ(usage(box, "collision_layer"), PROPERTY_USAGE_DEFAULT);

	for (const char *name : { "CSGBox", "CSGSphere", "CSGCylinder", "CSGTorus", "CSGMesh", "CSGCombiner" }) {
		Object *made = ClassDB::instance(name);
		ASSERT_NE(made, nullptr) << name;
		EXPECT_TRUE(made->is_class("CSGShape"));
		memdelete(made);
	}
	EXPECT_FALSE(ClassDB::can_instance("CSGShape"));
	EXPECT_FALSE(ClassDB::can_instance("CSGPrimitive"));
	EXPECT_EQ(String(ClassDB::get_parent_class("CSGCombiner")), "CSGShape");
	EXPECT_EQ(String(ClassDB::get_parent_class("CSGTorus")), "CSGPrimitive");
	EXPECT_TRUE(ClassDB::has_method("CSGShape", "_update_shape"));
}

} // namespace QV_TEST_UNIT
