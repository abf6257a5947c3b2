// MultiMesh over the GLES3 storage: the formats fixed while instances
// exist, the counts' guards, per-instance values (8-bit quantised or
// float), the saved arrays with their size checks, and a file trip.

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/multi_mesh.h"
#include "tests/scene/resources/mesh_fixture.h"
#include "tests/support/temp_dir.h"

namespace QV_TEST_UNIT {

namespace {

using MultiMeshTest = MeshGLFixture;

Ref<MultiMesh> make_multimesh(MultiMesh::TransformFormat p_transform, MultiMesh::ColorFormat p_color, MultiMesh::CustomDataFormat p_custom, int p_count) {
	Ref<MultiMesh> mm;
	mm.instance();
	mm->set_transform_format(p_transform);
	mm->set_color_format(p_color);
	mm->set_custom_data_format(p_custom);
	mm->set_instance_count(p_count);
	return mm;
}

} // namespace

TEST_F(MultiMeshTest, FormatsCountsAndInstanceValues) {
	Ref<MultiMesh> mm;
	mm.instance();
	EXPECT_EQ(mm->get_transform_format(), MultiMesh::TRANSFORM_2D);
	EXPECT_EQ(mm->get_color_format(), MultiMesh::COLOR_NONE);
	EXPECT_EQ(mm->get_visible_instance_count(), -1);
	for (const char *array : { "transform_array", "transform_2d_array", "color_array", "custom_data_array" }) {
		EXPECT_EQ(Array(mm->get(array)).size(), 0) << array;
	}

	mm->set_instance_count(10);
	mm->set_transform_format(MultiMesh::TRANSFORM_3D);
	EXPECT_EQ(errors.last(), "Condition \"instance_count > 0\" is true.");
	EXPECT_EQ(mm->get_transform_format(), MultiMesh::TRANSFORM_2D);
	mm->set_instance_count(0);
	mm->set_transform_format(MultiMesh::TRANSFORM_3D);
	EXPECT_EQ(mm->get_transform_format(), MultiMesh::TRANSFORM_3D);

	// A format without a name, as a file may give it: kept as it is and
	// handed to the server with the count, which allocates it (laid out as
	// 3D, without colour or without custom data) without a report.
	const struct {
		const char *property;
		int value;
	} cases[] = {
		{ "transform_format", 2 },
		{ "color_format", 5 },
		{ "custom_data_format", -1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.property);
		Ref<MultiMesh> odd;
		odd.instance();
		errors.clear();
		odd->set(c.property, c.value);
		EXPECT_EQ(odd->get(c.property), Variant(c.value));
		odd->set_instance_count(2);
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(odd->get_instance_count(), 2);
		EXPECT_EQ(RedoruRezize::get_singleton()->multimesh_get_instance_count(odd->get_rid()), 2);
	}

	errors.clear();
	mm->set_instance_count(-1);
	mm->set_visible_instance_count(-2);
	EXPECT_EQ(errors.count(), 2u);
	mm->set_visible_instance_count(50);
	EXPECT_EQ(mm->get_visible_instance_count(), 50);
	Ref<MultiMesh> coloured = make_multimesh(MultiMesh::TRANSFORM_3D, MultiMesh::COLOR_8BIT, MultiMesh::CUSTOM_DATA_FLOAT, 3);
	const Transform moved(Basis(Vector3(0, 1, 0), 0.5), Vector3(1, 2, 3));
	coloured->set_instance_transform(1, moved);
	coloured->set_instance_color(1, Color(0.5, 0.25, 1, 1));
	coloured->set_instance_custom_data(1, Color(-2, 0.123, 7, 0));
	EXPECT_TRUE(coloured->get_instance_transform(1).is_equal_approx(moved));
	const Color c = coloured->get_instance_color(1);
	EXPECT_NEAR(c.r, 0.5, 1.0 / 255);
	EXPECT_EQ(c.r * 255, Math::round(c.r * 255)); // quantised to bytes
	EXPECT_EQ(coloured->get_instance_custom_data(1), Color(-2, 0.123, 7, 0)); // floats kept
	EXPECT_EQ(coloured->get_instance_color(0), Color(1, 1, 1, 1)); // a new instance: white

	// The same count keeps the values; another resets them.
	coloured->set_instance_count(3);
	EXPECT_TRUE(coloured->get_instance_transform(1).is_equal_approx(moved));
	coloured->set_instance_count(4);
	EXPECT_EQ(coloured->get_instance_transform(1), Transform());
	// The server guards the index and the format.
	errors.clear();
	coloured->set_instance_transform_2d(0, Transform2D());
	EXPECT_EQ(errors.last(), "Condition \"multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D\" is true.");

	// The bulk array: 12 transform floats, one colour float, four custom.
	PoolVector<float> bulk;
	for (int i = 0; i < 4; i++) {
		const float row[17] = { 1, 0, 0, float(i), 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 2, 3, 4 };
		for (float f : row) {
			bulk.push_back(f);
		}
	}
	coloured->set_as_bulk_array(bulk);
	EXPECT_EQ(coloured->get_instance_transform(3).origin, Vector3(3, 0, 0));
	EXPECT_EQ(coloured->get_instance_custom_data(2), Color(1, 2, 3, 4));
}

TEST_F(MultiMeshTest, SavedArraysAreCheckedAndRoundTrip) {
	Ref<MultiMesh> mm = make_multimesh(MultiMesh::TRANSFORM_3D, MultiMesh::COLOR_FLOAT, MultiMesh::CUSTOM_DATA_NONE, 2);
	PoolVector<Vector3> nine;
	for (int i = 0; i < 9; i++) {
		nine.push_back(i % 4 == 3 ? Vector3(i, 0, 0) : Vector3(i % 4 == 0, i % 4 == 1, i % 4 == 2));
	}
	mm->set("transform_array", nine); // 9 / 4 = 2: the ninth ignored
	EXPECT_EQ(mm->get_instance_transform(1).origin, Vector3(7, 0, 0));
	errors.clear();
	PoolVector<Vector3> seven = nine;
	seven.resize(7);
	mm->set("transform_array", seven);
	EXPECT_EQ(errors.last(), "Condition \"(len / 4) != instance_count\" is true.");
	mm->set("transform_2d_array", pool_of<Vector2>({ Vector2() })); // the other kind: ignored
	mm->set("color_array", PoolVector<Color>()); // empty: ignored
	mm->set("color_array", pool_of<Color>({ Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1) }));
	EXPECT_EQ(errors.last(), "Condition \"len != instance_count\" is true.");
	EXPECT_EQ(errors.count(), 2u);
	mm->set("color_array", pool_of<Color>({ Color(1, 0, 0), Color(0.2, 0.4, 0.6, 0.8) }));

