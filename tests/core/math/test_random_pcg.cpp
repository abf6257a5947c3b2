// The PCG32 generator: default state and sequence, seeding, the float and
// double constructions, bounded ranges and the global generator. Expected
// values come from a separate model of PCG32 XSH RR (python3, float32 by struct).

#include "core/math/math_funcs.h"
#include "core/math/random_pcg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

TEST(RandomPCG, DefaultStateAndSequence) {
	Pcg32Generator rng;
	EXPECT_EQ(rng.state, 0xA81D966E14D85C11ull);
	EXPECT_EQ(rng.increment, 0x280AF6FDEECF029Full);
	EXPECT_EQ((int64_t)rng.get_seed(), -6398989897141750821ll); // as scripts see it
	EXPECT_EQ(rng.stream, 0x14057B7EF767814Full);

	const uint32_t expected[] = { 3161026589u, 2668139190u, 4134715227u, 4204663500u, 1099556929u };
	uint64_t before = rng.state;
	for (uint32_t e : expected) {
		EXPECT_EQ(rng.randi(), e);
	}
	EXPECT_NE(rng.get_seed(), Pcg32Generator::DEFAULT_SEED); // now the state before the last draw

	// Seeding with the default seed restarts the same sequence.
	rng.set_seed(Pcg32Generator::DEFAULT_SEED);
	EXPECT_EQ(rng.state, before);
	EXPECT_EQ(rng.randi(), expected[0]);
	EXPECT_EQ(rng.get_seed(), before);
}

TEST(RandomPCG, SeedingIsReproducible) {
	Pcg32Generator a, b;
	a.set_seed(0);
	b.set_seed(0);
	EXPECT_EQ(a.get_seed(), 0u);
	const uint32_t expected[] = { 881477183u, 1327520283u, 692503688u };
	for (uint32_t e : expected) {
		EXPECT_EQ(a.randi(), e);
		EXPECT_EQ(b.randi(), e);
	}
	// get_seed() now reads the state before the last draw; seeding with it
	// starts that seed's own sequence, it does not continue the old one.
	uint64_t s = a.get_seed();
	a.set_seed(s);
	EXPECT_EQ(a.randi(), 3332358487u);
}

TEST(RandomPCG, FloatAndDoubleConstructions) {
	Pcg32Generator rng;
	EXPECT_EQ(rng.randf(), 0x1.3e1126p-1f);
	EXPECT_EQ(rng.randf(), 0x1.f53c26p-1f);

	Pcg32Generator d;
	EXPECT_EQ(d.randd(), 0x1.3e11256dece58p-1);

	Pcg32Generator n;
	// The logarithm is the C library's logf, which may be one unit in the
	// last place off the correctly rounded value the model used.
	EXPECT_NEAR(n.randfn(0, 1), -0x1.318a26p-3f, 3e-8);

	Pcg32Generator r;
	EXPECT_EQ(r.randf_range(1, 0), 0x1.83ddb4p-2f);

	// A first draw of 0 gives 0 after that single draw. State 0 on the
	// default stream outputs 0 first.
	Pcg32Generator z;
	z.state = 0;
	EXPECT_EQ(z.randf(), 0.0f);
	EXPECT_EQ(z.state, z.increment); // exactly one step taken
	z.state = 0;
	EXPECT_EQ(z.randf_range(3, 9), 3.0f);
}

TEST(RandomPCG, IntegerRanges) {
	struct {
		int32_t from, to, expected;
	} cases[] = {
		{ -5, 5, 1 }, // -5 + 3161026589 % 11
		{ 5, -5, 1 }, // either order
		{ 3, 3, 3 },
		// The full 32-bit span (2^32 values) cannot be formed in 32 bits; the
		// raw draw is the offset.
		{ INT32_MIN, INT32_MAX, 1013542941 },
		{ INT32_MAX, INT32_MIN, 1013542941 },
		{ 0, INT32_MAX, 1013542941 },
	};
	for (auto &c : cases) {
		Pcg32Generator rng;
		EXPECT_EQ(rng.randi_range(c.from, c.to), c.expected) << c.from << ".." << c.to;
		EXPECT_EQ(rng.randi(), 2668139190u) << "exactly one draw consumed";
	}
	Pcg32Generator rng;
	for (int i = 0; i < 1000; i++) {
		int32_t v = rng.randi_range(10, 1);
		ASSERT_GE(v, 1);
		ASSERT_LE(v, 10);
	}
}

TEST(RandomPCG, GlobalGenerator) {
	Pcg32Generator saved = Math::default_rand;
	Math::default_rand = Pcg32Generator();
	EXPECT_EQ(Math::rand(), 3161026589u);
	EXPECT_EQ(Math::rand(), 2668139190u);
	EXPECT_EQ(Math::rand(), 4134715227u);

	Math::default_rand = Pcg32Generator();
	EXPECT_EQ(Math::random(10, 20), 0x1.03655bb25a07cp+4);

	Math::seed(0);
	EXPECT_EQ(Math::rand(), 881477183u);

	uint64_t s = 5;
	EXPECT_EQ(Math::rand_from_seed(&s), 3066015881u);
	EXPECT_EQ(s, 5043351203278607731ull);

	Math::randomize();
	EXPECT_NE(Math::default_rand.get_seed(), 0u);
	Math::default_rand = saved;
}

} // namespace

} // namespace QV_TEST_UNIT
