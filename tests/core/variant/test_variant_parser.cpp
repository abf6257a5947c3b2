// The text notation of values: tokenizer, value reader, tags and
// assignments, and the writer. Expected texts were worked out by hand from
// the notation's rules.

#include "core/variant/variant_parser.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/error_capture.h"
#include "core/object/class_db.h"
#include "tests/core/object/object_test_classes.h"
#include "tests/support/bare_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Checks the text notation of values in both directions: reading text into a Variant and writing a
// Variant as text, including malformed input and the limits put on text that is not trusted. Most
// reading tests go through parse_text, which runs one parse over a fresh stream and gathers the
// error code, value, message and line in a ParseResult. Tests that need several reads from one
// stream, or a stream of UTF-8 bytes, call VariantParser directly and keep the stream, line
// counter and error string between calls. Writing tests compare the output of write_text with
// exact text. Object tests need the test classes registered first, and some compare the live
// object count before and after a parse.
struct ParseResult {
	Error err;
	Variant value;
	std::string error_text;
	int line;
};

// Reads one value from the start of the text and ignores what follows it, which is why "12abc" can
// give 12 without an error. With p_res left null the caller has given no consent, so Object() and
// Resource() forms are refused. The line starts at 1 because the parser only adds to it.
ParseResult parse_text(const String &p_text, VariantParser::ResourceParser *p_res = nullptr) {
	VariantParser::StreamString ss;
	ss.text = p_text;
	ParseResult r;
	String err_str;
	r.line = 1;
	r.err = VariantParser::parse(&ss, r.value, err_str, r.line, p_res);
	r.error_text = S(err_str);
	return r;
}

// A stream over bytes whose string literals are UTF-8, as a file's are.
struct StreamBytes : public VariantParser::Stream {
	// Raw bytes rather than a String, so a test decides exactly which UTF-8 sequences, valid or
	// broken, reach the tokenizer.
	std::string bytes;
	size_t pos = 0;
	CharType get_char() override {
		if (pos > bytes.size()) {
			return 0;
		}
		// The end is told in two steps. The first read past the last byte returns 0 and moves pos
		// beyond the size, and only then does is_eof() turn true. A token that runs up to the last
		// byte is therefore ended by a 0 before the stream reports its end.
		if (pos == bytes.size()) {
			pos++;
			return 0;
		}
		// The cast through uint8_t keeps bytes from 0x80 up positive. Where char is signed, 0xC3
		// would otherwise arrive as a negative number widened to CharType.
		return (uint8_t)bytes[pos++];
	}
	bool is_utf8() const override { return true; }
	bool is_eof() const override { return pos > bytes.size(); }
};

std::string write_text(const Variant &p_value) {
	// The output starts out filled to prove that the writer replaces the string and does not
	// append. It also gives meaning to the cases that expect empty text: "" can only come from a
	// writer that cleared it.
	String out = "previous text";
	VariantWriter::write_to_string(p_value, out);
	return S(out);
}

} // namespace

TEST(VariantParser, TokensAndEndOfInput) {
	VariantParser::StreamString empty;
	VariantParser::Token tk;
	int line = 1;
	String err;
	// At token level the end of input is a normal result, OK with TOKEN_EOF. It becomes an error,
	// ERR_FILE_EOF, only in parse(), which needs a value.
	EXPECT_EQ(VariantParser::get_token(&empty, tk, line, err), OK);
	EXPECT_EQ(tk.kind, VariantParser::TOKEN_EOF);
	EXPECT_EQ(parse_text("").err, ERR_FILE_EOF);
	EXPECT_EQ(parse_text("  ; only a comment").err, ERR_FILE_EOF);

	// A number at the very end: the stream's final 0 ends it, then EOF.
	VariantParser::StreamString num;
	num.text = "42";
	EXPECT_EQ(VariantParser::get_token(&num, tk, line, err), OK);
	EXPECT_EQ(tk.kind, VariantParser::TOKEN_NUMBER);
	EXPECT_EQ((int)tk.value, 42);
	EXPECT_EQ(VariantParser::get_token(&num, tk, line, err), OK);
	EXPECT_EQ(tk.kind, VariantParser::TOKEN_EOF);

	VariantParser::StreamString col;
	col.text = "#ff0000";
	EXPECT_EQ(VariantParser::get_token(&col, tk, line, err), OK);
	EXPECT_EQ(tk.kind, VariantParser::TOKEN_COLOR);
	EXPECT_EQ((Color)tk.value, Color(1, 0, 0, 1));
	EXPECT_EQ(VariantParser::get_token(&col, tk, line, err), OK);
	EXPECT_EQ(tk.kind, VariantParser::TOKEN_EOF);
}

