// The text form of values, construction and conversion, the array
// conversions and the can_convert tables.

#include "core/variant/variant.h"
#include "core/variant/variant_types.h"
#include "core/variant/variant_recursion.h"
#include "core/variant/variant_writer.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

TEST(VariantText, ScalarsAndMathTypes) {
	struct Case {
		Variant v;
		const char *text;
	};
	PoolStringArray strs;
	strs.push_back("a");
	strs.push_back("b");
	PoolRealArray reals;
	reals.push_back(0.5);
	reals.push_back(-1);
	PoolIntArray ints;
	ints.push_back(-3);
	ints.push_back(7);
	PoolVector2Array v2s;
	v2s.push_back(Vector2(1, 2));
	PoolVector3Array v3s;
	v3s.push_back(Vector3(1, 2, 3));
	v3s.push_back(Vector3(4, 5, 6));
	PoolByteArray bytes;
	bytes.push_back(1);
	PoolColorArray colors;
	colors.push_back(Color());
	const Case cases[] = {
		{ Variant(), "Null" },
		{ Variant(true), "True" },
		{ Variant(false), "False" },
		{ Variant(-42), "-42" },
		{ Variant(3.0), "3" },
		{ Variant(0.1), "0.1" },
		{ Variant(-0.0), "-0" },
		{ Variant(0.0000001), "0" },
		{ Variant(1e20), "100000000000000000000" },
		{ Variant("text"), "text" },
		{ Variant(Vector2(1.5, -2)), "(1.5, -2)" },
		{ Variant(Rect2(1, 2, 3, 4)), "(1, 2, 3, 4)" },
		{ Variant(Vector3(1, 2, 3)), "(1, 2, 3)" },
		{ Variant(Transform2D()), "((1, 0), (0, 1), (0, 0))" },
		{ Variant(Plane(1, 2, 3, 4)), "1, 2, 3, 4" },
		{ Variant(Quat()), "(0, 0, 0, 1)" },
		{ Variant(::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))), "1, 2, 3 - 4, 5, 6" },
		{ Variant(Basis()), "((1, 0, 0), (0, 1, 0), (0, 0, 1))" },
		{ Variant(Transform()), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0" },
		{ Variant(Color(1, 0.5, 0, 1)), "1,0.5,0,1" },
		{ Variant(NodePath("/a/b:c")), "/a/b:c" },
		{ Variant(RID()), "[RID]" },
		{ Variant(bytes), "[PoolByteArray]" },
		{ Variant(colors), "[PoolColorArray]" },
		{ Variant(ints), "[-3, 7]" },
		{ Variant(reals), "[0.5, -1]" },
		{ Variant(strs), "[a, b]" },
		{ Variant(v2s), "[(1, 2)]" },
		{ Variant(v3s), "[(1, 2, 3), (4, 5, 6)]" },
		{ Variant(PoolIntArray()), "[]" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(T(c.v), c.text) << S(Variant::get_type_name(c.v.get_type()));
	}
}

TEST(VariantText, ContainersAndTheVisitedList) {
	Array a;
	a.push_back(1);
	a.push_back("x");
	a.push_back(Vector2(1, 2));
	EXPECT_EQ(T(a), "[1, x, (1, 2)]");

	// Pairs sorted by key text, not insertion order.
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	EXPECT_EQ(T(d), "{a:2, b:1}");
	Dictionary n;
	n[10] = "x";
	n[9] = "y";
	EXPECT_EQ(T(n), "{10:x, 9:y}");

	// A container printed once in a conversion prints "[...]" afterwards.
	Array self;
	self.push_back(self);
	EXPECT_EQ(T(self), "[[...]]");
	Array inner;
	inner.push_back(1);
	Array twice;
	twice.push_back(inner);
	twice.push_back(inner);
	EXPECT_EQ(T(twice), "[[1], [...]]");
	// Every empty container shares one identity, yet two of them are neither
	// one container nor a cycle.
	Array empties;
	empties.push_back(Array());
	empties.push_back(Array());
	EXPECT_EQ(T(empties), "[[], []]");
	Array dicts;
	dicts.push_back(Dictionary());
	dicts.push_back(Dictionary());
	EXPECT_EQ(T(dicts), "[{}, {}]");
	Array mixed;
	mixed.push_back(Array());
	mixed.push_back(Dictionary());
	EXPECT_EQ(T(mixed), "[[], {}]");
	Dictionary dself;
	dself[1] = dself;
	EXPECT_EQ(T(dself), "{1:{...}}");

	self.clear();
	dself.clear();
}

