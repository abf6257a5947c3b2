// Hash functions: fixed values (stored hashes and lookups depend on them).

#include "core/templates/hashfuncs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace QV_TEST_UNIT {

TEST(HashFuncs, Djb2Variants) {
	// Expected values worked out by hand / python: h = h * 33 + x from 5381.
	EXPECT_EQ(hash_djb2(""), 5381u);
	EXPECT_EQ(hash_djb2("a"), 177670u);
	EXPECT_EQ(hash_djb2("ab"), 5863208u);
	EXPECT_EQ(hash_djb2("hello world"), 894552257u);
	EXPECT_EQ(hash_djb2("\xE9"), 177550u); // sign-extended: 5381 * 33 - 23
	EXPECT_EQ(hash_djb2("\xFF\xFE"), 5859874u);

	struct LenCase {
		const char *s;
		int len;
		uint32_t expected;
	};
	const LenCase lens[] = { { "a\0b", 3, 193482728u }, { "ab", 1, 177670u }, { "ab", 0, 5381u }, { "ab", -3, 5381u } };
	for (const LenCase &c : lens) {
		EXPECT_EQ(hash_djb2(c.s, c.len), c.expected) << c.len;
	}

	const uint8_t e9 = 0xE9;
	EXPECT_EQ(hash_djb2_buffer(&e9, 1), 177806u); // unsigned bytes: 5381 * 33 + 233
	EXPECT_EQ(hash_djb2_buffer((const uint8_t *)"\xFF\xFE", 2), 5868578u);
	EXPECT_EQ(hash_djb2_buffer((const uint8_t *)"xyz", 3, 7), 386354u);
	EXPECT_EQ(hash_djb2_buffer(nullptr, 0), 5381u);

	// Every byte value 1..255 (long enough for the four-at-a-time steps).
	uint8_t all[256];
	for (int i = 0; i < 255; i++) {
		all[i] = (uint8_t)(i + 1);
	}
	all[255] = 0;
	EXPECT_EQ(hash_djb2_buffer(all, 255), 3727067109u);
	EXPECT_EQ(hash_djb2((const char *)all), 338560997u);
	EXPECT_EQ(hash_djb2((const char *)all, 255), 338560997u);

	EXPECT_EQ(hash_djb2_one_32(7), 177580u);
	EXPECT_EQ(hash_djb2_one_32(0xDEADBEEF), 3736106132u);
	EXPECT_EQ(hash_djb2_one_32((uint32_t)0x100000007ULL), 177580u); // folded in by the low 32 bits
}

TEST(HashFuncs, MixerAndReals) {
	EXPECT_EQ(hash_one_uint64(0), 0x2AEAA2ABu);
	EXPECT_EQ(hash_one_uint64(1), 0x15515FBCu);
	EXPECT_EQ(hash_one_uint64(UINT64_MAX), 0x1FBBF8EAu);
	EXPECT_EQ(hash_one_uint64(0x123456789ABCDEF0ULL), 0x025E6125u);

	const double nan_a = std::numeric_limits<double>::quiet_NaN();
	const double nan_b = -std::numeric_limits<double>::quiet_NaN();
	double nan_c;
	const uint64_t payload = 0x7FF0000000000123ULL; // a signalling pattern
	memcpy(&nan_c, &payload, sizeof(nan_c));
	EXPECT_EQ(hash_djb2_one_float(0.0), 720197712u);
	EXPECT_EQ(hash_djb2_one_float(-0.0), 720197712u);
	for (double n : { nan_a, nan_b, nan_c, (double)std::nanf("") }) {
		EXPECT_EQ(hash_djb2_one_float(n), 891729828u);
	}
	EXPECT_EQ(hash_djb2_one_float(1.5), 3632008303u);
	EXPECT_EQ(hash_djb2_one_float(-2.25, 7), 2058945350u);
	EXPECT_EQ(hash_djb2_one_float(1.5f), 3632008303u); // floats widen to double first
}

} // namespace QV_TEST_UNIT