// Each row gives a text, the type it must read as and the printed form. The type needs its own
// column because printing hides it: "-5.0" is a float but prints as -5, and "RID(7)" reads as a
// plain int.
TEST(VariantParser, Values) {
	struct Case {
		const char *text;
		const char *type;
		const char *value_text; // the value's text form
	};
	// Some rows pin down less obvious rules. Only a small "e" starts an exponent, so "1E3" stops
	// at 1. For a repeated dictionary key the last value wins. Eight colour digits are read alpha
	// first: #ff000080 is alpha ff, red 00, green 00, blue 80, and 128/255 gives 0.501961. A list
	// of vectors drops an incomplete last one, so three numbers make a single Vector2.
	const Case cases[] = {
		{ "-5", "int", "-5" },
		{ "-5.0", "float", "-5" },
		{ "-.5", "float", "-0.5" },
		{ "1e3", "float", "1000" },
		{ "1.5e-3", "float", "0.0015" },
		{ "1E3", "int", "1" },
		{ "12abc", "int", "12" },
		{ "-foo", "int", "0" },
		{ "\"a\\tb\\u00e9\\q\"", "String", "a\tb\xe9q" },
		{ "true", "bool", "True" },
		{ "nil", "Nil", "Null" },
		{ "null", "Nil", "Null" },
		{ "inf", "float", "inf" },
		{ "-inf", "float", "-inf" },
		{ "Vector2( inf, -inf )", "Vector2", "(inf, -inf)" },
		{ "PoolRealArray( -inf, 1 )", "PoolRealArray", "[-inf, 1]" },
		{ "[ 1, \"x\", ]", "Array", "[1, x]" },
		{ "[ ; comment\n ]", "Array", "[]" },
		{ "{}", "Dictionary", "{}" },
		{ "{ \"a\": 1, \"a\": 2, 3: [] }", "Dictionary", "{3:[], a:2}" },
		{ "Vector2(1,2)", "Vector2", "(1, 2)" },
		{ "Vector2( 1 , 2 )", "Vector2", "(1, 2)" },
		{ "Rect2( 1, 2, 3, 4 )", "Rect2", "(1, 2, 3, 4)" },
		{ "Matrix32( 1, 0, 0, 1, 5, 6 )", "Transform2D", "((1, 0), (0, 1), (5, 6))" },
		{ "Rect3( 1, 2, 3, 4, 5, 6 )", "AABB", "1, 2, 3 - 4, 5, 6" },
		{ "Basis( 1, 2, 3, 4, 5, 6, 7, 8, 9 )", "Basis", "((1, 2, 3), (4, 5, 6), (7, 8, 9))" },
		{ "Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9 )", "Transform", "1, 0, 0, 0, 1, 0, 0, 0, 1 - 7, 8, 9" },
		{ "Color( 1, 0.5, 0, 1 )", "Color", "1,0.5,0,1" },
		{ "#ff000080", "Color", "0,0,0.501961,1" },
		{ "NodePath(\"a/b:c\")", "NodePath", "a/b:c" },
		{ "RID(7)", "int", "7" },
		{ "PoolByteArray( 1, 300, -1.9 )", "PoolByteArray", "[PoolByteArray]" },
		{ "IntArray( 1, 2.7 )", "PoolIntArray", "[1, 2]" },
		{ "PoolRealArray(  )", "PoolRealArray", "[]" },
		{ "PoolVector2Array( 1, 2, 3 )", "PoolVector2Array", "[(1, 2)]" },
		{ "Vector3Array( 1, 2, 3 )", "PoolVector3Array", "[(1, 2, 3)]" },
		{ "PoolStringArray( \"a\", \"b\", )", "PoolStringArray", "[a, b]" },
	};
	for (const Case &c : cases) {
		ParseResult r = parse_text(c.text);
		ASSERT_EQ(r.err, OK) << c.text << ": " << r.error_text;
		EXPECT_EQ(S(Variant::get_type_name(r.value.get_type())), c.type) << c.text;
		EXPECT_EQ(T(r.value), c.value_text) << c.text;
	}
	for (const char *text : { "nan", "-nan" }) {
		// NaN compares unequal even to itself, so it is tested with isnan instead of EXPECT_EQ.
		EXPECT_TRUE(std::isnan((double)parse_text(text).value)) << text;
	}
	EXPECT_TRUE(std::isnan(((Vector2)parse_text("Vector2( 1, -nan )").value).y));
	// Leading zeros are not among the 18 digits read (the text form above
	// cannot show it: it prints this as 0).
	EXPECT_EQ((double)parse_text("0.000000000000000001").value, 1e-18);
	// A byte array prints only its type name, so its elements are checked here. Values wrap to 8
	// bits: 300 - 256 = 44, and -1.9 is cut to -1, which wraps to 255.
	PoolByteArray bytes = parse_text("PoolByteArray( 1, 300, -1.9 )").value;
	ASSERT_EQ(bytes.size(), 3);
	EXPECT_EQ(bytes[1], 44);
	EXPECT_EQ(bytes[2], 255);
	// Had the digits been read with alpha last, red would be 1 and alpha about 0.5.
	EXPECT_EQ(((Color)parse_text("#ff000080").value).r, 0);
	EXPECT_EQ(((Color)parse_text("#ff000080").value).a, 1);
}

