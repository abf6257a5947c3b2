// Lights, reflection probes and lightmap captures in the 2.1 driver's
// storage: their starting values, which changes raise a light's version
// and tell its instances, their boxes and the capture's cells.

#include "tests/drivers/gles2/storage_gles2_fixture.h"
#include "tests/drivers/old_gi_toggle_warning.h"

#include <cstring>
#include <functional>

namespace QV_TEST_UNIT {

// Runs lights, reflection probes and lightmap captures through the storage's public calls and
// reads back values, boxes, versions and reports. A TestInstance hooked to a light or probe counts
// what it is told, so a setter is judged both by what it stores and by whether it notifies. The
// error list is shared by the steps of a test, so a step that provokes reports clears them before
// the next count. Settings also carry over: the table of changes leaves the spot with a range of
// 10, and the box checks after it rely on that.
typedef RedoruRezize RZ;

TEST_F(GLES2StorageTest, LightVersionsBoxesAndDefaults) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID light = storage->light_create(RZ::LIGHT_SPOT);
	EXPECT_EQ(storage->get_base_type(light), RZ::INSTANCE_LIGHT);
	TestInstance instance;
	instance.base_type = RZ::INSTANCE_LIGHT;
	// The counters move only through this link, so it has to be in place before the first change
	// is measured.
	storage->instance_add_dependency(light, &instance);
	// In the order of LightParam. A parameter added to the enum without a number here would be
	// expected to start at 0, since missing array entries are zero.
	const float starts[RZ::LIGHT_PARAM_MAX] = { 1, 1, 0.5f, 1, 1, 45, 1, 45, 0, 0.1f, 0.3f, 0.6f, 0.1f, 0.02f, 0.1f };
	for (int i = 0; i < RZ::LIGHT_PARAM_MAX; i++) {
		EXPECT_FLOAT_EQ(storage->light_get_param(light, RZ::LightParam(i)), starts[i]) << i;
	}
	EXPECT_EQ(storage->light_get_color(light), Color(1, 1, 1, 1));
	EXPECT_EQ(storage->light_get_bake_mode(light), RZ::LIGHT_BAKE_INDIRECT);

	// Each change: does it raise the version (and tell the instance)?
	const struct {
		const char *what;
		// Captures by reference and runs only when the loop calls it, after the version and the
		// counter have been noted.
		std::function<void()> change;
		// True stands for exactly one step of the version and one box notice, false for neither. A
		// setter that did only one of the two fails its row.
		bool versioned;
	} changes[] = {
		{ "energy", [&] { storage->light_set_param(light, RZ::LIGHT_PARAM_ENERGY, 2); }, false },
		{ "range", [&] { storage->light_set_param(light, RZ::LIGHT_PARAM_RANGE, 10); }, true },
		{ "shadow bias", [&] { storage->light_set_param(light, RZ::LIGHT_PARAM_SHADOW_BIAS, 0.5f); }, true },
		{ "colour", [&] { storage->light_set_color(light, Color(1, 0, 0)); }, false },
		{ "negative", [&] { storage->light_set_negative(light, true); }, false },
		{ "shadow", [&] { storage->light_set_shadow(light, true); }, true },
		{ "cull mask", [&] { storage->light_set_cull_mask(light, 3); }, true },
		{ "depth range", [&] { storage->light_directional_set_shadow_depth_range_mode(light, RZ::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED); }, false },
		{ "blend splits", [&] { storage->light_directional_set_blend_splits(light, true); }, true },
	};
	for (const auto &c : changes) {
		// Read anew for each row, so a row is measured against the state the row before it left:
		// energy keeps both numbers, then range raises each by one.
		const uint64_t version = storage->light_get_version(light);
		const int told = instance.aabb_changes;
		c.change();
		EXPECT_EQ(storage->light_get_version(light), version + (c.versioned ? 1 : 0)) << c.what;
		EXPECT_EQ(instance.aabb_changes, told + (c.versioned ? 1 : 0)) << c.what;
	}
	EXPECT_TRUE(storage->light_has_shadow(light));
	EXPECT_TRUE(storage->light_directional_get_blend_splits(light));

