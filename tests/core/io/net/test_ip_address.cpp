// IP_Address: parsing of both families, the text form, equality rules and
// the refusal of text that is no address.

#include "core/io/ip_address.h"
#include "core/templates/pool_vector.h"
#include "tests/support/error_capture.h"

#include "core/variant/variant.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

std::string text(const IP_Address &p_ip) {
	return String(p_ip).utf8().get_data();
}

} // namespace

TEST(IPAddress, ParsesAndPrintsBothFamilies) {
	struct Case {
		const char *in;
		const char *out;
		bool ipv4;
	};
	const Case cases[] = {
		{ "1.2.3.4", "1.2.3.4", true },
		{ "::ffff:1.2.3.4", "1.2.3.4", true },
		{ "::", "0:0:0:0:0:0:0:0", false },
		{ "::1", "0:0:0:0:0:0:0:1", false },
		{ "FE80::1", "fe80:0:0:0:0:0:0:1", false },
		{ "1:2", "1:2:0:0:0:0:0:0", false },
		{ "1:2:3:4:5:6:7.8.9.10", "1:2:3:4:5:6:708:90a", false },
		{ "2001:db8::8:800:200c:417a", "2001:db8:0:0:8:800:200c:417a", false },
	};
	for (const Case &c : cases) {
		IP_Address ip{ String(c.in) };
		EXPECT_TRUE(ip.is_valid()) << c.in;
		EXPECT_FALSE(ip.is_wildcard()) << c.in;
		EXPECT_EQ(text(ip), c.out) << c.in;
		EXPECT_EQ(ip.is_ipv4(), c.ipv4) << c.in;
	}
	IP_Address v4("1.2.3.4");
	const uint8_t expected[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 1, 2, 3, 4 };
	EXPECT_EQ(memcmp(v4.get_ipv6(), expected, 16), 0);
	EXPECT_TRUE(v4 == IP_Address(1, 2, 3, 4));
}