// Decimals are read correctly rounded, subnormals included (settings files
// are read by this reader too).
TEST(VariantParser, DecimalsReadBackExactly) {
	// These sit where rounding errors show: the smallest normal double, the smallest subnormal, a
	// value near the bottom of the range, and the double just above the one nearest to 0.3.
	ParseResult r = parse_text("[ 2.2250738585072014e-308, 4.9406564584124654e-324, 1.2345678901234567e-300, 0.30000000000000004 ]");
	ASSERT_EQ(r.err, OK) << r.error_text;
	const Array a = r.value;
	const double expected[] = { 2.2250738585072014e-308, 4.9406564584124654e-324, 1.2345678901234567e-300, 0.30000000000000004 };
	ASSERT_EQ(a.size(), 4);
	for (int i = 0; i < 4; i++) {
		// The comparison is exact on purpose, since a tolerance would hide a result that is off by
		// one last bit.
		EXPECT_EQ(double(a[i]), expected[i]) << i;
	}
}

TEST(VariantParser, Errors) {
	struct Case {
		const char *text;
		Error err;
		const char *error_text;
	};
	// Input that ends where an array or dictionary could still go on gives ERR_FILE_CORRUPT, as
	// for "[ 1". Input that ends where a value must follow, as after "\"a\":", is an ordinary
	// parse error instead.
	const Case cases[] = {
		{ "+5", ERR_PARSE_ERROR, "Unexpected character." },
		{ ".5", ERR_PARSE_ERROR, "Expected value, got '.'." },
		{ ")", ERR_PARSE_ERROR, "Expected value, got ')'." },
		{ "\"abc", ERR_PARSE_ERROR, "Unterminated String" },
		{ "\"\\u00g0\"", ERR_PARSE_ERROR, "Malformed hex constant in string" },
		{ "\"\\u00", ERR_PARSE_ERROR, "Unterminated String" },
		{ "[ , ]", ERR_PARSE_ERROR, "Expected value, got ','." },
		{ "[ 1 2 ]", ERR_PARSE_ERROR, "Expected ','" },
		{ "[ 1", ERR_FILE_CORRUPT, "Unexpected End of File while parsing array" },
		{ "{ \"a\": 1", ERR_FILE_CORRUPT, "Unexpected End of File while parsing dictionary" },
		{ "{ \"a\":", ERR_PARSE_ERROR, "Expected value, got EOF." },
		{ "{ \"a\", 1 }", ERR_PARSE_ERROR, "Expected ':'" },
		{ "{ \"a\": 1 \"b\": 2 }", ERR_PARSE_ERROR, "Expected '}' or ','" },
		{ "Vector3( 1, 2 )", ERR_PARSE_ERROR, "Expected 3 arguments for constructor" },
		{ "Vector3 1", ERR_PARSE_ERROR, "Expected '(' in constructor" },
		{ "Vector2( 1, 2, )", ERR_PARSE_ERROR, "Expected float in constructor" },
		{ "Vector2( infinity, 2 )", ERR_PARSE_ERROR, "Expected float in constructor" },
		{ "[ -foo ]", ERR_PARSE_ERROR, "Expected ','" }, // a lone '-' is 0, the word comes after it
		// Integer lists are written in digits: the float words are no integers.
		{ "PoolIntArray( inf )", ERR_PARSE_ERROR, "Expected float in constructor" },
		{ "PoolByteArray( 1, nan )", ERR_PARSE_ERROR, "Expected float in constructor" },
		{ "PoolIntArray( -inf )", ERR_PARSE_ERROR, "Expected ',' or ')' in constructor" },
		{ "Vector2( 1 2 )", ERR_PARSE_ERROR, "Expected ',' or ')' in constructor" },
		{ "Vector2()", ERR_PARSE_ERROR, "Expected 2 arguments for constructor" },
		{ "Vector4( 1 )", ERR_PARSE_ERROR, "Unexpected identifier: 'Vector4'." },
		{ "NodePath( 5 )", ERR_PARSE_ERROR, "Expected string as argument for NodePath()" },
		{ "NodePath \"a\"", ERR_PARSE_ERROR, "Expected '('" },
		{ "RID( \"x\" )", ERR_PARSE_ERROR, "Expected number as argument" },
		{ "RID( 1", ERR_PARSE_ERROR, "Expected ')'" },
		{ "PoolStringArray( 1 )", ERR_PARSE_ERROR, "Expected string" },
		{ "PoolStringArray( \"a\" \"b\" )", ERR_PARSE_ERROR, "Expected ',' or ')'" },
		{ "ExtResource( 1 )", ERR_PARSE_ERROR, "Expected string as argument for Resource()." },
		{ "Object( 5 )", ERR_PARSE_ERROR, "Expected identifier with type of object" },
	};
	for (const Case &c : cases) {
		ParseResult r = parse_text(c.text);
		EXPECT_EQ(r.err, c.err) << c.text;
		// Nearly every row shares ERR_PARSE_ERROR, so it is the message that shows which check
		// stopped the parse. A changed wording has to be changed here as well.
		EXPECT_EQ(r.error_text, c.error_text) << c.text;
	}

	// The line counter has counted every line feed read before the error.
	ParseResult r = parse_text("; one\n; two\n!");
	EXPECT_EQ(r.err, ERR_PARSE_ERROR);
	EXPECT_EQ(r.line, 3);
}