	TempDir dir;
	for (const char *ext : { ".tres", ".res" }) {
		const String path = dir.str() + "/crowd" + ext;
		ASSERT_EQ(ResourceSaver::save(path, mm), OK) << ext;
		const Ref<MultiMesh> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << ext;
		EXPECT_EQ(back->get_transform_format(), MultiMesh::TRANSFORM_3D);
		EXPECT_EQ(back->get_color_format(), MultiMesh::COLOR_FLOAT);
		EXPECT_EQ(back->get_instance_count(), 2);
		EXPECT_EQ(PoolVector<Vector3>(back->get("transform_array")).size(), 8);
		EXPECT_EQ(PoolVector<Vector2>(back->get("transform_2d_array")).size(), 0);
		EXPECT_EQ(back->get_instance_transform(1), mm->get_instance_transform(1));
		EXPECT_EQ(back->get_instance_color(1), Color(0.2, 0.4, 0.6, 0.8));
	}
}

// A count whose floats no server array holds, as a file may give it: stored
// as given while the server refuses it (its report) and keeps the instances
// it had. The saved arrays then hold those instances, with one report each,
// not the count's worth of gigabytes read back one failing call at a time.
TEST_F(MultiMeshTest, CountTheServerRefusesIsStoredAndSavesWhatTheServerHolds) {
	Ref<MultiMesh> mm = make_multimesh(MultiMesh::TRANSFORM_3D, MultiMesh::COLOR_FLOAT, MultiMesh::CUSTOM_DATA_FLOAT, 3);
	mm->set_instance_transform(1, Transform(Basis(), Vector3(1, 2, 3)));
	Ref<MultiMesh> flat = make_multimesh(MultiMesh::TRANSFORM_2D, MultiMesh::COLOR_NONE, MultiMesh::CUSTOM_DATA_NONE, 0);
	Ref<MultiMesh> bare = make_multimesh(MultiMesh::TRANSFORM_3D, MultiMesh::COLOR_NONE, MultiMesh::CUSTOM_DATA_NONE, 0);
	errors.clear();
	mm->set_instance_count(50000000);
	flat->set_instance_count(100000000);
	bare->set_instance_count(50000000);
	ASSERT_EQ(mm->get_instance_count(), 50000000);
	ASSERT_EQ(flat->get_instance_count(), 100000000);
	ASSERT_EQ(bare->get_instance_count(), 50000000);
	ASSERT_EQ(errors.count(), 3u);
	for (const CapturedError &e : errors.errors) {
		EXPECT_EQ(e.function, "multimesh_allocate");
		EXPECT_EQ(e.message, "Too many multimesh instances for one array.");
	}
	EXPECT_EQ(RedoruRezize::get_singleton()->multimesh_get_instance_count(mm->get_rid()), 3);

	errors.clear();
	const PoolVector<Vector3> xforms = mm->get("transform_array");
	ASSERT_EQ(xforms.size(), 12);
	EXPECT_EQ(xforms[7], Vector3(1, 2, 3));
	EXPECT_EQ(PoolVector<Color>(mm->get("color_array")).size(), 3);
	EXPECT_EQ(PoolVector<Color>(mm->get("custom_data_array")).size(), 3);
	EXPECT_EQ(PoolVector<Vector2>(flat->get("transform_2d_array")).size(), 0);
	EXPECT_EQ(PoolVector<Vector3>(bare->get("transform_array")).size(), 0);
	EXPECT_EQ(errors.count(), 5u);
	EXPECT_EQ(errors.errors[0].function, "_get_transform_array");
}

} // namespace QV_TEST_UNIT