// The writer refuses only a container inside itself: empty containers have
// no identity, and one met earlier on another branch is written again.
TEST(VariantText, WriterWritesEveryEmptyContainer) {
	ErrorCapture errors;
	Dictionary entry;
	entry["filter"] = Array();
	entry["more"] = Dictionary();
	Array rows;
	rows.push_back(entry.duplicate(true));
	rows.push_back(entry.duplicate(true));
	rows.push_back(Array());
	String written;
	VariantWriter::write_to_string(rows, written);
	EXPECT_EQ(written, "[ {\n\"filter\": [  ],\n\"more\": {\n}\n}, {\n\"filter\": [  ],\n\"more\": {\n}\n}, [  ] ]");
	EXPECT_EQ(errors.count(), 0u);
}

// Containers nested far deeper than the stack allows to walk (built at run
// time) stop the walk at the depth limit: neither the text form nor the
// writer gives a text with the deep part missing, and each reports once.
TEST(VariantText, DeepNestingGivesNoTextWithOneReport) {
	const int depth = 20000;
	for (bool dictionaries : { false, true }) {
		SCOPED_TRACE(dictionaries);
		// Every level is kept here and released outermost first: freeing the
		// outermost alone would free the chain recursively.
		std::vector<Variant> chain(depth);
		for (int i = 0; i < depth; i++) {
			if (dictionaries) {
				Dictionary d;
				if (i > 0) {
					d[0] = chain[i - 1];
				}
				chain[i] = d;
			} else {
				Array a;
				if (i > 0) {
					a.push_back(chain[i - 1]);
				}
				chain[i] = a;
			}
		}

		ErrorCapture capture;
		EXPECT_EQ(T(chain.back()), "");
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.errors[0].error, "Containers nested more than 1024 deep have no text; nothing is printed.");

		capture.clear();
		String written = "before";
		EXPECT_EQ(VariantWriter::write_to_string(chain.back(), written), ERR_INVALID_DATA);
		EXPECT_TRUE(written.empty());
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.errors[0].error, "Values nested more than 256 deep cannot be written; nothing is written.");

		for (int i = depth - 1; i >= 0; i--) {
			chain[i] = Variant();
		}
	}
}

TEST(VariantText, Objects) {
	EXPECT_EQ(T(Variant((Object *)nullptr)), "[Object:null]");
	Object *obj = memnew(Object);
	Variant v = obj;
	EXPECT_EQ(T(v), "[Object:" + S(itos((int64_t)obj->get_instance_id())) + "]");
	memdelete(obj);
	EXPECT_EQ(T(v), "[Deleted Object]");
	EXPECT_TRUE(v.is_invalid_object());

	// A referenced object stays alive while the value holds it.
	Variant r = Ref<CountedRef>(memnew(CountedRef));
	EXPECT_EQ(T(r).substr(0, 12), "[CountedRef:");
}

