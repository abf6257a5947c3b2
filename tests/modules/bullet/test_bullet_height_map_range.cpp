// A height map grown from a script collides on Bullet with the zero samples
// it gains, though every height it was given lies above them: Bullet takes
// the height range the resource sends as the field's extent and centre, so
// a range that missed the new zeros would let queries pass through them.
// (The built-in server measures its own extent.)

#include "tests/modules/bullet/bullet_program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

const char *const program = R"(extends SceneTree

func _init():
	var map = HeightMapShape.new()
	map.map_data = PoolRealArray([1, 2, 3, 4])
	map.map_width = 3
	print(map.map_data)
	var ps = PhysicsServer
	var space = ps.space_create()
	ps.space_set_active(space, true)
	var field = ps.body_create(PhysicsServer.BODY_MODE_STATIC)
	ps.body_add_shape(field, map.get_rid())
	ps.body_set_space(field, space)
	var box = BoxShape.new()
	box.extents = Vector3(0.1, 0.4, 0.1)
	var q = PhysicsShapeQueryParameters.new()
	q.set_shape(box)
	# Beside the new sample of height 0 at (1, 0, 0.5).
	q.transform = Transform(Basis(), Vector3(0.8, 0, 0.4))
	print("a box by a new sample touches: ", ps.space_get_direct_state(space).intersect_shape(q).size())
	ps.free_rid(field)
	ps.free_rid(space)
	quit()
)";

TEST(HeightMapOnBullet, GrownGridCollidesWithItsNewZeros) {
	const QuovenRun r = bullet_test_runs::run_on_bullet("grown.qv", program);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n"
							  << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "[1, 2, 3, 4, 0, 0]\na box by a new sample touches: 1\n") << r.err;
	for (const char *bad : { "ERROR", "LeakSanitizer", "AddressSanitizer", "runtime error" }) {
		EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
