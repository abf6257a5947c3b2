// The binary value encoding: exact bytes of the narrow and wide forms, round
// trips of every type, and every way the decoder refuses bad input.

#include "core/bind/file_bind.h"
#include "core/bind/marshalls_bind.h"
#include "core/io/marshalls.h"
#include "core/io/packed_data_container.h"
#include "core/io/packet_peer.h"
#include "core/io/stream_peer.h"
#include "core/object/class_db.h"
#include "core/variant/variant_types.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Runs the encoder twice, as callers must: a null buffer only measures, then the measured length
// goes in with a real buffer. It uses EXPECT because gtest's ASSERT macros work only in functions
// returning void.
std::vector<uint8_t> encode(const Variant &p_value, bool p_full_objects = false) {
	int len = -1;
	EXPECT_EQ(encode_variant(p_value, nullptr, len, p_full_objects), OK);
	std::vector<uint8_t> buf(len + 8, 0xAB); // guard bytes after the value
	int written = len; // the writing pass is given the measured length
	EXPECT_EQ(encode_variant(p_value, buf.data(), written, p_full_objects), OK);
	EXPECT_EQ(written, len); // counting and writing agree
	// Padding keeps every encoding a multiple of 4 bytes, which lets values follow one another
	// inside containers without realignment.
	EXPECT_EQ(len % 4, 0);
	for (int i = len; i < len + 8; i++) {
		EXPECT_EQ(buf[i], 0xAB) << "wrote past the counted length";
	}
	// Drops the guard bytes, so callers compare and decode the encoded value alone.
	buf.resize(len);
	return buf;
}

// Lays each word out low byte first, whatever the host's byte order: 0x10002 becomes 02 00 01 00.
std::vector<uint8_t> words(std::initializer_list<uint32_t> p_words) {
	std::vector<uint8_t> out;
	for (uint32_t w : p_words) {
		for (int i = 0; i < 4; i++) {
			out.push_back((uint8_t)(w >> (8 * i)));
		}
	}
	return out;
}

// Decodes the bytes as UTF-8, so "\xC3\xA9" gives one character, not two. The encoder then has to
// turn it back into the same two bytes.
String from_utf8(const char *p_utf8) {
	String s;
	s.parse_utf8(p_utf8);
	return s;
}

// Equal by value, containers by their contents and order.
bool same(const Variant &a, const Variant &b) {
	// The type is compared first, so a value that came back as another type fails even if its
	// number matches.
	if (a.get_type() != b.get_type()) {
		return false;
	}
	if (a.get_type() == Variant::ARRAY) {
		Array x = a, y = b;
		bool eq = x.size() == y.size();
		// Having eq in the loop condition ends the walk at the first mismatch, and keeps y from
		// being indexed at all when the sizes differ.
		for (int i = 0; eq && i < x.size(); i++) {
			eq = same(x[i], y[i]);
		}
		return eq;
	}
	if (a.get_type() == Variant::DICTIONARY) {
		Array xk = Dictionary(a).keys(), yk = Dictionary(b).keys();
		// Keys and values are compared as arrays, position by position, so two dictionaries with
		// the same entries in another order count as different.
		return same(xk, yk) && same(Dictionary(a).values(), Dictionary(b).values());
	}
	return a == b;
}

// Objects are refused unless a test asks for them, and r_used may stay null when the consumed
// length doesn't matter.
Error decode(const std::vector<uint8_t> &p_bytes, Variant &r_value, int *r_used = nullptr, bool p_allow_objects = false) {
	return decode_variant(r_value, p_bytes.data(), (int)p_bytes.size(), r_used, p_allow_objects);
}

} // namespace

