// Escaping and quoting: C, JSON and XML forms, URL percent codes, property
// names and quotes. Expected texts worked out by hand.

#include "core/string/ustring.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

TEST(StringEscape, CEscapeAndBack) {
	struct Case {
		const char *raw;
		const char *escaped;
	};
	const Case cases[] = {
		{ "\\", "\\\\" },
		{ "\t?", "\\t\\?" },
		{ "\a\b\f\n\r\t\v", "\\a\\b\\f\\n\\r\\t\\v" },
		{ "'\"", "\\'\\\"" },
		{ "a\\n", "a\\\\n" }, // a literal backslash-n stays two characters
		{ "\x01\x7f", "\x01\x7f" }, // other control characters are not touched
		{ "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String(c.raw).c_escape()), text(String(c.escaped))) << c.raw;
		EXPECT_EQ(text(String(c.escaped).c_unescape()), text(String(c.raw))) << c.escaped;
	}
	String odd = units({ 0xE9, '\n', 0x1F600, '"' });
	EXPECT_TRUE(odd.c_escape().c_unescape() == odd);
}

TEST(StringEscape, CUnescapeLeavesUnknownPairs) {
	struct Case {
		const char *escaped;
		const char *raw;
	};
	const Case cases[] = {
		{ "\\\\n", "\\n" }, // the doubled backslash never starts another escape
		{ "\\n", "\n" },
		{ "a\\", "a\\" }, // a lone trailing backslash stays
		{ "\\x41", "\\x41" }, // no numeric forms
		{ "\\u0041", "\\u0041" },
		{ "\\q", "\\q" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String(c.escaped).c_unescape()), text(String(c.raw))) << c.escaped;
	}
}

TEST(StringEscape, MultilineAndJson) {
	EXPECT_EQ(text(String("a\n\"b\\\"").c_escape_multiline()), "a<a>\\\"b\\\\\\\"");
	EXPECT_EQ(text(String("\v\x01/'\"\\\b\f\n\r\t").json_escape()), "\\v<1>/'\\\"\\\\\\b\\f\\n\\r\\t");
	EXPECT_EQ(text(String("?\a").json_escape()), "?<7>"); // C-only escapes stay out of JSON
}

TEST(StringEscape, XmlEscape) {
	EXPECT_EQ(text(String("a<b>&'\"").xml_escape(false)), "a&lt;b&gt;&amp;'\"");
	EXPECT_EQ(text(String("a<b>&'\"").xml_escape(true)), "a&lt;b&gt;&amp;&apos;&quot;");
	EXPECT_EQ(text(String("&amp;").xml_escape()), "&amp;amp;");
}

TEST(StringEscape, XmlUnescape) {
	struct Case {
		const char *escaped;
		String raw;
	};
	const Case cases[] = {
		{ "&amp;", "&" },
		{ "&lt;&gt;&quot;&apos;", "<>\"'" },
		{ "&AMP;", "&AMP;" }, // names are case-sensitive
		{ "a&lt", "a&lt" }, // fewer than four units from the ampersand
		{ "&am", "&am" },
		{ "&#x41;", "A" },
		{ "&#X41;", "A" },
		{ "&#65;", "A" }, // decimal, as in XML
		{ "&#233;t&#xE9;", units({ 0xE9, 't', 0xE9 }) },
		{ "&#128512;", units({ 0x1F600 }) },
		{ "&#41", ")" }, // the end of the text closes a reference
		// Any 32-bit value is one unit, as text holds them.
		{ "&#xD800;", units({ 0xD800 }) },
		{ "&#x110000;", units({ 0x110000 }) },
		{ "&#xFFFFFFFF;", units({ (int32_t)0xFFFFFFFF }) },
		{ "&#4294967295;", units({ (int32_t)0xFFFFFFFF }) },
		// Not references: the ampersand stands for itself.
		{ "&#;x", "&#;x" },
		{ "&#0;", "&#0;" },
		{ "&#x;", "&#x;" },
		{ "&#6a5;", "&#6a5;" },
		{ "&#x4z1;", "&#x4z1;" },
		{ "&#x100000041;", "&#x100000041;" }, // past 32 bits
		{ "&#4294967361;", "&#4294967361;" },
		{ "&#99999999999999999999;", "&#99999999999999999999;" },
		{ "&#65 ;", "&#65 ;" },
		{ "Tom &#38 Jerry; Spike", "Tom &#38 Jerry; Spike" }, // no ';' of its own
		{ "&&amp;", "&&" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String(c.escaped).xml_unescape()), text(c.raw)) << c.escaped;
	}
	String s("a<b>&'\"c");
	EXPECT_TRUE(s.xml_escape(true).xml_unescape() == s);
}