TEST(VariantParser, ObjectsAndResourcePathsNeedTheCallersConsent) {
	// Text from anywhere (str2var) cannot create objects or load paths.
	ParseResult obj = parse_text("Object(Node,\"script\":null)");
	EXPECT_EQ(obj.err, ERR_UNAUTHORIZED);
	EXPECT_EQ(obj.error_text, "Object() values are not allowed in this text: Node");
	ParseResult res = parse_text("Resource(\"res://x.gd\")");
	EXPECT_EQ(res.err, ERR_UNAUTHORIZED);
	EXPECT_EQ(res.error_text, "Loading resources by path is not allowed in this text: 'res://x.gd'.");

	// With consent the forms are read.
	VariantParser::ResourceParser trusting;
	// Creating objects and loading paths are separate permissions. Both are set here, and the
	// messages below change from "not allowed" to "can't instance" and "can't load", which shows
	// that the parse got past the permission check.
	trusting.allow_objects = true;
	trusting.allow_resource_loading = true;
	EXPECT_EQ(parse_text("Object(NoClass,)", &trusting).error_text, "Can't instance Object() of type: NoClass");
	EXPECT_EQ(parse_text("Resource(\"res://x.tres\")", &trusting).error_text, "Can't load resource at path: 'res://x.tres'.");

	// A path goes to the installed loader; what it gives is the value.
	struct Loader {
		static Ref<Resource> load(const String &p_path) {
			if (p_path != "res://kept.res") {
				return Ref<Resource>();
			}
			Ref<Resource> res(memnew(Resource));
			res->set_name("kept");
			return res;
		}
	};
	// The loader is a static setting shared by the whole program, and setting one returns the one
	// before. The three parses run first and the checks wait until the old loader is back, because
	// a failing ASSERT leaves the test at once and would leave this loader installed for later
	// tests.
	VariantParser::ResourcePathLoader registered = VariantParser::set_resource_path_loader(Loader::load);
	ParseResult loaded = parse_text("Resource( \"res://kept.res\" )", &trusting);
	// Here the load itself succeeds, and the parse fails afterwards on the 1 that stands in place
	// of the closing parenthesis.
	ParseResult unclosed = parse_text("Resource( \"res://kept.res\" 1", &trusting);
	ParseResult missing = parse_text("Resource( \"res://other.res\" )", &trusting);
	VariantParser::set_resource_path_loader(registered);
	ASSERT_EQ(loaded.err, OK) << loaded.error_text;
	Ref<Resource> res_value = loaded.value;
	ASSERT_TRUE(res_value.is_valid());
	EXPECT_EQ(res_value->get_name(), "kept");
	EXPECT_EQ(unclosed.error_text, "Expected ')'");
	EXPECT_EQ(missing.error_text, "Can't load resource at path: 'res://other.res'.");
}

namespace {

// The parser calls this hook once it has consumed "ExtResource(", so the first token seen here is
// the id. The hook must consume the closing parenthesis too, since the parser goes on directly
// with what follows the value. p_self is the user_data of the ResourceParser, here a pointer to
// the test's call counter.
Error ext_resolver(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str) {
	// Reads "<id> )" and hands out a resource whose path names the id.
	VariantParser::Token tk;
	VariantParser::get_token(p_stream, tk, line, r_err_str);
	if (tk.kind != VariantParser::TOKEN_NUMBER) {
		r_err_str = "bad id";
		return ERR_PARSE_ERROR;
	}
	int id = tk.value;
	VariantParser::get_token(p_stream, tk, line, r_err_str);
	if (tk.kind != VariantParser::TOKEN_PAREN_CLOSE) {
		r_err_str = "bad close";
		return ERR_PARSE_ERROR;
	}
	r_res = Ref<Resource>(memnew(Resource));
	r_res->set_path("ext://" + itos(id));
	(*(int *)p_self)++;
	return OK;
}

} // namespace

TEST(VariantParser, ResolverHooks) {
	int calls = 0;
	VariantParser::ResourceParser rp;
	rp.user_data = &calls;
	rp.ext_resource_func = ext_resolver;
	// The array around the value shows that the stream is left in the right place: the "]" is
	// recognised only if the hook took exactly "3 )".
	ParseResult r = parse_text("[ ExtResource( 3 ) ]", &rp);
	ASSERT_EQ(r.err, OK) << r.error_text;
	EXPECT_EQ(calls, 1);
	Array a = r.value;
	ASSERT_EQ(a.size(), 1);
	Resource *res = dynamic_cast<Resource *>((Object *)a[0]);
	ASSERT_NE(res, nullptr);
	EXPECT_EQ(S(res->get_path()), "ext://3");

	// The x is a word and not a number, so the hook fails on its first token. Its own message and
	// error code must reach the caller unchanged.
	ParseResult bad = parse_text("ExtResource( x )", &rp);
	EXPECT_EQ(bad.err, ERR_PARSE_ERROR);
	EXPECT_EQ(bad.error_text, "bad id");
}

