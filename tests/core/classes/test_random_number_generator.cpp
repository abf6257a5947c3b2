// RandomNumberGenerator as scripts reach it: made by class name, driven by
// method name and through its "seed" property. Expected sequences come from
// a separate model of PCG32 XSH RR (python3, float32 by struct).

#include "core/object/class_db.h"
#include "core/classes/random_number_generator.h"
#include "core/object/property_info.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

Ref<RandomNumberGenerator> make_rng() {
	Object *o = ClassDB::instance("RandomNumberGenerator");
	RandomNumberGenerator *rng = Object::cast_to<RandomNumberGenerator>(o);
	EXPECT_NE(rng, nullptr);
	return Ref<RandomNumberGenerator>(rng);
}

// Calls by name with the given arguments, as a script would; the call must succeed.
template <class... A>
Variant vcall(const Ref<RandomNumberGenerator> &p_rng, const char *p_method, A... p_args) {
	Variant args[sizeof...(A) + 1] = { Variant(p_args)... };
	const Variant *argptrs[sizeof...(A) + 1];
	for (size_t i = 0; i < sizeof...(A); i++) {
		argptrs[i] = &args[i];
	}
	Variant::CallError ce;
	Variant r = p_rng->call(p_method, argptrs, (int)sizeof...(A), ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
	return r;
}

int64_t call_int(const Ref<RandomNumberGenerator> &p_rng, const char *p_method) {
	Variant v = vcall(p_rng, p_method);
	EXPECT_EQ(v.get_type(), Variant::INT) << p_method;
	return (int64_t)v;
}

TEST(RandomNumberGenerator, InstancedByNameAsAReference) {
	ASSERT_TRUE(ClassDB::class_exists("RandomNumberGenerator"));
	EXPECT_TRUE(ClassDB::can_instance("RandomNumberGenerator"));
	EXPECT_EQ(String(ClassDB::get_parent_class("RandomNumberGenerator")), String("Reference"));

	Ref<RandomNumberGenerator> rng = make_rng();
	ASSERT_TRUE(rng.is_valid());
	EXPECT_EQ(rng->reference_get_count(), 1);
	EXPECT_EQ(String(rng->get_class()), String("RandomNumberGenerator"));
	for (const char *c : { "RandomNumberGenerator", "Reference", "Object" }) {
		EXPECT_TRUE(rng->is_class(c)) << c;
	}
	EXPECT_FALSE(rng->is_class("Resource"));

	// Every script method is there and none is marked const.
	for (const char *m : { "set_seed", "get_seed", "randi", "randf", "randfn", "randf_range", "randi_range", "randomize" }) {
		MethodBind *mb = ClassDB::get_method("RandomNumberGenerator", m);
		ASSERT_NE(mb, nullptr) << m;
		EXPECT_FALSE(mb->is_const()) << m;
	}
}

TEST(RandomNumberGenerator, SequencesByMethodName) {
	// A new generator is seeded with 12047754176567800795, which scripts
	// read as a negative integer.
	Ref<RandomNumberGenerator> fresh = make_rng();
	EXPECT_EQ(call_int(fresh, "get_seed"), -6398989897141750821ll);
	for (int64_t e : { 3161026589ll, 2668139190ll, 4134715227ll }) {
		EXPECT_EQ(call_int(fresh, "randi"), e);
	}

	// Two generators seeded alike repeat each other.
	Ref<RandomNumberGenerator> a = make_rng();
	Ref<RandomNumberGenerator> b = make_rng();
	vcall(a, "set_seed", 0);
	vcall(b, "set_seed", 0);
	EXPECT_EQ(call_int(a, "get_seed"), 0);
	for (int64_t e : { 881477183ll, 1327520283ll, 692503688ll }) {
		EXPECT_EQ(call_int(a, "randi"), e);
		EXPECT_EQ(call_int(b, "randi"), e);
	}

	// After a draw the seed reads as the state before that draw.
	vcall(a, "set_seed", 0);
	vcall(a, "randi");
	EXPECT_EQ(call_int(a, "get_seed"), -8330585842245805678ll);

	// All 64 bits of a script integer reach the generator.
	vcall(a, "set_seed", (int64_t)-9223372036854775803ll); // 2^63 + 5
	EXPECT_EQ(call_int(a, "get_seed"), -9223372036854775803ll);
	EXPECT_EQ(call_int(a, "randi"), 3028924095ll);
	EXPECT_EQ(call_int(a, "randi"), 72683403ll);
}

TEST(RandomNumberGenerator, RangesAndFloatsByMethodName) {
	Ref<RandomNumberGenerator> rng = make_rng();

	// Bounds in either order; each call takes one draw.
	vcall(rng, "set_seed", 0);
	for (int64_t e : { 4, 4, 4, 4, 3, 1 }) {
		EXPECT_EQ((int64_t)vcall(rng, "randi_range", 5, 1), e);
	}
	vcall(rng, "set_seed", 0);
	EXPECT_EQ((int64_t)vcall(rng, "randi_range", 3, 3), 3);
	EXPECT_EQ(call_int(rng, "randi"), 1327520283ll); // the second draw of seed 0

	vcall(rng, "set_seed", 0);
	EXPECT_EQ((double)vcall(rng, "randf"), (double)0x1.9e40b4p-3f);
	EXPECT_EQ((double)vcall(rng, "randf"), (double)0x1.00bc6ep-3f);
	vcall(rng, "set_seed", 0);
	EXPECT_EQ((double)vcall(rng, "randf_range", 1.0, 0.0), (double)0x1.986fd4p-1f); // 1 - randf()

	// randfn: mean 0 and deviation 1 when left out, deviation 1 when only the
	// mean is given. A plain generator on the same seed is the reference.
	struct Case {
		int argc;
		float mean, deviation;
	} cases[] = { { 0, 0.0f, 1.0f }, { 1, 5.0f, 1.0f }, { 2, -2.0f, 3.0f } };
	for (const Case &c : cases) {
		Pcg32Generator twin;
		twin.set_seed(77);
		vcall(rng, "set_seed", 77);
		Variant v;
		if (c.argc == 0) {
			v = vcall(rng, "randfn");
		} else if (c.argc == 1) {
			v = vcall(rng, "randfn", c.mean);
		} else {
			v = vcall(rng, "randfn", c.mean, c.deviation);
		}
		ASSERT_EQ(v.get_type(), Variant::REAL);
		EXPECT_EQ((double)v, (double)twin.randfn(c.mean, c.deviation)) << c.argc;
	}

	// randomize starts a new sequence from elsewhere.
	vcall(rng, "set_seed", 0);
	vcall(rng, "randomize");
	EXPECT_NE(call_int(rng, "get_seed"), 0);
}

TEST(RandomNumberGenerator, SeedProperty) {
	Ref<RandomNumberGenerator> rng = make_rng();
	bool valid = false;
	rng->set("seed", 123456789, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ((int64_t)rng->get("seed"), 123456789);
	for (int64_t e : { 1712221112ll, 557107306ll, 1131688667ll, 13764607ll }) {
		EXPECT_EQ(call_int(rng, "randi"), e);
	}
	// Reading the property is get_seed: the state before the last draw.
	EXPECT_EQ((int64_t)rng->get("seed"), call_int(rng, "get_seed"));
	EXPECT_NE((int64_t)rng->get("seed"), 123456789);

	// The property list: the parent's entries, the class category, then "seed".
	List<PropertyInfo> props;
	rng->get_property_list(&props);
	const PropertyInfo *category = nullptr;
	const PropertyInfo *seed = nullptr;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().name == "RandomNumberGenerator") {
			category = &e->get();
		} else if (e->get().name == "seed") {
			EXPECT_NE(category, nullptr) << "the category comes first";
			seed = &e->get();
		}
	}
	ASSERT_NE(category, nullptr);
	EXPECT_EQ(category->type, Variant::NIL);
	EXPECT_EQ(category->usage, 256u);
	ASSERT_NE(seed, nullptr);
	EXPECT_EQ(seed->type, Variant::INT);
	EXPECT_EQ(seed->hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(seed->hint_string, String());
	EXPECT_EQ(seed->usage, 7u);
}

} // namespace

} // namespace QV_TEST_UNIT
