// The "JSON" singleton and its parse result: what a parse leaves in the
// result on success and failure, the report of a failure with its 0-based
// line, and printing with indent and sorted keys.

#include "core/bind/json_bind.h"
#include "core/object/class_db.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(JSONBind, ParseResults) {
	_JSON json;
	const struct {
		const char *text;
		Error error;
		int line;
		bool empty_message;
		Variant result;
	} cases[] = {
		{ "", ERR_PARSE_ERROR, 0, true, Variant() },
		{ "[1,", ERR_PARSE_ERROR, 0, false, Variant() },
		{ "[\n1,\n}", ERR_PARSE_ERROR, 2, false, Variant() },
		{ "{\"a\":\n[1,\n2]}", OK, 2, true, Variant() }, // the line the value ended on
		{ "[4] trailing words", OK, 0, true, Variant() }, // what follows is ignored
		{ "\"text\"", OK, 0, true, "text" },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		Ref<JSONParseResult> r = json.parse(c.text);
		ASSERT_TRUE(r.is_valid()) << c.text;
		EXPECT_EQ(r->get_error(), c.error) << c.text;
		EXPECT_EQ(r->get_error_line(), c.line) << c.text;
		EXPECT_EQ(r->get_error_string().empty(), c.empty_message) << c.text;
		if (c.error != OK) {
			EXPECT_EQ(r->get_result().get_type(), Variant::NIL) << c.text;
			ASSERT_EQ(errors.count(), 1u) << c.text;
			EXPECT_EQ(errors.errors[0].function, "parse");
			EXPECT_EQ(errors.last(), text(vformat("Error parsing JSON at line %s: %s", c.line, r->get_error_string()))) << c.text;
		} else {
			EXPECT_EQ(errors.count(), 0u) << c.text;
			if (c.result.get_type() != Variant::NIL) {
				EXPECT_EQ(r->get_result(), c.result);
			}
		}
	}
	// The empty text's report ends with the colon and the blank.
	ErrorCapture errors;
	json.parse("");
	EXPECT_EQ(errors.last(), "Error parsing JSON at line 0: ");

	Array one = Ref<JSONParseResult>(json.parse("[4] trailing words"))->get_result();
	EXPECT_EQ(one.size(), 1);
}

TEST(JSONBind, AResultMadeByAScript) {
	Ref<JSONParseResult> r = Object::cast_to<JSONParseResult>(ClassDB::instance("JSONParseResult"));
	ASSERT_TRUE(r.is_valid());
	EXPECT_EQ(r->get_error(), OK);
	EXPECT_EQ(r->get_error_string(), "");
	EXPECT_EQ(r->get_error_line(), -1);
	EXPECT_EQ(r->get_result().get_type(), Variant::NIL);
	// Its properties carry the usage bits of an error code and of any value.
	List<PropertyInfo> properties;
	ClassDB::get_property_list("JSONParseResult", &properties, true);
	ASSERT_EQ(properties.size(), 4);
	EXPECT_EQ(properties.front()->get().usage, 1u << 18);
	EXPECT_EQ(properties.back()->get().usage, 1u << 19);
	EXPECT_TRUE(ClassDB::set_property(r.ptr(), "error_line", 12));
	EXPECT_EQ(r->get_error_line(), 12);
}

TEST(JSONBind, Printing) {
	_JSON json;
	Dictionary d;
	d["b"] = 1;
	d["a"] = Array();
	Array(d["a"]).push_back(true);
	EXPECT_EQ(json.print(d), "{\"b\":1,\"a\":[true]}");
	EXPECT_EQ(json.print(d, "", true), "{\"a\":[true],\"b\":1}");
	EXPECT_EQ(json.print(d, "\t"), "{\n\t\"b\": 1,\n\t\"a\": [\n\t\ttrue\n\t]\n}");
	EXPECT_EQ(String(json.callv("print", Array(Variant(varray(Variant()))))), "null");
}

} // namespace QV_TEST_UNIT