	// A spot of range 10 and 45 degrees.
	EXPECT_EQ(storage->light_get_aabb(light), AABB(Vector3(-10, -10, -10), Vector3(20, 20, 10)));
	// The angle goes to radians in double and is rounded once to float for
	// the tangent: at these angles that gives a side one float step above a
	// conversion made in float.
	const struct {
		// The side is 10 * tan(angle), about 2.4008 for 13.5 degrees and 5.0953 for 27. It is
		// written as a hex float because the boxes are compared exactly and a decimal could hide a
		// difference in the last bit.
		float angle, side;
	} spots[] = { { 13.5f, 0x1.334d02p+1f }, { 27.0f, 0x1.4618a8p+2f } };
	for (const auto &spot : spots) {
		storage->light_set_param(light, RZ::LIGHT_PARAM_SPOT_ANGLE, spot.angle);
		const AABB box = storage->light_get_aabb(light);
		EXPECT_EQ(box.position, Vector3(-spot.side, -spot.side, -10)) << spot.angle;
		// Doubling a float changes only its exponent, so 2 * side adds no rounding of its own.
		EXPECT_EQ(box.size, Vector3(2 * spot.side, 2 * spot.side, 10)) << spot.angle;
	}
	const RID omni = storage->light_create(RZ::LIGHT_OMNI);
	storage->light_set_param(omni, RZ::LIGHT_PARAM_RANGE, 3);
	EXPECT_EQ(storage->light_get_aabb(omni), AABB(Vector3(-3, -3, -3), Vector3(6, 6, 6)));
	const RID sun = storage->light_create(RZ::LIGHT_DIRECTIONAL);
	// A directional light has no extent of its own, so its box stays the empty one.
	EXPECT_EQ(storage->light_get_aabb(sun), AABB());

	// A parameter past the table, or below it, is refused by the index
	// guard; the reading is refused the same way.
	const uint64_t version = storage->light_get_version(light);
	// 15 is the first index past the table and -1 the last one below it; the cast gets both past
	// the enum type.
	for (int param : { 15, -1 }) {
		const std::string report = "Index p_param = " + std::to_string(param) + " is out of bounds (RedoruRezize::LIGHT_PARAM_MAX = 15).";
		storage->light_set_param(light, RZ::LightParam(param), 1);
		EXPECT_EQ(storage->light_get_version(light), version);
		// Counts everything since the last clear, so in the first round a stray report from the
		// steps above would fail here too.
		EXPECT_EQ(errors->count(), 1u);
		EXPECT_TRUE(errors->has_from("light_set_param", report)) << param;
		errors->clear();
		// A refused reading falls back to zero, which a caller can't tell from a stored zero
		// except by the report.
		EXPECT_EQ(storage->light_get_param(light, RZ::LightParam(param)), 0.0f);
		EXPECT_TRUE(errors->has_from("light_get_param", report)) << param;
		EXPECT_EQ(errors->count(), 1u);
		errors->clear();
	}

	// The old switch warns once per run (here, unless another test used it
	// first) and sets the bake mode.
	storage->light_set_use_gi(light, false);
	storage->light_set_use_gi(light, true);
	// The last call on each light decides what is checked below: the spot ends with true and so
	// has the indirect bake mode, the sun ends with false and so answers that it uses no GI.
	storage->light_set_use_gi(sun, false);
	EXPECT_EQ(old_gi_toggle_warning::add(*errors), 1);
	EXPECT_EQ(storage->light_get_bake_mode(light), RZ::LIGHT_BAKE_INDIRECT);
	EXPECT_FALSE(storage->light_get_use_gi(sun));
	errors->clear();

	// A handle that names no light still gets a usable enum value, the cube mode, along with the
	// report.
	EXPECT_EQ(storage->light_omni_get_shadow_mode(RID()), RZ::LIGHT_OMNI_SHADOW_CUBE);
	EXPECT_TRUE(errors->has("Condition \"!light\" is true. Returned: RedoruRezize::LIGHT_OMNI_SHADOW_CUBE"));
	errors->clear();

	// The instance is a local that outlives the light, so freeing the light has to tell it once
	// and take it out of the list.
	storage->free(light);
	EXPECT_EQ(instance.removed, 1);
	EXPECT_FALSE(instance.dependency_item.in_list());
	storage->free(omni);
	storage->free(sun);
}

