// The dictionary entries: lookups that add, order, iteration from C,
// sharing and copies, hashing and JSON text.

#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "tests/modules/qvnative/native_fixture.h"

namespace QV_TEST_UNIT {

class DictionaryEntriesTest : public NativeFixture {
protected:
	const quoven_core_api_struct &api = qvnative_api_struct;
	const quoven_core_api_struct_1_1 &api_1_1 = qvnative_api_1_1;
	quoven_dictionary dict;

	void SetUp() override {
		NativeFixture::SetUp();
		api.quoven_dictionary_new(&dict);
	}
	void TearDown() override {
		api.quoven_dictionary_destroy(&dict);
		NativeFixture::TearDown();
	}
	static const quoven_variant *v(const Variant &p_value) { return reinterpret_cast<const quoven_variant *>(&p_value); }
	static Variant take(quoven_variant p_image) {
		Variant *value = reinterpret_cast<Variant *>(&p_image);
		Variant out = *value;
		value->~Variant();
		return out;
	}
	Dictionary &engine() { return *reinterpret_cast<Dictionary *>(&dict); }
};

TEST_F(DictionaryEntriesTest, ReadingAMissingKeyAddsItUnlessADefaultIsGiven) {
	const Variant a = "a", one = 1, fallback = "none";
	EXPECT_EQ(take(api_1_1.quoven_dictionary_get_with_default(&dict, v(a), v(fallback))), Variant("none"));
	EXPECT_EQ(api.quoven_dictionary_size(&dict), 0);
	EXPECT_EQ(take(api.quoven_dictionary_get(&dict, v(a))), Variant());
	EXPECT_EQ(api.quoven_dictionary_size(&dict), 1);
	const quoven_variant *slot = api.quoven_dictionary_operator_index_const(&dict, v(one));
	EXPECT_EQ(*reinterpret_cast<const Variant *>(slot), Variant());
	EXPECT_EQ(api.quoven_dictionary_size(&dict), 2);

	// Integer 1 and float 1.0 are different keys; NaN finds NaN.
	const Variant one_real = 1.0, nan = NAN;
	EXPECT_FALSE(api.quoven_dictionary_has(&dict, v(one_real)));
	api.quoven_dictionary_set(&dict, v(nan), v(one));
	EXPECT_TRUE(api.quoven_dictionary_has(&dict, v(Variant(NAN))));

	EXPECT_TRUE(api_1_1.quoven_dictionary_erase_with_return(&dict, v(a)));
	EXPECT_FALSE(api_1_1.quoven_dictionary_erase_with_return(&dict, v(a)));
	Array none;
	EXPECT_TRUE(api.quoven_dictionary_has_all(&dict, reinterpret_cast<const quoven_array *>(&none)));
}

TEST_F(DictionaryEntriesTest, OrderAndIterationFromC) {
	const Variant a = "a", b = "b", one = 1, two = 2;
	api.quoven_dictionary_set(&dict, v(a), v(one));
	api.quoven_dictionary_set(&dict, v(b), v(two));
	api.quoven_dictionary_set(&dict, v(a), v(two)); // keeps its place
	EXPECT_EQ(engine().keys()[0], a);
	api.quoven_dictionary_erase(&dict, v(a));
	api.quoven_dictionary_set(&dict, v(a), v(one)); // back at the end
	quoven_array keys = api.quoven_dictionary_keys(&dict);
	EXPECT_EQ(reinterpret_cast<Array *>(&keys)->operator[](1), a);
	reinterpret_cast<Array *>(&keys)->~Array();

	Ref<QVNative> values = native_for(describe("res://libvalues.so"));
	ASSERT_TRUE(values->initialize());
	auto pass = symbol<int(const quoven_dictionary *)>(values, "values_dictionary_pass");
	EXPECT_EQ(pass(&dict), 2);
	const Variant missing = "missing";
	EXPECT_EQ(api.quoven_dictionary_next(&dict, v(missing)), nullptr);
	quoven_dictionary empty;
	api.quoven_dictionary_new(&empty);
	EXPECT_EQ(pass(&empty), 0);
	api.quoven_dictionary_destroy(&empty);

	// Copies: new_copy shares, duplicate does not; deep copies nested arrays.
	Array nested;
	const Variant list = nested;
	api.quoven_dictionary_set(&dict, v(Variant("list")), v(list));
	quoven_dictionary shared;
	api.quoven_dictionary_new_copy(&shared, &dict);
	EXPECT_TRUE(api.quoven_dictionary_operator_equal(&shared, &dict));
	auto duplicate = symbol<quoven_dictionary(const quoven_dictionary *, quoven_bool)>(values, "values_dictionary_duplicate");
	quoven_dictionary shallow = duplicate(&dict, false);
	quoven_dictionary deep = duplicate(&dict, true);
	EXPECT_FALSE(api.quoven_dictionary_operator_equal(&shallow, &dict));
	nested.push_back(5);
	EXPECT_EQ(Array((*reinterpret_cast<Dictionary *>(&shallow))["list"]).size(), 1);
	EXPECT_EQ(Array((*reinterpret_cast<Dictionary *>(&deep))["list"]).size(), 0);
	for (quoven_dictionary *d : { &shared, &shallow, &deep }) {
		api.quoven_dictionary_destroy(d);
	}
	EXPECT_TRUE(values->terminate());
}

TEST_F(DictionaryEntriesTest, HashAndJsonText) {
	EXPECT_EQ(api.quoven_dictionary_hash(&dict), 177591);
	quoven_string json = api.quoven_dictionary_to_json(&dict);
	EXPECT_EQ(*reinterpret_cast<String *>(&json), "{}");
	reinterpret_cast<String *>(&json)->~String();

	const Variant b = "b", a = "a", one = 1, x = "x";
	api.quoven_dictionary_set(&dict, v(b), v(one));
	api.quoven_dictionary_set(&dict, v(a), v(x));
	api.quoven_dictionary_set(&dict, v(Variant(2)), v(Variant()));
	json = api.quoven_dictionary_to_json(&dict);
	EXPECT_EQ(*reinterpret_cast<String *>(&json), "{\"2\":null,\"a\":\"x\",\"b\":1}");
	reinterpret_cast<String *>(&json)->~String();
	api.quoven_dictionary_clear(&dict);
	EXPECT_TRUE(api.quoven_dictionary_empty(&dict));
}

} // namespace QV_TEST_UNIT