TEST(Marshalls, ExactLayoutsOfScalarsStringsAndPaths) {
	struct Case {
		const char *what;
		Variant value;
		std::vector<uint8_t> bytes;
	};
	Vector<StringName> names;
	names.push_back("a");
	names.push_back("b");
	Vector<StringName> subnames;
	subnames.push_back("c");
	// The low byte of the first word is the type, and bit 16 marks the wide form. 2147483647 fits
	// a signed 32-bit word and takes 8 bytes in all; one more needs header 0x10002 and 12 bytes.
	// Likewise 0.5 survives a 32-bit float exactly, while 0.1 does not and keeps its 64 bits. Text
	// is padded to 4 bytes: "abc" gets one zero, "abcd" none.
	const Case cases[] = {
		{ "int max32", int64_t(2147483647), words({ 0x2, 0x7FFFFFFF }) },
		{ "int past 32", int64_t(2147483648LL), words({ 0x10002, 0x80000000, 0 }) },
		{ "int min32", int64_t(-2147483648LL), words({ 0x2, 0x80000000 }) },
		{ "int below", int64_t(-2147483649LL), words({ 0x10002, 0x7FFFFFFF, 0xFFFFFFFF }) },
		{ "float half", 0.5, words({ 0x3, 0x3F000000 }) },
		{ "float 0.1", 0.1, words({ 0x10003, 0x9999999A, 0x3FB99999 }) },
		{ "float inf", INFINITY, words({ 0x3, 0x7F800000 }) },
		{ "bool", true, words({ 0x1, 1 }) },
		{ "empty string", String(), words({ 0x4, 0 }) },
		{ "abc", "abc", { 4, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0 } },
		{ "abcd", "abcd", { 4, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 'd' } },
		{ "two-byte char", from_utf8("\xC3\xA9"), { 4, 0, 0, 0, 2, 0, 0, 0, 0xC3, 0xA9, 0, 0 } },
		{ "empty path", NodePath(), words({ 0xF, 0x80000000, 0, 0 }) },
		{ "path /a/b:c", NodePath(names, subnames, true),
				{ 15, 0, 0, 0, 2, 0, 0, 0x80, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 1, 0, 0, 0, 'b', 0, 0, 0, 1, 0, 0, 0, 'c', 0, 0, 0 } },
		{ "rid", RID(), words({ 0x10 }) },
		{ "empty dictionary", Dictionary(), words({ 18, 0 }) },
		{ "empty array", Array(), words({ 19, 0 }) },
		{ "null object as id", Variant((Object *)nullptr), words({ 0x10011, 0, 0 }) },
	};
	// Decoding starts from the literal bytes rather than the encoder's output, so a mistake made
	// alike on both sides can't cancel itself out.
	for (const Case &c : cases) {
		EXPECT_EQ(encode(c.value), c.bytes) << c.what;
		Variant back;
		int used = 0;
		ASSERT_EQ(decode(c.bytes, back, &used), OK) << c.what;
		EXPECT_EQ(used, (int)c.bytes.size()) << c.what;
		// An object sent by id is read back as an EncodedObjectAsID, which can't equal the null
		// that went in.
		if (c.value.get_type() != Variant::OBJECT) {
			EXPECT_TRUE(same(back, c.value)) << c.what;
		}
	}
	// NaN takes the wide form: 4 header bytes and 8 of value. Only the size is checked, since NaN
	// never compares equal to itself.
	EXPECT_EQ(encode(Variant(NAN)).size(), 12u);
	// With whole objects, bit 16 is clear and a null is just a zero length where the class name
	// would stand: 8 bytes instead of 12.
	EXPECT_EQ(encode(Variant((Object *)nullptr), true), words({ 0x11, 0 }));
}

