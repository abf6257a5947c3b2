// The variant entries: constructors and conversions (from C, with images
// passed by value), ownership of shared and boxed values, objects,
// operators and calls by name.

#include "core/base/memory.h"
#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "tests/modules/qvnative/native_fixture.h"

namespace QV_TEST_UNIT {

class VariantEntriesTest : public NativeFixture {
protected:
	Ref<QVNative> values;
	const quoven_core_api_struct &api = qvnative_api_struct;

	void SetUp() override {
		NativeFixture::SetUp();
		values = native_for(describe("res://libvalues.so"));
		ASSERT_TRUE(values->initialize());
	}
	void TearDown() override {
		values->terminate();
		values.unref();
		NativeFixture::TearDown();
	}
	static const quoven_variant *image(const Variant &p_value) { return reinterpret_cast<const quoven_variant *>(&p_value); }
	static Variant take(quoven_variant p_image) {
		Variant *value = reinterpret_cast<Variant *>(&p_image);
		Variant out = *value;
		value->~Variant();
		return out;
	}
};

TEST_F(VariantEntriesTest, ScalarsReadBackFromC) {
	EXPECT_EQ(symbol<int()>(values, "values_check_scalars")(), 0);
}

TEST_F(VariantEntriesTest, ImagesComeBackByValueFromC) {
	const Variant v3 = Vector3(1, 2, 3);
	const quoven_vector2 v2 = symbol<quoven_vector2(const quoven_variant *)>(values, "values_as_vector2")(image(v3));
	EXPECT_EQ(*reinterpret_cast<const Vector2 *>(&v2), Vector2(1, 2));

	const Transform t(Basis(Vector3(0, 1, 0), 0.5f), Vector3(4, 5, 6));
	quoven_variant boxed;
	const uint64_t before = Memory::get_alloc_count();
	symbol<void(quoven_variant *, const quoven_transform *)>(values, "values_new_transform")(&boxed, reinterpret_cast<const quoven_transform *>(&t));
	EXPECT_EQ(Memory::get_alloc_count(), before + 1); // the 48-byte box
	const quoven_transform back = symbol<quoven_transform(const quoven_variant *)>(values, "values_as_transform")(&boxed);
	EXPECT_EQ(*reinterpret_cast<const Transform *>(&back), t);
	api.quoven_variant_destroy(&boxed);
	EXPECT_EQ(Memory::get_alloc_count(), before);
}

TEST_F(VariantEntriesTest, ConversionsFollowTheEngine) {
	struct Case {
		const char *name;
		Variant value;
		Variant (*convert)(const quoven_core_api_struct &, const quoven_variant *);
		Variant expected;
	} cases[] = {
		{ "text \"0\" is true", "0", [](const quoven_core_api_struct &a, const quoven_variant *v) { return Variant((bool)a.quoven_variant_as_bool(v)); }, true },
		{ "int 0 is false", 0, [](const quoven_core_api_struct &a, const quoven_variant *v) { return Variant((bool)a.quoven_variant_as_bool(v)); }, false },
		{ "nil as text", Variant(), [](const quoven_core_api_struct &a, const quoven_variant *v) { quoven_string s = a.quoven_variant_as_string(v); String out = *reinterpret_cast<String *>(&s); reinterpret_cast<String *>(&s)->~String(); return Variant(out); }, "Null" },
		{ "text as int", "42", [](const quoven_core_api_struct &a, const quoven_variant *v) { return Variant(a.quoven_variant_as_int(v)); }, 42 },
		{ "vector as int", Vector2(1, 2), [](const quoven_core_api_struct &a, const quoven_variant *v) { return Variant(a.quoven_variant_as_int(v)); }, 0 },
		{ "vector2 as vector3", Vector2(1, 2), [](const quoven_core_api_struct &a, const quoven_variant *v) { quoven_vector3 r = a.quoven_variant_as_vector3(v); return Variant(*reinterpret_cast<Vector3 *>(&r)); }, Vector3(1, 2, 0) },
		{ "int as transform2d", 5, [](const quoven_core_api_struct &a, const quoven_variant *v) { quoven_transform2d r = a.quoven_variant_as_transform2d(v); return Variant(*reinterpret_cast<Transform2D *>(&r)); }, Transform2D() },
		{ "object as object without one", Variant((Object *)nullptr), [](const quoven_core_api_struct &a, const quoven_variant *v) { return Variant((bool)(a.quoven_variant_as_object(v) == nullptr)); }, true },
	};
	for (Case &c : cases) {
		EXPECT_EQ(c.convert(api, image(c.value)), c.expected) << c.name;
	}
}

TEST_F(VariantEntriesTest, SharedValuesAndCopies) {
	// An array variant shares its array: a push through the result shows.
	Array array;
	Variant holder = array;
	quoven_array out = api.quoven_variant_as_array(image(holder));
	reinterpret_cast<Array *>(&out)->push_back(1);
	EXPECT_EQ(array.size(), 1);
	reinterpret_cast<Array *>(&out)->~Array();

	// A pooled array converts to a new array: the pool stays as it was.
	PoolIntArray pool;
	pool.push_back(3);
	Variant pooled = pool;
	out = api.quoven_variant_as_array(image(pooled));
	reinterpret_cast<Array *>(&out)->push_back(4);
	EXPECT_EQ(pool.size(), 1);
	reinterpret_cast<Array *>(&out)->~Array();

	quoven_variant copy;
	api.quoven_variant_new_copy(&copy, image(holder));
	EXPECT_TRUE(api.quoven_variant_operator_equal(&copy, image(holder)));
	api.quoven_variant_destroy(&copy);

	Variant nan_a = NAN, nan_b = NAN;
	EXPECT_TRUE(api.quoven_variant_hash_compare(image(nan_a), image(nan_b)));
	EXPECT_FALSE(api.quoven_variant_operator_equal(image(nan_a), image(nan_b)));
}

TEST_F(VariantEntriesTest, ObjectsAreCountedOnlyWhenReferenceCounted) {
	Reference *fresh = memnew(Reference);
	const ObjectID fresh_id = fresh->get_instance_id();
	quoven_variant v;
	api.quoven_variant_new_object(&v, fresh);
	EXPECT_EQ(api.quoven_variant_as_object(&v), fresh);
	api.quoven_variant_destroy(&v);
	EXPECT_EQ(ObjectDB::get_instance(fresh_id), nullptr); // the variant was its only owner

	Object *plain = memnew(Object);
	api.quoven_variant_new_object(&v, plain);
	api.quoven_variant_destroy(&v);
	EXPECT_TRUE(ObjectDB::is_live_object(plain));
	// A plain object deleted behind a value's back: its address comes back
	// as stored, for the library to compare, not null.
	api.quoven_variant_new_object(&v, plain);
	const uintptr_t plain_address = uintptr_t(plain);
	memdelete(plain);
	EXPECT_EQ(uintptr_t(api.quoven_variant_as_object(&v)), plain_address);
	api.quoven_variant_destroy(&v);

	api.quoven_variant_new_object(&v, nullptr);
	EXPECT_EQ(api.quoven_variant_get_type(&v), (quoven_variant_type)QUOVEN_VARIANT_TYPE_OBJECT);
	api.quoven_variant_destroy(&v);
}

TEST_F(VariantEntriesTest, CallsByName) {
	auto call = symbol<quoven_variant(quoven_variant *, const quoven_string *, const quoven_variant **, quoven_int, quoven_variant_call_error *)>(values, "values_call");
	struct Case {
		const char *name;
		Variant self;
		const char *method;
		uint32_t error;
		Variant result;
	} cases[] = {
		{ "built-in method", Vector2(3, 4), "length", QUOVEN_CALL_OK, 5.0 },
		{ "built-in method, arguments left out", "abcdef", "substr", QUOVEN_CALL_OK, "abcdef" }, // from Nil, len its default
		{ "object method", Variant(values), "get_class", QUOVEN_CALL_OK, "QVNative" },
		{ "missing method", Variant(values), "no_such_method", QUOVEN_CALL_METHOD_NOT_FOUND, Variant() },
		{ "no object", Variant((Object *)nullptr), "get_class", QUOVEN_CALL_INSTANCE_IS_NULL, Variant() },
		{ "free on a counted object", Variant(values), "free", QUOVEN_CALL_METHOD_NOT_FOUND, Variant() },
	};
	for (Case &c : cases) {
		String method = c.method;
		quoven_variant_call_error error = { 99, 0, 0 };
		const Variant result = take(call(reinterpret_cast<quoven_variant *>(&c.self), reinterpret_cast<const quoven_string *>(&method), nullptr, 0, &error));
		EXPECT_EQ(error.error, c.error) << c.name;
		EXPECT_EQ(result, c.result) << c.name;
	}
	EXPECT_TRUE(values.is_valid() && values->is_initialized());

	// A method that changes the value changes the caller's variant.
	Variant list = Array();
	String push = "push_back";
	Variant item = 7;
	const quoven_variant *args[] = { image(item) };
	take(call(reinterpret_cast<quoven_variant *>(&list), reinterpret_cast<const quoven_string *>(&push), args, 1, nullptr));
	EXPECT_EQ(Array(list).size(), 1);
	String length = "length";
	EXPECT_TRUE(api.quoven_variant_has_method(image(Variant(Vector2())), reinterpret_cast<const quoven_string *>(&length)));
}

TEST_F(VariantEntriesTest, OperatorsByNumber) {
	const quoven_core_api_struct_1_1 &api_1_1 = qvnative_api_1_1;
	quoven_string name = api_1_1.quoven_variant_get_operator_name(QUOVEN_VARIANT_OP_STRING_CONCAT);
	EXPECT_EQ(*reinterpret_cast<String *>(&name), "+ (concatenation)");
	reinterpret_cast<String *>(&name)->~String();
	for (quoven_variant_operator bad : { (quoven_variant_operator)QUOVEN_VARIANT_OP_MAX, (quoven_variant_operator)-1 }) {
		ErrorCapture errors;
		name = api_1_1.quoven_variant_get_operator_name(bad);
		EXPECT_TRUE(reinterpret_cast<String *>(&name)->empty());
		EXPECT_EQ(errors.count(), 1u);
		reinterpret_cast<String *>(&name)->~String();
	}

	Variant a = 2, b = 3, result;
	quoven_bool valid = false;
	api_1_1.quoven_variant_evaluate(QUOVEN_VARIANT_OP_MULTIPLY, image(a), image(b), reinterpret_cast<quoven_variant *>(&result), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(result, Variant(6));
	Variant text = "x";
	api_1_1.quoven_variant_evaluate(QUOVEN_VARIANT_OP_SUBTRACT, image(text), image(b), reinterpret_cast<quoven_variant *>(&result), &valid);
	EXPECT_FALSE(valid);
	api_1_1.quoven_variant_evaluate(99, image(a), image(b), reinterpret_cast<quoven_variant *>(&result), &valid);
	EXPECT_FALSE(valid);
	// The first number past the table and a negative one: the engine's
	// table has no such row, so they are refused before any lookup (a read
	// past the table would stop the sanitized run) and the result is kept.
	for (quoven_variant_operator bad : { (quoven_variant_operator)QUOVEN_VARIANT_OP_MAX, (quoven_variant_operator)-1 }) {
		valid = true;
		result = 7;
		api_1_1.quoven_variant_evaluate(bad, image(a), image(b), reinterpret_cast<quoven_variant *>(&result), &valid);
		EXPECT_FALSE(valid) << int(bad);
		EXPECT_EQ(result, Variant(7)) << int(bad);
	}
}

} // namespace QV_TEST_UNIT