TEST(VariantParser, NestingIsBounded) {
	// A reader that recursed for each bracket without a limit would exhaust the stack on this
	// text, so it must give up with an error long before the end.
	std::string deep(100000, '[');
	ParseResult r = parse_text(deep.c_str());
	EXPECT_EQ(r.err, ERR_PARSE_ERROR);
	EXPECT_EQ(r.error_text, "Too deeply nested value");

	std::string ok;
	// Each round opens a dictionary and an array, so 100 rounds make 200 levels. MAX_NESTING
	// cannot be lowered below that without failing here.
	for (int i = 0; i < 100; i++) {
		ok += "{\"k\":[";
	}
	for (int i = 0; i < 100; i++) {
		ok += "]}";
	}
	EXPECT_EQ(parse_text(ok.c_str()).err, OK);
	// The limit itself: MAX_NESTING nested arrays or dictionaries read, one more does not.
	struct Shape {
		const char *open;
		const char *close;
	};
	const int limit = VariantParser::MAX_NESTING;
	// Arrays and dictionaries are tried separately so that a depth check missing from either one
	// is noticed.
	for (const Shape &sh : { Shape{ "[", "]" }, Shape{ "{\"k\":", "}" } }) {
		// Builds p_levels containers around a single 1: two levels give "[[1]]" or
		// "{\"k\":{\"k\":1}}". The innermost number does not count as a level, so nested(limit)
		// must still read.
		auto nested = [&](int p_levels) {
			std::string t;
			for (int i = 0; i < p_levels; i++) {
				t += sh.open;
			}
			t += "1";
			for (int i = 0; i < p_levels; i++) {
				t += sh.close;
			}
			return parse_text(t.c_str());
		};
		EXPECT_EQ(nested(limit).err, OK) << sh.open;
		ParseResult over = nested(limit + 1);
		EXPECT_EQ(over.err, ERR_PARSE_ERROR) << sh.open;
		EXPECT_EQ(over.error_text, "Too deeply nested value") << sh.open;
	}
}

TEST(VariantParser, Utf8InFileStrings) {
	StreamBytes file;
	// Five bytes between the quotes make three characters, because each C3 A9 pair decodes to the
	// single character E9.
	file.bytes = "\"\xc3\xa9t\xc3\xa9\"";
	Variant v;
	String err;
	int line = 1;
	ASSERT_EQ(VariantParser::parse(&file, v, err, line), OK);
	String s = v;
	ASSERT_EQ(s.length(), 3);
	EXPECT_EQ((uint32_t)s[0], 0xE9u);

	// Escapes in file text. An escaped code point above 127 comes through
	// whole, not cut to 8 bits; a backslash before a multi-byte character
	// keeps the character (its bytes pass through, not each re-encoded).
	struct {
		const char *bytes;
		std::vector<uint32_t> chars;
	} escapes[] = {
		{ "\"\\u00e9\\u20ac\"", { 0xE9u, 0x20ACu } },
		{ "\"\\\xc3\xa9x\"", { 0xE9u, (uint32_t)'x' } },
	};
	for (const auto &c : escapes) {
		StreamBytes escaped;
		escaped.bytes = c.bytes;
		line = 1;
		ASSERT_EQ(VariantParser::parse(&escaped, v, err, line), OK) << c.bytes;
		s = v;
		ASSERT_EQ((size_t)s.length(), c.chars.size()) << c.bytes;
		for (size_t i = 0; i < c.chars.size(); i++) {
			EXPECT_EQ((uint32_t)s[(int)i], c.chars[i]) << c.bytes;
		}
	}

	// Bytes that are not UTF-8 stay one character each.
	StreamBytes latin;
	// EF announces a three-byte sequence, but another EF cannot continue it, so the string is not
	// valid UTF-8 and its five bytes become five characters. The literal is split before the b
	// because b is a hex digit and would otherwise be taken into the \xef escape.
	latin.bytes = "\"a\xef\xef\xef" "b\"";
	line = 1;
	ASSERT_EQ(VariantParser::parse(&latin, v, err, line), OK);
	s = v;
	ASSERT_EQ(s.length(), 5);
	EXPECT_EQ((uint32_t)s[1], 0xEFu);
	EXPECT_EQ((uint32_t)s[4], (uint32_t)'b');

	// The same bytes in a string stream stay one character per byte.
	String raw;
	// Appended one character at a time, so that the stream holds exactly the values C3 and A9 as
	// two separate characters.
	raw += (CharType)'"';
	raw += (CharType)0xC3;
	raw += (CharType)0xA9;
	raw += (CharType)'"';
	ParseResult r = parse_text(raw);
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(((String)r.value).length(), 2);
}

