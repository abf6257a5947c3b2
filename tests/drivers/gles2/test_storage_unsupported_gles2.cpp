// What the 2.1 driver answers for the objects it cannot make (GPU
// particles, GI probes and their data, radiance cube maps, reflection
// atlases, GI probe instances): no handle, and the values of an object
// that does nothing, without a report, whatever handle a caller passes on.

#include "tests/drivers/gles2/gl2_test_context.h"

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include <functional>

namespace QV_TEST_UNIT {

// Adds nothing to GLES2DriverTest: the empty subclass only gives these tests a suite name of their
// own, while driver, storage and errors come from the base.
class GLES2UnsupportedTest : public GLES2DriverTest {};

// The same table of getters and create calls is asked twice, before and after a run of setters.
// The reports are checked once at the end, so one made by either round or by a setter fails the
// test.
TEST_F(GLES2UnsupportedTest, EveryCallAnswersTheEmptyValueWithoutAReport) {
	GL2_TEST_REQUIRE_CONTEXT();
	typedef RasterizerStorage RS;
	RasterizerScene *scene = driver->scene;
	// A real cube map: even a valid source gives no radiance map here.
	const RID cube = storage->texture_create();
	storage->texture_allocate(cube, 4, 4, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_CUBEMAP, 0);
	// Drops whatever making the cube reported, so that the check near the end counts only the
	// calls under test.
	errors->clear();

	// A default RID is also what the create calls in the table are expected to answer, so it
	// stands for the handle a caller would be holding.
	const RID none;
	const struct {
		const char *call;
		// The call sits in a lambda so that it runs afresh in each round; a plain value would be
		// computed once, while the table is built. The captures are by reference, so cube must
		// still be alive whenever a case is asked.
		std::function<Variant()> answer;
		Variant expected;
	} cases[] = {
		{ "particles_create", [&] { return Variant(storage->particles_create()); }, Variant(RID()) },
		{ "particles_get_draw_pass_mesh", [&] { return Variant(storage->particles_get_draw_pass_mesh(none, 0)); }, Variant(RID()) },
		{ "particles_get_draw_passes", [&] { return Variant(storage->particles_get_draw_passes(none)); }, Variant(0) },
		{ "particles_get_emitting", [&] { return Variant(storage->particles_get_emitting(none)); }, Variant(false) },
		{ "particles_is_inactive", [&] { return Variant(storage->particles_is_inactive(none)); }, Variant(true) },
		{ "particles_get_current_aabb", [&] { return Variant(storage->particles_get_current_aabb(none)); }, Variant(AABB()) },
		{ "particles_get_aabb", [&] { return Variant(storage->particles_get_aabb(none)); }, Variant(AABB()) },
		{ "gi_probe_create", [&] { return Variant(storage->gi_probe_create()); }, Variant(RID()) },
		{ "gi_probe_dynamic_data_create", [&] { return Variant(storage->gi_probe_dynamic_data_create(4, 4, 4, RS::GI_PROBE_UNCOMPRESSED)); }, Variant(RID()) },
		{ "gi_probe_get_bounds", [&] { return Variant(storage->gi_probe_get_bounds(none)); }, Variant(AABB()) },
		{ "gi_probe_get_to_cell_xform", [&] { return Variant(storage->gi_probe_get_to_cell_xform(none)); }, Variant(Transform()) },
		{ "gi_probe_get_dynamic_data", [&] { return Variant(storage->gi_probe_get_dynamic_data(none)); }, Variant(PoolVector<int>()) },
		{ "gi_probe_get_dynamic_range", [&] { return Variant(storage->gi_probe_get_dynamic_range(none)); }, Variant(0) },
		{ "gi_probe_get_version", [&] { return Variant(storage->gi_probe_get_version(none)); }, Variant(0) },
		{ "gi_probe_get_dynamic_data_get_preferred_compression", [&] { return Variant(int(storage->gi_probe_get_dynamic_data_get_preferred_compression())); }, Variant(int(RS::GI_PROBE_UNCOMPRESSED)) },
		{ "gi_probe_get_cell_size", [&] { return Variant(storage->gi_probe_get_cell_size(none)); }, Variant(0.0) },
		{ "gi_probe_get_energy", [&] { return Variant(storage->gi_probe_get_energy(none)); }, Variant(0.0) },
		{ "gi_probe_get_bias", [&] { return Variant(storage->gi_probe_get_bias(none)); }, Variant(0.0) },
		{ "gi_probe_get_normal_bias", [&] { return Variant(storage->gi_probe_get_normal_bias(none)); }, Variant(0.0) },
		{ "gi_probe_get_propagation", [&] { return Variant(storage->gi_probe_get_propagation(none)); }, Variant(0.0) },
		{ "gi_probe_is_interior", [&] { return Variant(storage->gi_probe_is_interior(none)); }, Variant(false) },
		{ "gi_probe_is_compressed", [&] { return Variant(storage->gi_probe_is_compressed(none)); }, Variant(false) },
		{ "texture_create_radiance_cubemap", [&] { return Variant(storage->texture_create_radiance_cubemap(cube, 4)); }, Variant(RID()) },
		{ "gi_probe_instance_create", [&] { return Variant(scene->gi_probe_instance_create()); }, Variant(RID()) },
		{ "reflection_atlas_create", [&] { return Variant(scene->reflection_atlas_create()); }, Variant(RID()) },
	};
	auto expect_empty_answers = [&](const char *p_when) {
		for (const auto &c : cases) {
			// Asked once per round, so both checks and the failure message speak of the same
			// answer.
			const Variant answer = c.answer();
			// The type is checked apart from the value: an int 0 where a real 0.0 is expected
			// fails here even if the two compare equal.
			EXPECT_EQ(answer.get_type(), c.expected.get_type()) << c.call << " " << p_when;
			// The text from utf8() is a temporary that lives until the end of this statement, long
			// enough for the message to copy it.
			EXPECT_TRUE(answer == c.expected) << c.call << " " << p_when << ": " << String(answer).utf8().get_data();
		}
	};
	expect_empty_answers("at first");
	// Setting up the empty handle as a caller would changes nothing.
	storage->particles_set_emitting(none, true);
	// The table has no getter for the amount, so this call is only held to making no report.
	storage->particles_set_amount(none, 8);
	// A unit box differs from the empty AABB() in the table, so a stored one would show in the
	// second round. The draw passes, energy and interior flag are likewise set to values other
	// than the expected 0, 0.0 and false.
	storage->particles_set_custom_aabb(none, AABB(Vector3(), Vector3(1, 1, 1)));
	storage->particles_set_draw_passes(none, 2);
	storage->particles_restart(none);
	storage->gi_probe_set_bounds(none, AABB(Vector3(), Vector3(1, 1, 1)));
	storage->gi_probe_set_energy(none, 2.0f);
	storage->gi_probe_set_interior(none, true);
	// The data pointer is null, so the call passes only if it leaves the data unread.
	storage->gi_probe_dynamic_data_update(none, 0, 1, 0, nullptr);
	expect_empty_answers("after the setters");
	EXPECT_TRUE(errors->errors.empty()) << errors->last();
	// Freed last because the radiance cube map case uses the cube in both rounds.
	storage->free(cube);
}

} // namespace QV_TEST_UNIT