TEST(VariantConvert, Numbers) {
	EXPECT_EQ((int)Variant(-2.7), -2);
	EXPECT_EQ((int)Variant(2.7), 2);
	EXPECT_EQ((int)Variant("12abc"), 12);
	EXPECT_EQ((int)Variant("-1.9"), -1);
	{
		ErrorCapture capture;
		EXPECT_EQ((int)Variant("3000000000"), INT32_MAX);
		EXPECT_EQ((uint64_t)Variant("3000000000"), (uint64_t)INT32_MAX);
	}
	EXPECT_EQ((int64_t)Variant("3000000000"), 3000000000LL);
	EXPECT_EQ((double)Variant(""), 0.0);
	EXPECT_EQ((float)Variant(true), 1.0f);
	EXPECT_EQ((int)Variant(true), 1);
	EXPECT_EQ((int)Variant(Vector2(1, 2)), 0);
	EXPECT_EQ((int)Variant(int64_t(4294967296LL + 5)), 5);
	EXPECT_EQ((unsigned char)Variant(300), 44);
	EXPECT_EQ((unsigned char)Variant(-1.9), 255);
	EXPECT_EQ((uint64_t)Variant(int64_t(-1)), UINT64_MAX);
	EXPECT_EQ((int64_t)Variant(uint64_t(UINT64_MAX)), -1);

	// Floats beyond the target's range, and NaN, give defined results.
	const double nan = std::nan("");
	EXPECT_EQ((int)Variant(nan), 0);
	EXPECT_EQ((int64_t)Variant(nan), 0);
	EXPECT_EQ((int)Variant(1e20), INT32_MAX);
	EXPECT_EQ((int)Variant(-1e20), INT32_MIN);
	EXPECT_EQ((int64_t)Variant(1e30), INT64_MAX);
	EXPECT_EQ((int64_t)Variant(-1e30), INT64_MIN);
	EXPECT_EQ((uint64_t)Variant(1e30), UINT64_MAX);
	EXPECT_EQ((uint64_t)Variant(nan), 0u);
	EXPECT_EQ((unsigned int)Variant(1e30), 0xFFFFFFFFu); // INT64_MAX's low 32 bits
}

TEST(VariantConvert, ValuesNamesAndPaths) {
	EXPECT_EQ((Color)Variant(int64_t(4278190335LL)), Color(1, 0, 0, 1));
	EXPECT_EQ((Color)Variant("#ff0000"), Color(1, 0, 0, 1));
	EXPECT_EQ((Color)Variant(Vector3(1, 2, 3)), Color(0, 0, 0, 1));

	EXPECT_EQ(S((StringName)Variant(NodePath("a"))), "a");
	EXPECT_EQ(S((StringName)Variant(NodePath("/a"))), "a");
	EXPECT_EQ(S((StringName)Variant(NodePath("a/b"))), "a/b");
	EXPECT_EQ(S((StringName)Variant(NodePath("a:b"))), "a:b");
	EXPECT_EQ(S((StringName)Variant(Vector2(1, 2))), "(1, 2)");
	EXPECT_EQ(S((String)(NodePath)Variant("x/y")), "x/y");
	EXPECT_TRUE(((NodePath)Variant(5)).is_empty());

	EXPECT_EQ((Vector2)Variant(Vector3(1, 2, 3)), Vector2(1, 2));
	EXPECT_EQ((Vector3)Variant(Vector2(1, 2)), Vector3(1, 2, 0));
	EXPECT_EQ((Rect2)Variant(5), Rect2());

	Transform t = Variant(Transform2D(1, 2, 3, 4, 5, 6));
	EXPECT_EQ(t.basis, Basis(1, 3, 0, 2, 4, 0, 0, 0, 1));
	EXPECT_EQ(t.origin, Vector3(5, 6, 0));
	Transform2D back = Variant(t);
	EXPECT_EQ(back, Transform2D(1, 2, 3, 4, 5, 6));

	// Rotations travel between Quat, Basis and Transform.
	Quat q(0, 0, (real_t)Math_SQRT12, (real_t)Math_SQRT12);
	Basis b = Variant(q);
	Quat q2 = Variant(b);
	EXPECT_NEAR(q2.z, q.z, 1e-6);
	EXPECT_NEAR(q2.w, q.w, 1e-6);
	Transform tq = Variant(q);
	EXPECT_EQ(tq.basis, b);
	EXPECT_EQ((Basis)Variant(Vector3()), Basis());

	Dictionary d;
	EXPECT_TRUE(((Dictionary)Variant(d))._shares(d));
	EXPECT_EQ(((Dictionary)Variant(5)).size(), 0);
	EXPECT_TRUE(((RefPtr)Variant(5)).is_null());
}