TEST(VariantParser, TagsAndAssignments) {
	VariantParser::StreamString ss;
	ss.text = "[qv_resource type=\"Theme\" load_steps=3 format=2]\n[a.b:c]\n";
	VariantParser::Tag tag;
	int line = 1;
	String err;
	ASSERT_EQ(VariantParser::parse_tag(&ss, line, err, tag), OK);
	EXPECT_EQ(S(tag.name), "qv_resource");
	std::string order;
	// The fields live in a map sorted by key, so they come out as format, load_steps, type
	// although the text has type first. The order of the text is not kept.
	for (Map<String, Variant>::Element *E = tag.fields.front(); E; E = E->next()) {
		order += S(E->key()) + ";";
	}
	EXPECT_EQ(order, "format;load_steps;type;");
	ASSERT_EQ(VariantParser::parse_tag(&ss, line, err, tag), OK);
	EXPECT_EQ(S(tag.name), "a.b:c");
	EXPECT_EQ(VariantParser::parse_tag(&ss, line, err, tag), ERR_FILE_EOF);

	VariantParser::StreamString bad;
	bad.text = "[node name]";
	// A field without "=" fails by its return code alone and leaves the error string untouched, so
	// a caller must not take that string as the sign of failure. The next case, with a "." where a
	// field name should begin, does set a message.
	err = "unchanged";
	EXPECT_EQ(VariantParser::parse_tag(&bad, line, err, tag), ERR_PARSE_ERROR);
	EXPECT_EQ(S(err), "unchanged");
	VariantParser::StreamString bad2;
	bad2.text = "[node a=1 .b]";
	EXPECT_EQ(VariantParser::parse_tag(&bad2, line, err, tag), ERR_PARSE_ERROR);
	EXPECT_EQ(S(err), "Expected Identifier");

	// A configuration document: comment, simple tag, assignments.
	VariantParser::StreamString doc;
	// Blanks in an unquoted key are dropped, so "a b" becomes "ab", while a quoted key keeps them.
	// A "[" opens a tag only where an item begins; inside a key, as in "x[1", it is an ordinary
	// character.
	doc.text = "; settings\n[  application ]\na b = 1\n\"q k\" = \"v\"\nx[1 = 2\n";
	String key;
	Variant value;
	line = 1;
	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&doc, line, err, tag, key, value, nullptr, true), OK);
	// Each call returns the next item of the stream, either a tag or an assignment. A tag leaves
	// the key empty, but so does the "= 5" case further down, so an empty key does not by itself
	// prove that a tag was read.
	EXPECT_EQ(S(key), "");
	EXPECT_EQ(S(tag.name), "application");
	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&doc, line, err, tag, key, value, nullptr, true), OK);
	EXPECT_EQ(S(key), "ab");
	EXPECT_EQ((int)value, 1);
	EXPECT_EQ(line, 3);
	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&doc, line, err, tag, key, value, nullptr, true), OK);
	EXPECT_EQ(S(key), "q k");
	EXPECT_EQ(T(value), "v");
	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&doc, line, err, tag, key, value, nullptr, true), OK);
	EXPECT_EQ(S(key), "x[1");
	EXPECT_EQ(VariantParser::parse_tag_assign_eof(&doc, line, err, tag, key, value, nullptr, true), ERR_FILE_EOF);

	// A simple tag keeps a ";" (no comments inside) and ends at its "]".
	VariantParser::StreamString simple;
	simple.text = "[a;b]";
	// The last argument turns on simple tags, whose whole content up to "]" is the name. In the
	// normal form a ";" would start a comment.
	ASSERT_EQ(VariantParser::parse_tag(&simple, line, err, tag, nullptr, true), OK);
	EXPECT_EQ(S(tag.name), "a;b");
	VariantParser::StreamString open;
	open.text = "[abc";
	EXPECT_EQ(VariantParser::parse_tag(&open, line, err, tag, nullptr, true), ERR_PARSE_ERROR);
	EXPECT_EQ(S(err), "Unexpected EOF while parsing simple tag");

	// "=" with no key reads the value with an empty key; input ending in a key is the end.
	VariantParser::StreamString nokey;
	nokey.text = "= 5";
	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&nokey, line, err, tag, key, value), OK);
	EXPECT_EQ(S(key), "");
	EXPECT_EQ((int)value, 5);
	VariantParser::StreamString cut;
	cut.text = "abc";
	EXPECT_EQ(VariantParser::parse_tag_assign_eof(&cut, line, err, tag, key, value), ERR_FILE_EOF);
}