// Results the allocator refuses room for: the sources (made first, under a
// cap that lets them through) are larger than the room left.
TEST(StringEscape, ResultsTheAllocatorRefusesAreReported) {
	if (!in_allocation_capped_child("StringEscape.ResultsTheAllocatorRefusesAreReported", 64)) {
		return;
	}
	const auto repeated = [](CharType p_unit, int p_count) {
		String s;
		s.resize(p_count + 1);
		CharType *w = s.ptrw();
		for (int i = 0; i < p_count; i++) {
			w[i] = p_unit;
		}
		w[p_count] = 0;
		return s;
	};
	const int n = 1 << 20;
	const String amps = repeated('&', n); // five units each escaped
	const String spaces = repeated(' ', n / 4); // three units each escaped (its bytes fit)
	const String plain = repeated('a', 4 * n); // the same length unescaped
	AddressSpaceRoom room;
	expect_refused_calls({
			{ "xml_escape", [&] { return amps.xml_escape().empty(); } },
			{ "http_escape", [&] { return spaces.http_escape().empty(); } },
			{ "c_unescape", [&] { return plain.c_unescape() == plain; } },
			{ "xml_unescape", [&] { return plain.xml_unescape().empty(); } },
	});
	end_allocation_capped_body();
}

// percent_decode works on the UTF-8 bytes of the text: room for those bytes
// is left, not for the decoded copy of the same length.
TEST(StringEscape, ADecodeTheAllocatorRefusesIsReported) {
	if (!in_allocation_capped_child("StringEscape.ADecodeTheAllocatorRefusesIsReported", 64)) {
		return;
	}
	const int n = 3 << 20;
	String plain;
	plain.resize(n + 1);
	CharType *w = plain.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = 'a';
	}
	w[n] = 0;
	AddressSpaceRoom room(4 << 20);
	expect_refused_calls({
			{ "percent_decode", [&] { return plain.percent_decode().empty(); } },
	});
	end_allocation_capped_body();
}

TEST(StringEscape, PercentEncoding) {
	EXPECT_EQ(text(String(" ").http_escape()), "%20");
	EXPECT_EQ(text(String("\n").http_escape()), "%0A");
	EXPECT_EQ(text(String("~.-_aZ09").http_escape()), "~.-_aZ09");
	EXPECT_EQ(text(String("/?&=").http_escape()), "%2F%3F%26%3D");
	EXPECT_EQ(text(units({ 0xE9 }).http_escape()), "%C3%A9");
	EXPECT_EQ(text(units({ 0xE9 }).percent_encode()), "%c3%a9");
	EXPECT_EQ(text(String("a b").percent_encode()), "a%20b");
	EXPECT_TRUE(String().http_escape().empty());
}

TEST(StringEscape, HttpUnescape) {
	struct Case {
		const char *escaped;
		String raw;
	};
	const Case cases[] = {
		{ "%41", "A" },
		{ "%ZZ", "%ZZ" },
		{ "%zz", "%zz" },
		{ "%4Z", "4Z" }, // a '%' before one digit is dropped
		{ "%a3", "%a3" }, // lower-case digits are not decoded
		{ "%3a", "%3a" },
		{ "%3f%41", "%3fA" },
		{ "%4", "%4" }, // a '%' among the last two units stays
		{ "a%4", "a%4" },
		{ "%", "%" },
		{ "b%", "b%" },
		{ "%00abc", "" }, // the 0 byte ends the text
		{ "%C3%A9", units({ 0xE9 }) },
		{ "%EF%BB%BF", units({ 0xFEFF }) },
		{ "a+b", "a+b" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String(c.escaped).http_unescape()), text(c.raw)) << c.escaped;
	}
}

