// The "Marshalls" singleton: values, raw bytes and UTF-8 text to Base64 and
// back, and what each direction reports and returns when a step fails.

#include "core/bind/marshalls_bind.h"
#include "core/object/class_db.h"
#include "core/object/reference.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

PoolVector<uint8_t> bytes_of(std::initializer_list<int> p_bytes) {
	PoolVector<uint8_t> out;
	for (int b : p_bytes) {
		out.push_back(uint8_t(b));
	}
	return out;
}

const std::string UNDECODABLE_VARIANT = "Condition \"CryptoCore::b64_decode(&w[0], buf.size(), &len, (unsigned char *)cstr.get_data(), strlen) != OK\" is true. Returned: Variant()";

} // namespace

TEST(Marshalls, RoundTripsOfEveryPayload) {
	_Marshalls m;
	ErrorCapture errors;

	// Null is the 4-byte encoding of its type: 8 characters ending in "==".
	String null_text = m.variant_to_base64(Variant());
	EXPECT_EQ(null_text, "AAAAAA==");
	EXPECT_EQ(m.base64_to_variant(null_text), Variant());

	Dictionary d;
	d["k"] = 3;
	EXPECT_EQ(Dictionary(m.base64_to_variant(m.variant_to_base64(d)))["k"], Variant(3));

	EXPECT_EQ(m.raw_to_base64(bytes_of({ 0, 255, 7 })), "AP8H");
	PoolVector<uint8_t> raw = m.base64_to_raw("AP8H");
	ASSERT_EQ(raw.size(), 3);
	EXPECT_EQ(raw[1], 255);

	String text;
	text.parse_utf8("d\xc3\xa9j\xc3\xa0");
	EXPECT_EQ(m.utf8_to_base64(text), "ZMOpasOg");
	EXPECT_EQ(m.base64_to_utf8("ZMOpasOg"), text);
	// Decoded bytes stop at a zero byte.
	EXPECT_EQ(m.base64_to_utf8(m.raw_to_base64(bytes_of({ 'a', 'b', 0, 'c' }))), "ab");
	// Empty input decodes to empty results silently.
	EXPECT_EQ(m.base64_to_raw("").size(), 0);
	EXPECT_EQ(m.base64_to_utf8(""), String());
	EXPECT_EQ(errors.count(), 0u);

	// Through the script interface, with the singleton's defaults.
	Array args;
	args.push_back(String("AP8H"));
	EXPECT_EQ(PoolVector<uint8_t>(m.callv("base64_to_raw", args)).size(), 3);
}

TEST(Marshalls, FailuresReportAndGiveEmptyValues) {
	_Marshalls m;
	ErrorCapture errors;
	struct Case {
		std::function<bool()> run;
		std::string report;
	} cases[] = {
		{ [&] { return m.raw_to_base64(PoolVector<uint8_t>()) == String(); }, "Condition \"ret == \"\"\" is true. Returned: ret" },
		{ [&] { return m.utf8_to_base64("") == String(); }, "Condition \"ret == \"\"\" is true. Returned: ret" },
		{ [&] { return m.base64_to_variant("!!!!").get_type() == Variant::NIL; }, UNDECODABLE_VARIANT },
		// Zero bytes decode, but no value is shorter than 4 bytes.
		{ [&] { return m.base64_to_variant("").get_type() == Variant::NIL; }, "Condition \"err != OK\" is true. Returned: Variant()" },
		{ [&] { return m.base64_to_raw("A===").size() == 0; }, "Condition \"CryptoCore::b64_decode(&w[0], buf.size(), &arr_len, (unsigned char *)cstr.get_data(), strlen) != OK\" is true. Returned: PoolVector<uint8_t>()" },
		// A character beyond 8 bits loses its high bits: U+0141 becomes 'A'.
		{ [&] { return m.base64_to_utf8(String::chr(0x141) + "AAA").length() == 0; }, "" },
		{ [&] { return m.base64_to_utf8("Zm9v!") == String(); }, "Condition \"CryptoCore::b64_decode(&w[0], buf.size(), &len, (unsigned char *)cstr.get_data(), strlen) != OK\" is true. Returned: String()" },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		errors.clear();
		EXPECT_TRUE(cases[i].run()) << "case " << i;
		EXPECT_EQ(errors.last(), cases[i].report) << "case " << i;
	}
}

TEST(Marshalls, ObjectsOnlyWhenAllowed) {
	_Marshalls m;
	Ref<Reference> obj;
	obj.instance();
	String full = m.variant_to_base64(obj, true);
	ASSERT_FALSE(full.empty());
	ErrorCapture errors;
	EXPECT_EQ(m.base64_to_variant(full).get_type(), Variant::NIL);
	EXPECT_EQ(errors.last(), "Condition \"err != OK\" is true. Returned: Variant()");
	Variant back = m.base64_to_variant(full, true);
	EXPECT_EQ(back.get_type(), Variant::OBJECT);
	// Without full objects only a reference is written, which is shorter.
	EXPECT_LT(m.variant_to_base64(obj).length(), full.length());
}

} // namespace QV_TEST_UNIT