TEST(VariantWriter, ScalarsAndConstructors) {
	struct Case {
		Variant v;
		const char *text;
	};
	PoolByteArray bytes;
	bytes.push_back(0);
	bytes.push_back(255);
	PoolStringArray strs;
	// Holds a quote and a bell character, which must be written as \" and \a.
	strs.push_back("a\"b\a");
	PoolVector2Array v2;
	v2.push_back(Vector2(1, 2));
	v2.push_back(Vector2(3, 4));
	Array with_rid;
	with_rid.push_back(RID());
	// A whole float keeps its ".0" so that it reads back as a float and not an int; vector
	// components go without it, as their constructor takes floats anyway. Floats get six
	// significant digits, so 1234567.0 becomes 1.23457e+06 and loses precision, and -0.0 loses its
	// sign. Line feeds in a string are written raw. An RID has no text form and writes nothing,
	// even inside an array.
	const Case cases[] = {
		{ Variant(), "null" },
		{ Variant(true), "true" },
		{ Variant(-7), "-7" },
		{ Variant(3.0), "3.0" },
		{ Variant(2.0), "2.0" },
		{ Variant(-0.0), "0.0" },
		{ Variant(0.1), "0.1" },
		{ Variant(-0.5), "-0.5" },
		{ Variant(1234567.0), "1.23457e+06" },
		{ Variant(1e20), "1e+20" },
		{ Variant((double)NAN), "nan" },
		{ Variant(-(double)INFINITY), "-inf" },
		{ Variant("a\"b\\c\nd"), "\"a\\\"b\\\\c\nd\"" },
		{ Variant(Vector2(3, 0.5)), "Vector2( 3, 0.5 )" },
		{ Variant(Rect2(1, 2, 3, 4)), "Rect2( 1, 2, 3, 4 )" },
		{ Variant(Transform2D(1, 2, 3, 4, 5, 6)), "Transform2D( 1, 2, 3, 4, 5, 6 )" },
		{ Variant(Basis()), "Basis( 1, 0, 0, 0, 1, 0, 0, 0, 1 )" },
		{ Variant(Transform()), "Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 )" },
		{ Variant(Color(1, 0.5, 0, 1)), "Color( 1, 0.5, 0, 1 )" },
		{ Variant(NodePath("a/b:c")), "NodePath(\"a/b:c\")" },
		{ Variant(RID()), "" },
		{ Variant(with_rid), "[  ]" },
		{ Variant(Array()), "[  ]" },
		{ Variant(bytes), "PoolByteArray( 0, 255 )" },
		{ Variant(PoolColorArray()), "PoolColorArray(  )" },
		{ Variant(strs), "PoolStringArray( \"a\\\"b\\a\" )" },
		{ Variant(v2), "PoolVector2Array( 1, 2, 3, 4 )" },
		{ Variant((Object *)nullptr), "null" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(write_text(c.v), c.text) << S(Variant::get_type_name(c.v.get_type()));
	}
}

TEST(VariantWriter, DictionariesArraysAndResources) {
	Dictionary d;
	// Inserted in the order b, a but expected as a, b: the writer sorts the keys, so equal
	// dictionaries give equal text whatever their insertion order.
	d["b"] = Array();
	d["a"] = 1;
	EXPECT_EQ(write_text(d), "{\n\"a\": 1,\n\"b\": [  ]\n}");
	EXPECT_EQ(write_text(Dictionary()), "{\n}");

	// Keys in Variant order: ints before strings.
	Dictionary mixed;
	mixed["a"] = 0;
	mixed[2] = 0;
	mixed[1] = Dictionary();
	EXPECT_EQ(write_text(mixed), "{\n1: {\n},\n2: 0,\n\"a\": 0\n}");

	Array arr;
	arr.push_back(1);
	arr.push_back("x");
	EXPECT_EQ(write_text(arr), "[ 1, \"x\" ]");

	// One container twice side by side is not a cycle: both are written.
	Dictionary shared;
	shared["k"] = 1;
	Array twice;
	twice.push_back(shared);
	twice.push_back(shared);
	{
		ErrorCapture capture;
		// Only a container met again inside itself counts as a cycle. Remembering every container
		// seen so far would wrongly reject the second copy.
		EXPECT_EQ(write_text(twice), "[ {\n\"k\": 1\n}, {\n\"k\": 1\n} ]");
		EXPECT_EQ(capture.count(), 0u);
	}

	// A self-containing container is not written (null where it repeats
	// read back as another value), with an error report.
	Array self;
	self.push_back(self);
	{
		ErrorCapture capture;
		// The cycle sits one level down, yet the whole output is empty and not just the inner
		// part, with a single error reported.
		EXPECT_EQ(write_text(self), "");
		EXPECT_EQ(capture.count(), 1u);
	}
	// The array holds a reference to itself, so its count would not reach zero on its own.
	// Clearing it breaks the loop and lets the memory go.
	self.clear();

	Ref<Resource> res(memnew(Resource));
	res->set_path("res://icon.png");
	EXPECT_EQ(write_text(res), "Resource( \"res://icon.png\")");
	// A path with "::" names a resource stored inside another file, which cannot be loaded by that
	// path alone. The writer therefore puts out the object's contents instead of a Resource()
	// reference.
	res->set_path("res://scene.tscn::3");
	// A plain object: written with its stored properties (the real Resource's).
	EXPECT_EQ(write_text(res), "Object(Resource,\"resource_local_to_scene\":false,\"resource_name\":\"\",\"script\":null)\n");
	res->set_path("res://odd\"name.png");
	EXPECT_EQ(write_text(res), "Resource( \"res://odd\\\"name.png\")");
}

TEST(VariantWriter, WrittenValuesReadBack) {
	Dictionary d;
	d["list"] = Array();
	d[3] = Vector3(1, 2.5, -3);
	d["s"] = String("line\nfeed\ttab \\ \"quoted\"");
	PoolIntArray ints;
	ints.push_back(-1);
	// The largest 32-bit int shows a loss of precision on the way: in a single-precision float it
	// would round to 2147483648.
	ints.push_back(2147483647);
	d["ints"] = ints;
	d["c"] = Color(0.25, 0.5, 0.75, 1);
	d["p"] = NodePath("/root/a:b");
	d["f"] = 0.5;
	String text;
	VariantWriter::write_to_string(d, text);
	ParseResult r = parse_text(text);
	ASSERT_EQ(r.err, OK) << r.error_text << "\n"
						 << S(text);
	EXPECT_EQ(T(r.value), T(d));
	Dictionary back = r.value;
	// Printed text leaves out the quotes around strings, so the string "1" and the number 1 look
	// alike in it. These two entries are therefore also compared as values.
	EXPECT_EQ(back["s"], d["s"]);
	EXPECT_EQ(back["ints"], d["ints"]);
}


TEST(VariantParser, ObjectsWithConsent) {
	// The parser finds classes by name through ClassDB, so TBase and TRef must be registered
	// before any text that names them is read.
	register_test_classes();
	VariantParser::ResourceParser trusting;
	trusting.allow_objects = true;

	ParseResult r = parse_text("Object(TBase,\"value\":42,\"text\":\"hi\",\"script\":null,)", &trusting);
	ASSERT_EQ(r.err, OK) << r.error_text;
	TBase *obj = Object::cast_to<TBase>((Object *)r.value);
	ASSERT_NE(obj, nullptr);
	EXPECT_EQ(obj->value, 42);
	EXPECT_EQ(S(obj->text), "hi");

	// Written back: the class and its stored properties.
	std::string text = write_text(r.value);
	EXPECT_EQ(text.substr(0, 13), "Object(TBase,");
	EXPECT_NE(text.find("\"value\":42"), std::string::npos) << text;
	// TBase is not reference counted, so the Variant does not own it and the test has to free it.
	// This comes after write_text, which still needs the living object.
	memdelete(obj);

	// Code never comes from data: a "script" entry holding a real object is dropped.
	ParseResult scripted = parse_text("Object(TBase,\"value\":7,\"script\":Object(TRef,),)", &trusting);
	// Dropping the script entry is not an error: the parse succeeds and the other properties, such
	// as value, are still set.
	ASSERT_EQ(scripted.err, OK) << scripted.error_text;
	TBase *target = Object::cast_to<TBase>((Object *)scripted.value);
	ASSERT_NE(target, nullptr);
	EXPECT_EQ(target->value, 7);
	EXPECT_EQ(target->get_script(), nullptr);
	memdelete(target);

	// A reference-counted class is held by reference.
	ParseResult ref = parse_text("Object(TRef,)", &trusting);
	ASSERT_EQ(ref.err, OK) << ref.error_text;
	EXPECT_TRUE(ref.value.is_ref());

	// Failures after the instance was made free it.
	int before = ObjectDB::get_object_count();
	EXPECT_EQ(parse_text("Object(TBase,\"value\" 1)", &trusting).error_text, "Expected ':'");
	EXPECT_EQ(parse_text("Object(TBase", &trusting).error_text, "Expected ',' after object type");
	EXPECT_EQ(parse_text("Object(TBase,\"value\":1", &trusting).error_text, "Unexpected End of File while parsing Object()");
	EXPECT_EQ(parse_text("Object(NoSuchClass,)", &trusting).error_text, "Can't instance Object() of type: NoSuchClass");
	EXPECT_EQ(ObjectDB::get_object_count(), before);
}

namespace {

// A script class whose name does not say so.
class Scribe : public BareScript {
	QVCLASS(Scribe, BareScript);
};

} // namespace

// Text that may come from outside the game makes no script, under any
// class name: each one reads as null with nothing made of its text, and
// the rest of the value reads on. Text its reader trusts still makes one.
TEST(VariantParser, OutsideTextMakesNoScript) {
	register_test_classes();
	ClassDB::register_class<Scribe>();
	// An old class name that leads to Scribe. A check on the written name alone would let it
	// through, so the name must be resolved before the parser decides whether it is a script.
	ClassDB::add_compatibility_class("FormerScribe", "Scribe");
	VariantParser::ResourceParser outside;
	VariantParser::set_up_outside_text(outside);
	// As a settings file reads: plain objects too, which a dropped script's
	// text must not leave behind.
	outside.counted_objects_only = false;

	const struct {
		const char *text;
		const char *value; // as str() gives it
	} cases[] = {
		{ "Object(Scribe,\"resource_name\":\"s\")", "Null" },
		{ "Object(FormerScribe,)", "Null" },
		{ "[1, Object(Scribe,), {\"k\": Object(Scribe,\"held\":Object(TBase,\"value\":3))}, 4]", "[1, Null, {k:Null}, 4]" },
		{ "Object(Scribe,\"a\":[Object(TBase,), Object(TRef,), Object(Scribe,\"b\":Object(TBase,))])", "Null" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		const int objects = ObjectDB::get_object_count();
		ParseResult r = parse_text(c.text, &outside);
		ASSERT_EQ(r.err, OK) << r.error_text;
		EXPECT_EQ(S(String(r.value)), c.value);
		// Releases whatever the result still holds before counting, so that only objects nobody
		// owns can make the numbers differ.
		r.value = Variant();
		EXPECT_EQ(ObjectDB::get_object_count(), objects);
	}
	// Text that breaks off inside a dropped script still fails.
	EXPECT_EQ(parse_text("Object(Scribe,\"a\":1", &outside).error_text, "Unexpected End of File while parsing Object()");
	// The contents of a dropped script are still parsed and not just skipped to the closing
	// parenthesis, so a bad character inside them fails the whole text.
	EXPECT_EQ(parse_text("[Object(Scribe,\"a\":@), 1]", &outside).err, ERR_PARSE_ERROR);

	VariantParser::ResourceParser trusting;
	trusting.allow_objects = true;
	// The same kind of text under a trusting reader makes a real Scribe. This shows that the nulls
	// above come from the outside-text rules and not from a class that cannot be created.
	ParseResult made = parse_text("Object(Scribe,)", &trusting);
	ASSERT_EQ(made.err, OK) << made.error_text;
	EXPECT_TRUE(Ref<Scribe>(made.value).is_valid());
}

} // namespace QV_TEST_UNIT