TEST(StringEscape, PercentDecode) {
	struct Case {
		String escaped;
		String raw;
	};
	const Case cases[] = {
		{ "%3a", ":" },
		{ "%3A", ":" },
		{ "%zz", "zz" },
		{ "a%", "a%" },
		{ "%4", "%4" },
		{ units({ 0xE9, '%', '2', '0' }), units({ 0xE9, ' ' }) }, // the bound counts bytes
		{ "%e2%82%ac", units({ 0x20AC }) },
		{ "%EF%BB%BFa", units({ 0xFEFF, 'a' }) }, // not a stream start: the mark is a character
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(c.escaped.percent_decode()), text(c.raw)) << text(c.escaped);
	}
	const String round_trips[] = {
		units({ 'a', ' ', 0xE9, '/', 0x1F600 }),
		units({ 0xFEFF }),
		units({ 0xFEFF, 0xFEFF, 'x' }),
	};
	for (const String &s : round_trips) {
		EXPECT_EQ(text(s.percent_encode().percent_decode()), text(s));
		EXPECT_EQ(text(s.http_escape().http_unescape()), text(s));
	}
}

TEST(StringEscape, OverlongPercentCodes) {
	// "%C0%AF" spells '/' in two bytes: refused by the decoder. "%E0%80%AF"
	// is a longer overlong '/': it decodes to the '/' that checks on the
	// decoded text see.
	EXPECT_EQ(text(String("..%C0%AF..").percent_decode()), "");
	EXPECT_EQ(text(String("..%C0%AF..").http_unescape()), "");
	EXPECT_EQ(text(String("a%E0%80%AFb").percent_decode()), "a/b");
}

// Decoded bytes that are not UTF-8: a refusal met while sizing the text gives
// empty text, one met while writing it keeps the units before the refused
// sequence and marks the rest undecoded. No result holds a 0 unit, which would
// cut the text short as a C string (".png" checked, "a.qv" opened).
TEST(StringEscape, UndecodableBytesLeaveNoZeroUnit) {
	struct Case {
		const char *escaped;
		const char *decoded;
	};
	const Case cases[] = {
		{ "a.qv%E0%80%80.png", "a.qv<fffd><fffd><fffd><fffd><fffd>" }, // overlong 0
		{ "a%C3Ab", "a<fffd><fffd>" }, // "A" is no continuation byte
		{ "%E0%80%80", "<fffd>" },
		{ "a.qv%C0%80.png", "" }, // two-byte overlong: refused before sizing
		{ "a%80b", "" }, // lone continuation byte
		{ "%C3", "" }, // ends inside a sequence
		{ "a.qv%C3%A9.png", "a.qv<e9>.png" },
	};
	for (const Case &c : cases) {
		const String results[] = { String(c.escaped).percent_decode(), String(c.escaped).http_unescape() };
		for (const String &r : results) {
			EXPECT_EQ(text(r), c.decoded) << c.escaped;
			int zero_units = 0;
			for (int i = 0; i < r.length(); i++) {
				zero_units += r[i] == 0;
			}
			EXPECT_EQ(zero_units, 0) << c.escaped;
		}
	}
}

TEST(StringEscape, PropertyNames) {
	struct Case {
		String name;
		String encoded;
	};
	const Case cases[] = {
		{ "plain/key_1", "plain/key_1" },
		{ "", "" },
		{ "a b", "\"a b\"" },
		{ "a=b", "\"a=b\"" },
		{ "say \"hi\"\\", "\"say \\\"hi\\\"\\\\\"" },
		{ units({ 'n', 0xE9 }), units({ '"', 'n', 0xE9, '"' }) },
		{ "a\x7f", "\"a\x7f\"" },
		{ "a;b", "\"a;b\"" },
		{ "[a]", "\"[a]\"" },
		{ "a[0]", "a[0]" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(c.name.property_name_encode()), text(c.encoded)) << text(c.name);
	}
}

TEST(StringEscape, StripEscapesAndQuotes) {
	EXPECT_EQ(text(String("a\tb\nc\x7f\x01").strip_escapes()), "abc<7f>");
	EXPECT_EQ(text(units({ 'a', INT32_MIN, 'b' }).strip_escapes()), "ab");
	EXPECT_EQ(text(String("ab").quote()), "\"ab\"");
	EXPECT_EQ(text(String("a\"b").quote("'")), "'a\"b'"); // nothing inside is escaped

	struct Case {
		const char *s;
		bool quoted;
	};
	const Case cases[] = {
		{ "\"a\"", true },
		{ "'a'", true },
		{ "\"", true }, // begins and ends with the same quote
		{ "\"'", false },
		{ "a", false },
		{ "", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.s).is_quoted(), c.quoted) << c.s;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