TEST(Marshalls, PooledArrayLayouts) {
	PoolByteArray one_byte;
	one_byte.push_back(7);
	EXPECT_EQ(encode(one_byte), std::vector<uint8_t>({ 20, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0 }));
	// The pad bytes may be missing at the very end of the input.
	Variant back;
	int used = 0;
	ASSERT_EQ(decode({ 20, 0, 0, 0, 1, 0, 0, 0, 7 }, back, &used), OK);
	// The used length counts the pad even where the input lacks it: 4 + 4 + 1 + 3 = 12 for 9 bytes
	// given. A caller that steps by it can therefore land past the end of its buffer.
	EXPECT_EQ(used, 12);
	EXPECT_TRUE(back == Variant(one_byte));

	PoolStringArray one_string;
	one_string.push_back("a");
	// Inside a string array the length includes a terminating zero, so "a" is stored with length
	// 2, unlike a lone string, whose length counts the text only.
	EXPECT_EQ(encode(one_string), std::vector<uint8_t>({ 23, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0, 0 }));
	PoolStringArray empty_text;
	empty_text.push_back("");
	// Even an empty text takes its zero, padded to 4: header 4, count 4, length 4 and 4 more bytes
	// make 16.
	EXPECT_EQ(encode(empty_text).size(), 16u);

	// A count of -1 is an empty array; a string length counting its zero reads the text before it.
	ASSERT_EQ(decode(words({ 23, 0xFFFFFFFF }), back, &used), OK);
	EXPECT_EQ(used, 8);
	EXPECT_EQ(PoolStringArray(back).size(), 0);
	ASSERT_EQ(decode({ 4, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0, 0 }, back), OK);
	EXPECT_EQ(String(back), "a");
}

TEST(Marshalls, EveryTypeRoundTrips) {
	Transform2D t2(0.5, Vector2(1, 2));
	Transform t(Basis(Vector3(0, 1, 0), 0.25), Vector3(1, 2, 3));
	PoolIntArray ints;
	ints.push_back(-5);
	ints.push_back(INT32_MAX);
	PoolRealArray reals;
	reals.push_back(1.5);
	PoolVector2Array v2;
	v2.push_back(Vector2(1, -2));
	PoolVector3Array v3;
	v3.push_back(Vector3(1, -2, 3));
	PoolColorArray colors;
	colors.push_back(Color(0.25, 0.5, 0.75, 1));
	PoolStringArray strings;
	strings.push_back("x");
	strings.push_back(from_utf8("\xE2\x82\xAC"));
	PoolByteArray bytes;
	// Five bytes leave a remainder of one, so this array also exercises three bytes of padding.
	for (int i = 0; i < 5; i++) {
		bytes.push_back(i);
	}
	Dictionary nested;
	nested["k"] = Array(); // the key order survives
	nested[3] = Vector2(1, 2);
	Array arr;
	arr.push_back(nested);
	arr.push_back("text");
	// Too large for 32 bits, so a wide integer is also read from within an array.
	arr.push_back(int64_t(1) << 40);

	const Variant values[] = {
		Variant(), true, false, int64_t(-7), int64_t(INT64_MIN), 3.25, -1e300, String("hello"),
		Vector2(1.5, -2), Rect2(1, 2, 3, 4), Vector3(1, 2, 3), t2, Plane(1, 0, 0, 2), Quat(0, 0, 0, 1),
		AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), t.basis, t, Color(0.1f, 0.2f, 0.3f, 0.4f), NodePath("a/b:c:d"),
		nested, arr, bytes, ints, reals, strings, v2, v3, colors
	};
	for (const Variant &v : values) {
		std::vector<uint8_t> buf = encode(v);
		Variant back;
		int used = 0;
		ASSERT_EQ(decode(buf, back, &used), OK) << Variant::get_type_name(v.get_type()).utf8().get_data();
		// An exact used length matters for containers, which find the next element by adding up
		// what each one consumed.
		EXPECT_EQ(used, (int)buf.size());
		EXPECT_EQ(back.get_type(), v.get_type());
		EXPECT_TRUE(same(back, v)) << Variant::get_type_name(v.get_type()).utf8().get_data();
	}
	// A wide float keeps its 64 bits; an s32 with its top bit set is negative.
	Variant back;
	decode(encode(0.1), back);
	EXPECT_EQ(double(back), 0.1);
	// 0xFFFFFFFE is 2^32 - 2, which as a signed 32-bit number is -2; without sign extension it
	// would read as 4294967294.
	decode(words({ 2, 0xFFFFFFFE }), back);
	EXPECT_EQ(int64_t(back), -2);
	// The encoder writes 1 for true, but the decoder takes a nonzero word such as 2 as true as
	// well.
	decode(words({ 1, 2 }), back);
	EXPECT_TRUE(bool(back));
}

