// IP_Address: parsing of both families, the text form, equality rules and
// the refusal of text that is no address.

#include "core/io/ip_address.h"
#include "core/templates/pool_vector.h"
#include "tests/support/error_capture.h"

#include "core/variant/variant.h"

#include <gtest/gtest.h>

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
	const char *bad[] = { "1.2.3", "1.2.3.4.5", "localhost", "", "300.1.1.1", "a.b.c.d", "fe80::1%eth0", "1::2::3", "1:2:3:4:5:6:7:8:9", "12345::", "1.2.3.-4" };
	for (const char *b : bad) {
		ErrorCapture capture;
		IP_Address ip{ String(b) };
		EXPECT_FALSE(ip.is_valid()) << b;
		EXPECT_EQ(text(ip), "") << b;
		EXPECT_GE(capture.count(), 1u) << b;
	}
	ErrorCapture capture;
	EXPECT_FALSE(IP_Address("localhost").is_valid());
	EXPECT_TRUE(capture.has("Invalid IP address."));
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

TEST(IPAddress, BoundArgumentsTakeTextOrFourOctets) {
	PoolVector<uint8_t> octets;
	for (int b : { 10, 0, 0, 7 }) {
		octets.push_back(b);
	}
	EXPECT_EQ(text(IP_Address::from_variant(octets)), "10.0.0.7");
	PoolVector<int> ints;
	for (int b : { 192, 168, 1, 2 }) {
		ints.push_back(b);
	}
	EXPECT_EQ(text(IP_Address::from_variant(ints)), "192.168.1.2");
	EXPECT_EQ(text(IP_Address::from_variant(String("::1"))), "0:0:0:0:0:0:0:1");
	EXPECT_EQ(BinderConv<IP_Address>::to_variant(IP_Address("1.2.3.4")), Variant("1.2.3.4"));
}

TEST(IPAddress, BoundArgumentsCutOctetsOfEveryArrayKind) {
	// Through ints, each cut to its low 8 bits: a negative real too.
	PoolVector<real_t> reals;
	for (real_t r : { -1.0f, 256.75f, 3.0f, 4.0f }) {
		reals.push_back(r);
	}
	IP_Address from_reals = IP_Address::from_variant(reals);
	EXPECT_EQ(text(from_reals), "255.0.3.4");
	EXPECT_TRUE(from_reals.is_valid());
	PoolVector<int> five;
	for (int b : { 1, 2, 3, 4, 5 }) {
		five.push_back(b);
	}
	ErrorCapture errors;
	IP_Address not_four = IP_Address::from_variant(five); // read as text instead, which is no address
	EXPECT_FALSE(not_four.is_valid());
}