TEST(VariantConvert, ArrayConversions) {
	Variant empty_ints = Vector<int>();
	EXPECT_EQ(empty_ints.get_type(), Variant::POOL_INT_ARRAY);
	EXPECT_EQ(((Vector<int>)empty_ints).size(), 0);

	PoolRealArray reals;
	reals.push_back(1.9);
	reals.push_back(-1.9);
	EXPECT_EQ(T((PoolIntArray)Variant(reals)), "[1, -1]");
	EXPECT_EQ(T(Variant((PoolByteArray)Variant(reals)).operator Array()), "[1, 255]");
	PoolIntArray big;
	big.push_back(300);
	EXPECT_EQ(T(Variant((PoolByteArray)Variant(big)).operator Array()), "[44]");

	Array mixed;
	mixed.push_back("12");
	mixed.push_back(3.5);
	mixed.push_back(Vector2(1, 2));
	EXPECT_EQ(T((PoolIntArray)Variant(mixed)), "[12, 3, 0]");
	PoolStringArray texts = Variant(mixed);
	ASSERT_EQ(texts.size(), 3);
	EXPECT_EQ(S(texts[0]), "12");
	EXPECT_EQ(S(texts[1]), "3.5");
	EXPECT_EQ(S(texts[2]), "(1, 2)");

	PoolVector3Array v3;
	v3.push_back(Vector3(1, 2, 3));
	EXPECT_EQ(T((PoolVector2Array)Variant(v3)), "[(1, 2)]");
	PoolVector2Array v2;
	v2.push_back(Vector2(1, 2));
	EXPECT_EQ(T((PoolVector3Array)Variant(v2)), "[(1, 2, 0)]");
	PoolIntArray i255;
	i255.push_back(255);
	PoolColorArray c = Variant(i255);
	ASSERT_EQ(c.size(), 1);
	EXPECT_EQ(c[0], Color(0, 0, 0, 1));

	EXPECT_EQ(((PoolIntArray)Variant(Dictionary())).size(), 0);
	EXPECT_EQ(((Vector<Variant>)Variant(Dictionary())).size(), 0);

	Array planes;
	planes.push_back(Plane(1, 2, 3, 4));
	planes.push_back(7);
	Vector<Plane> pv = Variant(planes);
	ASSERT_EQ(pv.size(), 2);
	EXPECT_EQ(pv[0], Plane(1, 2, 3, 4));
	EXPECT_EQ(pv[1], Plane());
	Variant back = pv;
	EXPECT_EQ(back.get_type(), Variant::ARRAY);
	EXPECT_EQ(((Array)back)[0].get_type(), Variant::PLANE);

	// Pool arrays to Array: bytes and ints as ints, reals as floats.
	Array from_reals = Variant(reals);
	EXPECT_EQ(from_reals[0].get_type(), Variant::REAL);
	EXPECT_EQ(((Array)Variant(big))[0].get_type(), Variant::INT);

	// The own type is shared.
	Variant pv_big = big;
	EXPECT_EQ(((PoolIntArray)pv_big).size(), 1);

	Vector<Variant> one = varray(Variant());
	EXPECT_EQ(one.size(), 1);
	EXPECT_EQ(varray(1, 2).size(), 2);
	EXPECT_EQ(varray().size(), 0);
}