TEST(Marshalls, HeaderBitsAndNodePathFlags) {
	Variant v;
	ASSERT_EQ(decode({ 4, 1, 1, 0, 1, 0, 0, 0, 'z', 0, 0, 0 }, v), OK); // bits 8-15 and 16 ignored
	EXPECT_EQ(String(v), "z");
	// Flags bit 1: one more subname than counted.
	ASSERT_EQ(decode({ 15, 0, 0, 0, 1, 0, 0, 0x80, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 1, 0, 0, 0, 'p', 0, 0, 0 }, v), OK);
	NodePath np = v;
	EXPECT_EQ(np.get_name_count(), 1);
	// The subname count in the data is 0 and the flags word is 2, so "p" is read only because of
	// that flag. Bit 0, which marks an absolute path, is clear.
	EXPECT_EQ(np.get_subname_count(), 1);
	EXPECT_FALSE(np.is_absolute());
}

// The expected reports quote the text of the decoder's own conditions, so rewording a check in
// decode_variant fails here even if its behaviour stays the same.
TEST(Marshalls, MalformedInputIsRefusedWithItsReport) {
	struct Case {
		const char *what;
		std::vector<uint8_t> bytes;
		Error error;
		const char *report;
	};
	// The overflow rows sit just past the limit. 0x20000000 integers of 4 bytes, or 0x08000000
	// colors of 16, both come to 0x80000000, one more than a signed 32-bit length can hold. String
	// length 0x7FFFFFFE needs 2 pad bytes and reaches the same sum. The short rows miss by little:
	// "short vector3" has 11 bytes after its header where 12 are needed.
	const Case cases[] = {
		{ "short header", { 1, 0, 0 }, ERR_INVALID_DATA, "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA" },
		{ "type 27", words({ 27 }), ERR_INVALID_DATA, "Condition \"(type & 0xFF) >= Variant::VARIANT_MAX\" is true. Returned: ERR_INVALID_DATA" },
		{ "short vector3", { 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, ERR_INVALID_DATA, "Condition \"len < 4 * 3\" is true. Returned: ERR_INVALID_DATA" },
		{ "short transform", words({ 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), ERR_INVALID_DATA, "Condition \"len < 4 * 12\" is true. Returned: ERR_INVALID_DATA" },
		{ "short wide int", words({ 0x10002, 0 }), ERR_INVALID_DATA, "Condition \"len < 8\" is true. Returned: ERR_INVALID_DATA" },
		{ "string length overflow", words({ 4, 0x7FFFFFFE }), ERR_FILE_EOF,
				"Condition \"((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 0x7fffffff - ((int32_t)pad)\" is true. Returned: ERR_FILE_EOF" },
		{ "negative string length", words({ 4, 0xFFFFFFFF }), ERR_FILE_EOF,
				"Condition \"((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 0x7fffffff - ((int32_t)pad)\" is true. Returned: ERR_FILE_EOF" },
		{ "string pad missing", { 4, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c' }, ERR_FILE_EOF, "Condition \"strlen < 0 || strlen + pad > len\" is true. Returned: ERR_FILE_EOF" },
		{ "bad utf-8", { 4, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0, 0, 0 }, ERR_INVALID_DATA, "Condition \"str.parse_utf8((const char *)buf, strlen)\" is true. Returned: ERR_INVALID_DATA" },
		{ "old node path", words({ 15, 1, 0, 0 }), ERR_INVALID_DATA, "Method failed. Returning: ERR_INVALID_DATA" },
		{ "node path names beyond input", words({ 15, 0x80000000 | 1000000, 0, 0 }), ERR_INVALID_DATA, "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA" },
		{ "int array overflow", words({ 21, 0x20000000 }), ERR_INVALID_DATA,
				"Condition \"((int32_t)count) < 0 || ((int32_t)4) <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)4)\" is true. Returned: ERR_INVALID_DATA" },
		{ "int array short", words({ 21, 3, 0, 0 }), ERR_INVALID_DATA, "Condition \"count < 0 || count * 4 > len\" is true. Returned: ERR_INVALID_DATA" },
		{ "color array overflow", words({ 26, 0x08000000 }), ERR_INVALID_DATA,
				"Condition \"((int32_t)count) < 0 || ((int32_t)4 * 4) <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)4 * 4)\" is true. Returned: ERR_INVALID_DATA" },
		{ "vector3 array short", words({ 25, 1, 0, 0 }), ERR_INVALID_DATA, "Condition \"count < 0 || count * 4 * 3 > len\" is true. Returned: ERR_INVALID_DATA" },
		{ "byte array short", words({ 20, 5, 0 }), ERR_INVALID_DATA, "Condition \"count < 0 || count > len\" is true. Returned: ERR_INVALID_DATA" },
		{ "string array beyond input", words({ 23, 0x7FFFFFFF }), ERR_INVALID_DATA, "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA" },
		{ "array beyond input", words({ 19, 0x7FFFFFFF, 0 }), ERR_INVALID_DATA, "Condition \"err != OK\" is true. Returned: err" },
		{ "whole object refused", words({ 17, 0 }), ERR_UNAUTHORIZED, "Condition \"!p_allow_objects\" is true. Returned: ERR_UNAUTHORIZED" },
		{ "short object id", words({ 0x10011, 5 }), ERR_INVALID_DATA, "Condition \"len < 8\" is true. Returned: ERR_INVALID_DATA" },
	};
	for (const Case &c : cases) {
		// A fresh capture for each row keeps a report from an earlier row from satisfying a later
		// one.
		ErrorCapture capture;
		// Filling the target first shows that a refused decode leaves the caller's variable as it
		// was.
		Variant target = "untouched";
		EXPECT_EQ(decode(c.bytes, target), c.error) << c.what;
		EXPECT_TRUE(capture.has(c.report)) << c.what << ": " << capture.last();
		EXPECT_EQ(String(target), "untouched") << c.what;
	}
	// An array that runs out reports the nested failure, then one line per level.
	ErrorCapture capture;
	Variant target;
	// The count promises two elements but only one nil follows, so the second finds no bytes left
	// for its header.
	EXPECT_EQ(decode(words({ 19, 2, 0 }), target), ERR_INVALID_DATA);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.errors[0].error, "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA");
	EXPECT_EQ(capture.errors[0].function, "decode_variant");
}

TEST(Marshalls, NestingIsCappedBothWays) {
	// 600 nested arrays: the decoder stops at the cap instead of recursing on.
	std::vector<uint8_t> deep;
	// Each level is an array holding one element, 8 bytes. The 600 has to stay above
	// ENCODED_VARIANT_MAX_DEPTH, or the refusal below no longer happens.
	for (int i = 0; i < 600; i++) {
		std::vector<uint8_t> w = words({ 19, 1 });
		deep.insert(deep.end(), w.begin(), w.end());
	}
	std::vector<uint8_t> nil = words({ 0 });
	deep.insert(deep.end(), nil.begin(), nil.end());
	ErrorCapture capture;
	Variant v;
	EXPECT_EQ(decode(deep, v), ERR_INVALID_DATA);
	EXPECT_TRUE(capture.has("Condition \"p_depth > ENCODED_VARIANT_MAX_DEPTH\" is true. Returned: ERR_INVALID_DATA"));

	// Exactly at the cap still reads.
	std::vector<uint8_t> at_cap(deep.begin() + 8 * (600 - ENCODED_VARIANT_MAX_DEPTH), deep.end());
	// All levels are alike, so cutting 600 minus the cap of them off the front leaves exactly the
	// cap's number of arrays around the nil.
	EXPECT_EQ(decode(at_cap, v), OK);

	// A container that holds itself cannot be written.
	Array self;
	// The array now contains itself, so even the measuring pass would recurse without end if the
	// depth cap didn't stop it.
	self.push_back(self);
	int len;
	EXPECT_EQ(encode_variant(self, nullptr, len, false), ERR_INVALID_DATA);
	// Breaks the cycle; otherwise the array would keep a reference to itself and never be freed.
	self.clear();
}

// The writing pass takes its buffer's size from r_len (what measuring gave):
// a value that would come out at another length, having changed since it
// was measured, is refused and nothing lands past that size.
TEST(Marshalls, WritingKeepsToTheMeasuredLength) {
	Array nested;
	nested.push_back("inner");
	nested.push_back((int64_t)1 << 40);
	PoolIntArray ints;
	ints.push_back(7);
	ints.push_back(8);
	const Variant values[] = { String("abcdef"), (int64_t)1 << 40, 0.1, Vector3(1, 2, 3), ints, nested };
	for (const Variant &v : values) {
		int len = 0;
		ASSERT_EQ(encode_variant(v, nullptr, len, false), OK);
		// The length must match exactly, so one that is too large is refused like one that is too
		// small. The wide integer measures 12 and is tried with 8, 11 and 16.
		for (int given : { len - 4, len - 1, len + 4 }) {
			// The real buffer is larger than every length claimed, so a stray write shows up as a
			// changed guard byte instead of damaging other memory.
			std::vector<uint8_t> buf(len + 8, 0xAB);
			int r_len = given;
			ErrorCapture capture;
			EXPECT_EQ(encode_variant(v, buf.data(), r_len, false), ERR_INVALID_DATA) << String(v).utf8().get_data() << " given " << given;
			EXPECT_TRUE(capture.has_from("encode_variant", "Condition \"r_len != measured\" is true. Returned: ERR_INVALID_DATA")) << capture.last();
			// Bytes below the smaller of the two lengths aren't checked; for the wide integer
			// given 8, the scan covers bytes 8 to 19.
			for (int i = std::min(given, len); i < len + 8; i++) {
				ASSERT_EQ(buf[i], 0xAB) << String(v).utf8().get_data() << " given " << given << ": wrote byte " << i;
			}
		}
	}
}

TEST(Marshalls, DictionaryQuirks) {
	// The same key twice: one entry with the later value.
	std::vector<uint8_t> bytes = words({ 18, 2, 2, 1, 2, 10, 2, 1, 2, 20 });
	Variant v;
	ASSERT_EQ(decode(bytes, v), OK);
	Dictionary d = v;
	// The data counts two entries, 1 to 10 and 1 to 20; the second overwrites the first.
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(int(d[1]), 20);
	// Bit 31 of the count is ignored.
	ASSERT_EQ(decode(words({ 18, 0x80000000 }), v), OK);
	EXPECT_EQ(Dictionary(v).size(), 0);

	// An array key changed in place no longer finds its entry.
	Array key;
	Dictionary stale;
	stale[key] = 5;
	key.push_back(1);
	ASSERT_EQ(decode(encode(stale), v), OK);
	Dictionary back = v;
	// The entry still counts, but its key arrives as the text "[Deleted Object]" and its value as
	// nil: the 5 is lost.
	ASSERT_EQ(back.size(), 1);
	EXPECT_EQ(back.get_valid("[Deleted Object]").get_type(), Variant::NIL);
	EXPECT_TRUE(back.has("[Deleted Object]"));
}

namespace {

// A plain (not counted) object with one stored and one unstored property.
class MarshallsProbe : public Object {
	QVCLASS(MarshallsProbe, Object);

public:
	int stored = 0;
	Variant list;
	// Number of probes alive, raised by the constructor and lowered by the destructor, so a test
	// can tell whether a failed decode left an object behind.
	static int live;

protected:
	// Returning false tells the caller that the name isn't handled here; "shown" can be read but
	// not set.
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == "stored") {
			stored = p_value;
			return true;
		}
		if (p_name == "list") {
			list = p_value;
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == "stored") {
			r_ret = stored;
			return true;
		}
		if (p_name == "list") {
			r_ret = list;
			return true;
		}
		if (p_name == "shown") {
			r_ret = 99;
			return true;
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "stored"));
		p_list->push_back(PropertyInfo(Variant::ARRAY, "list"));
		// Its usage is the editor flag alone, which makes it the unstored property that
		// whole-object encoding has to leave out.
		p_list->push_back(PropertyInfo(Variant::INT, "shown", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
	}

public:
	MarshallsProbe() { live++; }
	~MarshallsProbe() { live--; }
};
int MarshallsProbe::live = 0;

} // namespace

TEST(Marshalls, ObjectsWholeAndById) {
	// The decoder creates objects by class name, so the class must be registered before a probe
	// can be read back whole.
	ClassDB::register_class<MarshallsProbe>();
	MarshallsProbe *probe = memnew(MarshallsProbe);
	probe->stored = 42;
	Ref<EncodedObjectAsID> inner;
	inner.instance();
	// The 7 is data inside the placeholder, distinct from the placeholder's own instance id. That
	// difference later shows how the nested object was encoded.
	inner->set_object_id(7);
	Array list;
	list.push_back(inner);
	probe->list = list;

	// By id: read back as a placeholder whatever the reader allows.
	Variant v;
	ASSERT_EQ(decode(encode(probe), v), OK);
	Ref<EncodedObjectAsID> as_id = v;
	ASSERT_TRUE(as_id.is_valid());
	EXPECT_EQ(as_id->get_object_id(), probe->get_instance_id());

	// Whole: stored properties only; nested objects whole even inside an array.
	std::vector<uint8_t> whole = encode(probe, true);
	ErrorCapture capture;
	EXPECT_EQ(decode(whole, v), ERR_UNAUTHORIZED);
	// The refusal above left its report in the capture, which serves the rest of this test.
	capture.clear();
	ASSERT_EQ(decode(whole, v, nullptr, true), OK);
	Object *copy = v;
	ASSERT_TRUE(copy && copy != probe);
	EXPECT_EQ(copy->get_class(), "MarshallsProbe");
	EXPECT_EQ(int(copy->get("stored")), 42);
	Array copied_list = copy->get("list");
	Ref<EncodedObjectAsID> copied_inner = copied_list[0];
	ASSERT_TRUE(copied_inner.is_valid());
	// Had the nested object been sent by id, this would be the instance id of inner itself; 7
	// shows that its properties travelled.
	EXPECT_EQ(copied_inner->get_object_id(), 7u);
	// The probe isn't reference counted, so whoever decodes one owns it and must delete it.
	memdelete(copy);

	// Cut short: the object made for it is freed again.
	int before = MarshallsProbe::live;
	// 24 bytes hold the header, the name length and the 14 letters of the class name padded to 16.
	// Every cut therefore comes after the name is complete, at the point where the object can be
	// created.
	for (size_t cut = 24; cut < whole.size(); cut += 4) {
		std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
		EXPECT_NE(decode(part, v, nullptr, true), OK) << cut;
		EXPECT_EQ(MarshallsProbe::live, before) << cut;
	}

	// A freed object travels as id 0 and as an empty class name.
	ObjectID id = probe->get_instance_id();
	// The variant is taken before the delete and goes on referring to the object, so the encoder
	// has to notice that it is gone.
	Variant freed = probe;
	memdelete(probe);
	EXPECT_EQ(encode(freed), words({ 0x10011, 0, 0 }));
	EXPECT_EQ(encode(freed, true), words({ 0x11, 0 }));
	(void)id;

	// Code never comes from data: a "script" entry is skipped, the rest is set.
	auto string_form = [](const char *p_text) {
		std::vector<uint8_t> b = encode(String(p_text));
		return std::vector<uint8_t>(b.begin() + 4, b.end());
	};
	std::vector<uint8_t> scripted = words({ 17 });
	// After the class name come the property count and then name and value pairs. The count of 2
	// includes the "script" entry, whose value must still be consumed for "stored" to be found.
	for (const std::vector<uint8_t> &part : { string_form("MarshallsProbe"), words({ 2 }), string_form("script"), encode(inner, true), string_form("stored"), words({ 2, 5 }) }) {
		scripted.insert(scripted.end(), part.begin(), part.end());
	}
	ASSERT_EQ(decode(scripted, v, nullptr, true), OK);
	copy = v;
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->get_script(), nullptr);
	EXPECT_EQ(int(copy->get("stored")), 5);
	memdelete(copy);

	// Unknown classes are unavailable.
	std::vector<uint8_t> unknown = words({ 17, 4 });
	const char name[4] = { 'N', 'o', 'p', 'e' };
	unknown.insert(unknown.end(), name, name + 4);
	EXPECT_EQ(decode(unknown, v, nullptr, true), ERR_UNAVAILABLE);
	EXPECT_TRUE(capture.has("Condition \"!obj\" is true. Returned: ERR_UNAVAILABLE"));
}

// Under an allocation cap of 8 MiB: a value held in small blocks (strings
// of 480 KB) whose encoding (9.6 MB) needs one block past the cap. Every
// caller that encodes into a buffer of that length gives its failure result
// when the buffer is refused (the buffer reports it) and sends or stores
// nothing; the process goes on.
TEST(Marshalls, EncodingBuffersTheAllocatorRefusesSendNothing) {
	// The body runs only where this returns true. The text repeats the suite and name of this
	// test, so a rename has to change both.
	if (!in_allocation_capped_child("Marshalls.EncodingBuffersTheAllocatorRefusesSendNothing", 8)) {
		return;
	}
	Array value;
	// Memory holds 4 bytes a character but the encoding 1 for these letters. Each element encodes
	// to 8 + 120004 bytes, so 80 of them and the array's 8 make 9,600,968, above the cap of
	// 8,388,608.
	const String text(std::string(120000, 'x').c_str());
	for (int i = 0; i < 80; i++) {
		value.push_back(text + itos(i)); // distinct: none is packed as a shared string
	}
	int len = 0;
	// Measuring needs no output buffer, so it succeeds even under the cap.
	ASSERT_EQ(encode_variant(value, nullptr, len, false), OK);
	ASSERT_GT(len, 9000000);
	{
		// Scoped in its own block so that the directory is cleaned up before
		// end_allocation_capped_body() is called.
		TempDir dir;
		// Each entry pairs a name with a call that returns true when the failure was reported to
		// its caller, where it has a result, and nothing was written.
		expect_refused_calls({
			{ "PacketPeer::put_var", [&]() {
				 Ref<StreamPeerBuffer> wire;
				 wire.instance();
				 Ref<PacketPeerStream> peer;
				 peer.instance();
				 peer->set_stream_peer(wire);
				 // Raises the peer's own limit to 16 MiB, so that the refusal comes from the
				 // allocator and not from this setting.
				 peer->set_encode_buffer_max_size(16 << 20);
				 return peer->put_var(value) == ERR_OUT_OF_MEMORY && wire->get_size() == 0;
			 } },
			{ "StreamPeer::put_var", [&]() {
				 Ref<StreamPeerBuffer> stream;
				 stream.instance();
				 stream->put_var(value);
				 return stream->get_size() == 0;
			 } },
			{ "File::store_var", [&]() {
				 Ref<_File> file(memnew(_File));
				 EXPECT_EQ(file->open(dir.str("var.bin"), _File::WRITE), OK);
				 file->store_var(value);
				 return file->get_len() == 0;
			 } },
			{ "PackedDataContainer::pack", [&]() {
				 Ref<PackedDataContainer> container;
				 container.instance();
				 // A first small pack gives the container contents, so the check below can tell
				 // that a refused pack leaves the stored bytes at their old length while size()
				 // turns to -1.
				 EXPECT_EQ(container->pack(5), OK);
				 const int before = container->_get_data().size();
				 return container->pack(value) == ERR_OUT_OF_MEMORY && container->_get_data().size() == before && container->size() == -1;
			 } },
			{ "Marshalls::variant_to_base64", [&]() {
				 _Marshalls marshalls;
				 return marshalls.variant_to_base64(value).empty();
			 } },
		});
	}
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
