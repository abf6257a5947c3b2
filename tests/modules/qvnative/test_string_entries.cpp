// The string and interned-name entries: construction and ownership,
// comparisons, the entries with algorithms of their own (real-number text,
// line breaking, colour text, hashes), splitting and byte strings; names
// driven from C.

#include "core/base/memory.h"
#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "tests/modules/qvnative/native_fixture.h"

namespace QV_TEST_UNIT {


class StringEntriesTest : public NativeFixture {
protected:
	const quoven_core_api_struct &api = qvnative_api_struct;
	static const quoven_string *s(const String &p_text) { return reinterpret_cast<const quoven_string *>(&p_text); }
	static quoven_string by_value(const String &p_text) { return *reinterpret_cast<const quoven_string *>(&p_text); }
	static String text(quoven_string p_image) {
		String *t = reinterpret_cast<String *>(&p_image);
		String out = *t;
		t->~String();
		return out;
	}
};

TEST_F(StringEntriesTest, TextFromCWithOwnershipBalanced) {
	Ref<QVNative> values = native_for(describe("res://libvalues.so"));
	ASSERT_TRUE(values->initialize());
	const uint64_t before = Memory::get_alloc_count();
	EXPECT_DOUBLE_EQ(symbol<double(const char *)>(values, "values_string_pieces")("1.5,2,,3"), 8000 + 6.5);
	EXPECT_EQ(Memory::get_alloc_count(), before);
	EXPECT_TRUE(values->terminate());

	const wchar_t wide[] = L"wide";
	struct Case {
		const wchar_t *text;
		int size;
		const char *expected;
	} cases[] = { { nullptr, 4, "" }, { wide, 0, "" }, { wide, -1, "wide" }, { wide, 99, "wide" }, { wide, 2, "wi" } };
	for (const Case &c : cases) {
		quoven_string made;
		api.quoven_string_new_with_wide_string(&made, c.text, c.size);
		EXPECT_EQ(text(made), c.expected) << c.size;
	}
}

TEST_F(StringEntriesTest, ComparisonsAndIndexes) {
	struct Case {
		const char *a, *b;
		int expected;
	} cases[] = { { "a", "b", -1 }, { "b", "a", 1 }, { "ab", "a", 1 }, { "a", "ab", -1 }, { "", "", 0 } };
	for (const Case &c : cases) {
		EXPECT_EQ(api.quoven_string_casecmp_to(s(c.a), s(c.b)), c.expected) << c.a << " " << c.b;
	}
	const String ab = "ab";
	ErrorCapture errors;
	struct Index {
		const char *text;
		int index;
		wchar_t expected;
	} indexes[] = { { "ab", 0, L'a' }, { "ab", 1, L'b' }, { "ab", 2, 0 }, { "ab", 3, 0 }, { "", 0, 0 } };
	for (const Index &c : indexes) {
		EXPECT_EQ(api.quoven_string_operator_index_const(s(c.text), c.index), c.expected) << c.text << " " << c.index;
	}
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(api.quoven_string_operator_index_const(s(ab), -1), 0);
	EXPECT_EQ(api.quoven_string_operator_index_const(s(ab), 4), 0);
	EXPECT_EQ(api.quoven_string_operator_index_const(s(""), 1), 0);
	EXPECT_EQ(errors.count(), 3u);
	for (const char *numeric : { "123", "-1", "-" }) {
		EXPECT_TRUE(api.quoven_string_is_numeric(s(numeric))) << numeric;
	}
	for (const char *other : { "1.5", "a1", "" }) {
		EXPECT_FALSE(api.quoven_string_is_numeric(s(other))) << other;
	}
	EXPECT_EQ(api.quoven_string_hex_to_int(s("0xff")), 255);
	EXPECT_EQ(api.quoven_string_hex_to_int_without_prefix(s("ff")), 255);
	EXPECT_EQ(api.quoven_string_find_last(s("abcabc"), by_value("bc")), 4);
}

TEST_F(StringEntriesTest, RealTextLineBreakingAndColours) {
	struct Real {
		double value;
		const char *expected;
	} reals[] = { { 2.0, "2.0" }, { 0.5, "0.5" }, { 1.25, "1.25" }, { 0.1, "0.1" }, { 3.14159265, "3.141593" }, { -3.0, "-3.0" }, { -0.0, "0.0" }, { 1.9999999, "2.000000" } };
	for (const Real &r : reals) {
		EXPECT_EQ(text(api.quoven_string_num_real(r.value)), r.expected) << r.value;
	}
	EXPECT_EQ(text(api.quoven_string_word_wrap(s("hello world foo"), 5)), "hello \nworld \nfoo");
	EXPECT_EQ(text(api.quoven_string_word_wrap(s("abcdefgh"), 3)), "abcd\nefgh\n");
	EXPECT_EQ(text(api.quoven_string_word_wrap(s("short"), 10)), "short");
	for (const char *valid : { "#ff00ff", "80ff00ff" }) {
		EXPECT_TRUE(api.quoven_string_is_valid_html_color(s(valid))) << valid;
	}
	for (const char *invalid : { "#fff", "ff00fg", "" }) {
		EXPECT_FALSE(api.quoven_string_is_valid_html_color(s(invalid))) << invalid;
	}
}

TEST_F(StringEntriesTest, HashesSplitsAndBytes) {
	EXPECT_EQ(api.quoven_string_hash(s("abc")), 193485963u);
	EXPECT_EQ(api.quoven_string_hash_chars("abc"), 193485963u);
	EXPECT_NE(api.quoven_string_hash_chars("\xe9"), api.quoven_string_hash(s(String::chr(233))));
	EXPECT_EQ(api.quoven_string_hash_chars_with_len("abc", 0), 5381u);

	quoven_array pieces = api.quoven_string_split(s("a,,b"), s(","));
	EXPECT_EQ(reinterpret_cast<Array *>(&pieces)->size(), 2);
	reinterpret_cast<Array *>(&pieces)->~Array();
	pieces = api.quoven_string_split_allow_empty(s("a,,b"), s(","));
	EXPECT_EQ(reinterpret_cast<Array *>(&pieces)->size(), 3);
	reinterpret_cast<Array *>(&pieces)->~Array();
	pieces = api.quoven_string_split_ints(s("1,2"), s(","));
	EXPECT_EQ(reinterpret_cast<Array *>(&pieces)->operator[](1), Variant(2));
	reinterpret_cast<Array *>(&pieces)->~Array();

	Array keys;
	keys.push_back("b");
	keys.push_back("c");
	const quoven_array *key_list = reinterpret_cast<const quoven_array *>(&keys);
	quoven_int key = -1;
	EXPECT_EQ(api.quoven_string_findmk_from_in_place(s("abc"), key_list, 0, &key), 1);
	EXPECT_EQ(key, 0);
	// A miss leaves the last key tried; a search that never looks leaves the
	// caller's value.
	key = -1;
	EXPECT_EQ(api.quoven_string_findmk_from_in_place(s("xyz"), key_list, 0, &key), -1);
	EXPECT_EQ(key, 1);
	key = -1;
	EXPECT_EQ(api.quoven_string_findmk_from_in_place(s("abc"), key_list, 3, &key), -1);
	EXPECT_EQ(key, -1);

	quoven_pool_byte_array md5 = api.quoven_string_md5_buffer(s("x"));
	EXPECT_EQ(reinterpret_cast<PoolByteArray *>(&md5)->size(), 16);
	reinterpret_cast<PoolByteArray *>(&md5)->~PoolByteArray();
	quoven_pool_string_array split = qvnative_api_1_1.quoven_string_rsplit(s("a,b,c"), s(","), true, 1);
	ASSERT_EQ(reinterpret_cast<PoolStringArray *>(&split)->size(), 2);
	EXPECT_EQ((*reinterpret_cast<PoolStringArray *>(&split))[0], "a,b");
	reinterpret_cast<PoolStringArray *>(&split)->~PoolStringArray();

	quoven_char_string bytes = api.quoven_string_ascii(s(String("a") + String::chr(0x263A)));
	EXPECT_EQ((uint8_t)api.quoven_char_string_get_data(&bytes)[1], 0x3A);
	api.quoven_char_string_destroy(&bytes);
	quoven_char_string empty = api.quoven_string_utf8(s(""));
	EXPECT_STREQ(api.quoven_char_string_get_data(&empty), "");
	api.quoven_char_string_destroy(&empty);
	EXPECT_EQ(qvnative_api_1_2.quoven_string_count(s("aAa"), by_value("a"), 0, 0), 2);
	EXPECT_EQ(qvnative_api_1_2.quoven_string_countn(s("aAa"), by_value("a"), 0, 0), 3);
}


class StringNameEntriesTest : public NativeFixture {};

TEST_F(StringNameEntriesTest, NamesFromBothTextFormsAreOneEntry) {
	Ref<QVNative> values = native_for(describe("res://libvalues.so"));
	ASSERT_TRUE(values->initialize());
	String abc = "abc";
	EXPECT_EQ(symbol<int(const quoven_string *)>(values, "values_check_names")(reinterpret_cast<const quoven_string *>(&abc)), 0);

	quoven_string text = symbol<quoven_string(const char *)>(values, "values_name_text")("from C");
	EXPECT_EQ(*reinterpret_cast<String *>(&text), "from C");
	reinterpret_cast<String *>(&text)->~String();
	text = symbol<quoven_string(const char *)>(values, "values_name_text")(nullptr);
	EXPECT_TRUE(reinterpret_cast<String *>(&text)->empty());
	reinterpret_cast<String *>(&text)->~String();
	EXPECT_TRUE(values->terminate());
}

} // namespace QV_TEST_UNIT
