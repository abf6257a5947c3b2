// A steady-state step allocates nothing: once contacts, pairs and islands
// have formed, a stepping pile of awake bodies (sleep off, so the whole
// pipeline runs every step), an area over it and ray queries on the direct
// space state reuse what earlier steps grew. Only a new broad-phase pair
// allocates (its pair record and map entries). Counted with the sanitizer
// runtime's allocation hook, on this thread only.

#include "tests/servers/physics_2d/physics_2d_fixture.h"

namespace QV_TEST_UNIT {

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*p_malloc_hook)(const volatile void *, size_t), void (*p_free_hook)(const volatile void *)) __attribute__((weak));

namespace {

thread_local bool counting = false;
thread_local uint64_t allocations = 0;

void on_malloc(const volatile void *, size_t) {
	if (counting) {
		allocations++;
	}
}
void on_free(const volatile void *) {}

TEST(Physics2DStepAllocations, SteadyStateStepAllocatesNothing) {
	static bool hooked = false;
	if (!hooked) {
		if (!__sanitizer_install_malloc_and_free_hooks) {
			GTEST_SKIP() << "allocation hook needs the sanitizer runtime";
		}
		__sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
		hooked = true;
	}

	PhysicsWorld w(0);
	w.floor(0);
	const RID box = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
	std::vector<RID> bodies;
	for (int row = 0; row < 6; row++) {
		for (int col = 0; col < 6 - row; col++) {
			const RID b = w.body(Physics2DServer::BODY_MODE_RIGID, box, Vector2(col * 21 + row * 10.5f, -10 - row * 21));
			w.server->body_set_param(b, Physics2DServer::BODY_PARAM_FRICTION, 1.0);
			w.server->body_set_state(b, Physics2DServer::BODY_STATE_CAN_SLEEP, false);
			bodies.push_back(b);
		}
	}
	const RID area = w.keep(w.server->area_create());
	w.server->area_add_shape(area, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(200, 100)));
	w.server->area_set_space(area, w.space);
	w.server->area_set_monitorable(area, true);

	w.run(240); // pairs, contacts and islands reach their steady sizes
	Physics2DDirectSpaceState *state = w.server->space_get_direct_state(w.space);
	Physics2DDirectSpaceState::RayResult hit;
	allocations = 0;
	counting = true;
	for (int i = 0; i < 60; i++) {
		w.tick();
		state->intersect_ray(Vector2(-50, -200 + i), Vector2(200, -200 + i), hit);
	}
	counting = false;
	EXPECT_EQ(allocations, 0u);
	for (const RID &b : bodies) {
		EXPECT_FALSE(w.server->body_get_state(b, Physics2DServer::BODY_STATE_SLEEPING));
	}

	w.free(area);
	for (const RID &b : bodies) {
		w.free(b);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