// Each conversion asks for one block past the cap (pool arrays need a cap of
// some megabytes) from a source that holds a smaller one: it gives the empty
// value of its type, with no report but the allocator's and the resize's.
TEST(VariantConvert, GrowthTheAllocatorRefusesGivesAnEmptyValue) {
	if (!in_allocation_capped_child("VariantConvert.GrowthTheAllocatorRefusesGivesAnEmptyValue", 8)) {
		return;
	}
	const int byte_count = 1 << 20; // a 1 MiB pool; 24 or 12 MiB once widened
	PoolVector<uint8_t> bytes;
	ASSERT_EQ(bytes.resize(byte_count), OK);
	{
		PoolVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < byte_count; i++) {
			w[i] = uint8_t(i);
		}
	}
	const Variant byte_value = bytes;
	// A pool holds exactly its 5 MiB; as a Vector they ask for 8 MiB and a header.
	PoolVector<uint8_t> exact_bytes;
	ASSERT_EQ(exact_bytes.resize(5 << 20), OK);
	const Variant exact_value = exact_bytes;
	// Planes fill 4 MiB; as array elements they ask for 8 MiB and a header.
	const int plane_count = 200000;
	Vector<Plane> planes;
	ASSERT_EQ(planes.resize(plane_count), OK);
	PoolVector<Plane> pool_planes;
	ASSERT_EQ(pool_planes.resize(plane_count), OK);
	// The keys fill 4 MiB; the writer's sorted entries, twice that, do not
	// fit: the text fails, where "{\n}" lost every entry.
	Dictionary entries;
	for (int i = 0; i < 3 * (1 << 20) / (int)sizeof(Variant); i++) {
		entries[i] = i;
	}

	struct Row {
		const char *call;
		std::function<Variant()> run;
		Variant empty;
	};
	const Row rows[] = {
		{ "PoolByteArray as Array", [&]() { return Variant(byte_value.operator Array()); }, Array() },
		{ "PoolByteArray as PoolVector3Array", [&]() { return Variant(byte_value.operator PoolVector<Vector3>()); }, PoolVector<Vector3>() },
		{ "PoolByteArray as Vector<uint8_t>", [&]() { return Variant(exact_value.operator Vector<uint8_t>()); }, PoolVector<uint8_t>() },
		{ "Vector<Plane> as a value", [&]() { return Variant(planes); }, Array() },
		{ "PoolVector<Plane> as a value", [&]() { return Variant(pool_planes); }, Array() },
		{ "Dictionary as text", [&]() { String text; EXPECT_EQ(VariantWriter::write_to_string(entries, text), ERR_OUT_OF_MEMORY); return Variant(text); }, String() },
	};
	for (const Row &row : rows) {
		ErrorCapture capture;
		const Variant result = row.run();
		EXPECT_EQ(result.get_type(), row.empty.get_type()) << row.call;
		EXPECT_TRUE(result == row.empty) << row.call;
		EXPECT_GE(capture.count(), 1u) << row.call;
		for (const CapturedError &e : capture.errors) {
			EXPECT_TRUE(e.function == "resize" || e.function == "alloc_static") << row.call << ": " << e.function << ": " << e.error;
		}
	}
	EXPECT_EQ(PoolVector<uint8_t>(byte_value).size(), byte_count);
	EXPECT_EQ(entries.size(), 3 * (1 << 20) / (int)sizeof(Variant));
	end_allocation_capped_body();
}

TEST(VariantConvert, CompatibilityTables) {
	struct Case {
		Variant::Type from, to;
		bool loose, strict;
	};
	const Case cases[] = {
		{ Variant::NIL, Variant::STRING, false, false },
		{ Variant::STRING, Variant::NIL, true, true },
		{ Variant::NIL, Variant::OBJECT, true, true },
		{ Variant::STRING, Variant::INT, true, false },
		{ Variant::NODE_PATH, Variant::STRING, true, true },
		{ Variant::OBJECT, Variant::STRING, false, false },
		{ Variant::VECTOR3, Variant::STRING, true, false },
		{ Variant::VECTOR3, Variant::VECTOR2, false, false },
		{ Variant::POOL_INT_ARRAY, Variant::POOL_REAL_ARRAY, false, false },
		{ Variant::ARRAY, Variant::POOL_REAL_ARRAY, true, true },
		{ Variant::POOL_COLOR_ARRAY, Variant::ARRAY, true, true },
		{ Variant::INT, Variant::COLOR, true, true },
		{ Variant::VECTOR3, Variant::BASIS, true, true },
		{ Variant::OBJECT, Variant::_RID, true, true },
		{ Variant::INT, Variant::DICTIONARY, false, false },
		{ Variant::INT, Variant::VARIANT_MAX, false, false },
		{ Variant::BOOL, Variant::BOOL, true, true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Variant::can_convert(c.from, c.to), c.loose) << c.from << " -> " << c.to;
		EXPECT_EQ(Variant::can_convert_strict(c.from, c.to), c.strict) << c.from << " -> " << c.to;
	}
}

} // namespace QV_TEST_UNIT