TEST_F(GLES2StorageTest, ReflectionProbesAndLightmapCaptures) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID probe = storage->reflection_probe_create();
	EXPECT_EQ(storage->get_base_type(probe), RZ::INSTANCE_REFLECTION_PROBE);
	EXPECT_EQ(storage->reflection_probe_get_resolution(probe), 128);
	EXPECT_EQ(storage->reflection_probe_get_update_mode(probe), RZ::REFLECTION_PROBE_UPDATE_ONCE);
	EXPECT_EQ(storage->reflection_probe_get_cull_mask(probe), 0xFFFFFu);
	// Extents are half sizes around the origin: the starting 1 gives a box 2 long on each axis,
	// and (2, 3, 4) further down gives one from (-2, -3, -4) that is (4, 6, 8) long.
	EXPECT_EQ(storage->reflection_probe_get_aabb(probe), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	TestInstance instance;
	instance.base_type = RZ::INSTANCE_REFLECTION_PROBE;
	storage->instance_add_dependency(probe, &instance);
	storage->reflection_probe_set_intensity(probe, 2);
	// Intensity changes neither the box nor whether shadows are drawn, so the instance hears
	// nothing.
	EXPECT_EQ(instance.aabb_changes, 0);
	storage->reflection_probe_set_extents(probe, Vector3(2, 3, 4));
	storage->reflection_probe_set_enable_shadows(probe, true);
	// One notice for the extents and one for the shadow switch, although the switch leaves the box
	// as it was.
	EXPECT_EQ(instance.aabb_changes, 2);
	EXPECT_EQ(storage->reflection_probe_get_aabb(probe), AABB(Vector3(-2, -3, -4), Vector3(4, 6, 8)));
	EXPECT_TRUE(storage->reflection_probe_renders_shadows(probe));
	storage->free(probe);
	EXPECT_EQ(instance.removed, 1);

	const RID capture = storage->lightmap_capture_create();
	EXPECT_EQ(storage->get_base_type(capture), RZ::INSTANCE_LIGHTMAP_CAPTURE);
	EXPECT_EQ(storage->lightmap_capture_get_octree_cell_subdiv(capture), 1);
	EXPECT_TRUE(storage->lightmap_capture_get_octree(capture).size() == 0);
	PoolVector<uint8_t> cells;
	// Two cells of 72 bytes each. The values 0 to 143 are all different, so a moved or dropped
	// byte shows up in the comparison below.
	cells.resize(144);
	for (int i = 0; i < 144; i++) {
		cells.write()[i] = uint8_t(i);
	}
	storage->lightmap_capture_set_octree(capture, cells);
	// Points at the capture's own list. It is read again after the refused calls to see that the
	// two cells survived, and must not be used once the capture is freed.
	const PoolVector<RasterizerStorage::LightmapCaptureOctree> *stored = storage->lightmap_capture_get_octree_ptr(capture);
	ASSERT_TRUE(stored);
	EXPECT_EQ(stored->size(), 2);
	const PoolVector<uint8_t> back = storage->lightmap_capture_get_octree(capture);
	ASSERT_EQ(back.size(), 144);
	EXPECT_EQ(memcmp(back.read().ptr(), cells.read().ptr(), 144), 0);
	const char *refused = "Condition \"p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0\" is true.";
	PoolVector<uint8_t> odd;
	// 100 is no multiple of the 72 byte cell (28 bytes are left over), which trips the second half
	// of the condition; the empty array after it trips the first half.
	odd.resize(100);
	storage->lightmap_capture_set_octree(capture, odd);
	EXPECT_TRUE(errors->has(refused));
	storage->lightmap_capture_set_octree(capture, PoolVector<uint8_t>());
	EXPECT_EQ(stored->size(), 2);
	errors->clear();
	storage->lightmap_capture_set_energy(capture, 3);
	EXPECT_FLOAT_EQ(storage->lightmap_capture_get_energy(capture), 3);
	storage->free(capture);

	// Types this storage keeps no lists for are refused, both ways: none,
	// and the particles and GI probes the 2.1 driver does not make.
	const RZ::InstanceType unlisted[] = { RZ::INSTANCE_NONE, RZ::INSTANCE_PARTICLES, RZ::INSTANCE_GI_PROBE };
	for (RZ::InstanceType type : unlisted) {
		TestInstance stray;
		stray.base_type = type;
		// Adds first, then removes, with the same unlinked instance. Only its base type differs
		// from one outer round to the next; the capture itself was freed above.
		for (int remove = 0; remove < 2; remove++) {
			errors->clear();
			if (remove) {
				storage->instance_remove_dependency(capture, &stray);
			} else {
				storage->instance_add_dependency(capture, &stray);
			}
			EXPECT_EQ(errors->last(), "Method failed.") << int(type) << (remove ? " remove" : " add");
		}
	}
	errors->clear();
}

} // namespace QV_TEST_UNIT