TEST(IPAddress, TextThatIsNoAddressIsInvalidAndReported) {
	const char *bad[] = { "1.2.3", "1.2.3.4.5", "localhost", "" };
	for (const char *b : bad) {
		ErrorCapture capture;
		IP_Address ip{ String(b) };
		EXPECT_FALSE(ip.is_valid()) << b;
		EXPECT_EQ(text(ip), "") << b;
		EXPECT_EQ(capture.last(), "Invalid IP address.") << b;
	}
	// IPv6 text that would write past the sixteen bytes: two runs of zero
	// groups, or more groups than an address holds.
	const char *too_long[] = { "1::2::3", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:1.2.3.4" };
	for (const char *b : too_long) {
		ErrorCapture capture;
		IP_Address ip{ String(b) };
		EXPECT_FALSE(ip.is_valid()) << b;
		EXPECT_EQ(capture.last(), "Invalid IPv6 address.") << b;
	}
}

// Text that is almost an address is none: an octet past 255 or without
// digits, a group of five digits or a bad character leave the address
// cleared and invalid after one report (read leniently, "a.b.c.d" bound
// every interface, "300.1.1.1" reached 44.1.1.1, "12345::" 1234:: and
// "1.2:3::" 0:3::).
TEST(IPAddress, SloppyTextIsNoAddress) {
	struct Case {
		const char *in;
		const char *report;
	};
	const Case cases[] = {
		{ "300.1.1.1", "Invalid IP address." },
		{ "a.b.c.d", "Invalid IP address." },
		{ "1.2.3.-4", "Invalid IP address." },
		{ "1..3.4", "Invalid IP address." },
		{ "1 2.0.0.1", "Invalid IP address." },
		{ "1.2.3.0256", "Invalid IP address." },
		{ "99999999999.1.1.1", "Invalid IP address." },
		{ "12345::", "Invalid IPv6 address." },
		{ "::1.2.3.256", "Invalid IPv6 address." },
		{ "fe80::1%eth0", "Method failed." },
		{ "1:zz::1", "Method failed." },
		{ "1.2:3:4::", "Method failed." },
		{ "1.2:3::", "Method failed." },
		{ "::1.2.3", "Condition \"slices != 4\" is true." },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		IP_Address ip{ String(c.in) };
		EXPECT_FALSE(ip.is_valid()) << c.in;
		EXPECT_EQ(text(ip), "") << c.in;
		EXPECT_EQ(capture.count(), 1u) << c.in;
		EXPECT_EQ(capture.last(), c.report) << c.in;
	}
	// The edges of what is an address.
	for (const char *good : { "255.255.255.255", "0.0.0.0", "::ffff:255.0.0.1", "ffff::1" }) {
		EXPECT_TRUE(IP_Address(String(good)).is_valid()) << good;
	}
}

// Whitespace around an octet and leading zeros are read past, silently: an
// address read from a line of a file, with its newline, is that address.
TEST(IPAddress, PaddedOctetsReadAsTheirValues) {
	struct Case {
		const char *in;
		const char *out;
	};
	const Case cases[] = {
		{ " 127.0.0.1", "127.0.0.1" },
		{ "127.0.0.1 ", "127.0.0.1" },
		{ "127.0.0.1\n", "127.0.0.1" },
		{ "\t10 . 0 .0. 7\r\n", "10.0.0.7" },
		{ "0127.0.0.1", "127.0.0.1" },
		{ "0001.02.003.0000255", "1.2.3.255" },
		{ "::ffff:001.2.3.04", "1.2.3.4" },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		IP_Address ip{ String(c.in) };
		EXPECT_TRUE(ip.is_valid()) << c.in;
		EXPECT_TRUE(ip.is_ipv4()) << c.in;
		EXPECT_EQ(text(ip), c.out) << c.in;
		EXPECT_EQ(capture.count(), 0u) << c.in << ": " << capture.last();
	}
}

TEST(IPAddress, WildcardAndInvalidAddressesEqualNothing) {
	IP_Address any("*");
	EXPECT_TRUE(any.is_wildcard());
	EXPECT_FALSE(any.is_valid());
	EXPECT_EQ(text(any), "*");
	EXPECT_FALSE(any == IP_Address("*"));
	EXPECT_TRUE(any != any);
	IP_Address none;
	EXPECT_FALSE(none == none);
	EXPECT_EQ(text(none), "");
	EXPECT_TRUE(IP_Address("::1") == IP_Address("0:0:0:0:0:0:0:1"));
	EXPECT_TRUE(IP_Address("::1") != IP_Address("::2"));
}

static Array array_of_four() {
	Array a;
	for (int i = 1; i <= 4; i++) {
		a.push_back(i);
	}
	return a;
}

template <class T>
static Variant pool_of(std::initializer_list<T> p_values) {
	PoolVector<T> pool;
	for (T v : p_values) {
		pool.push_back(v);
	}
	return pool;
}

TEST(IPAddress, ValuesConvertFromFourOctetsOrText) {
	struct Case {
		const char *what;
		Variant value;
		const char *out; // "" for an invalid address
	};
	const Case cases[] = {
		{ "bytes", pool_of<uint8_t>({ 10, 0, 0, 7 }), "10.0.0.7" },
		{ "ints", pool_of<int>({ 192, 168, 1, 2 }), "192.168.1.2" },
		{ "ints cut to 8 bits", pool_of<int>({ 257, -1, 512, 4 }), "1.255.0.4" },
		// Through ints: a negative real too.
		{ "reals", pool_of<real_t>({ -1.0f, 256.75f, 3.0f, 4.0f }), "255.0.3.4" },
		{ "IPv6 text", String("::1"), "0:0:0:0:0:0:0:1" },
		{ "IPv4 text", String("127.0.0.1"), "127.0.0.1" },
		{ "mapped text", String("::ffff:1.2.3.4"), "1.2.3.4" },
		// Not four elements, or another kind of array: read as text, which is no address.
		{ "five ints", pool_of<int>({ 1, 2, 3, 4, 5 }), "" },
		{ "three bytes", pool_of<uint8_t>({ 1, 2, 3 }), "" },
		{ "empty bytes", pool_of<uint8_t>({}), "" },
		{ "four strings", pool_of<String>({ "1", "2", "3", "4" }), "" },
		{ "plain array", array_of_four(), "" },
		{ "integer", Variant(16909060), "" },
		{ "nil", Variant(), "" },
		{ "host name", String("localhost"), "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture errors;
		const IP_Address ip = c.value;
		EXPECT_EQ(text(ip), c.out);
		EXPECT_EQ(errors.has("Invalid IP address."), c.out[0] == 0); // text that is no address is reported
		EXPECT_EQ(ip.is_valid(), c.out[0] != 0);
		// Bound methods take their address arguments the same way.
		const IP_Address bound = BinderConv<IP_Address>::from_variant(c.value);
		EXPECT_EQ(text(bound), c.out);
	}
	EXPECT_EQ(BinderConv<IP_Address>::to_variant(IP_Address("1.2.3.4")), Variant("1.2.3.4"));
}

} // namespace QV_TEST_UNIT
