// The resolver singleton: slots, cache keys and the local interface list.

#include "core/io/ip.h"
#include "tests/core/io/net/net_wait.h"
#include "tests/support/error_capture.h"

#include "core/variant/variant.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(IPResolver, QueuedAndSynchronousLookupsShareTheCache) {
	IP *ip = IP::get_singleton();
	ASSERT_NE(ip, nullptr);
	// Emptying the cache first means the entry found by the queued lookup below can only come from
	// the synchronous call in between, not from an earlier test.
	ip->clear_cache();
	EXPECT_EQ(String(ip->resolve_hostname("127.0.0.1", IP::TYPE_IPV4)), "127.0.0.1");
	IP::ResolverID id = ip->resolve_hostname_queue_item("127.0.0.1", IP::TYPE_IPV4);
	ASSERT_GE(id, 0);
	EXPECT_EQ(ip->get_resolve_item_status(id), IP::RESOLVER_STATUS_DONE); // a cache hit
	EXPECT_EQ(String(ip->get_resolve_item_address(id)), "127.0.0.1");
	// A finished lookup holds its slot until it is erased, and the slot test below expects ids to
	// start at 0.
	ip->erase_resolve_item(id);

	ErrorCapture capture;
	IP::ResolverID bad = ip->resolve_hostname_queue_item("no-such-host.invalid", IP::TYPE_ANY);
	ASSERT_GE(bad, 0);
	EXPECT_TRUE(wait_for([&]() { return ip->get_resolve_item_status(bad) != IP::RESOLVER_STATUS_WAITING; }, 20000));
	EXPECT_EQ(ip->get_resolve_item_status(bad), IP::RESOLVER_STATUS_ERROR);
	// A failed lookup yields an invalid address and the same "didn't complete yet" report,
	// although its status is ERROR rather than WAITING.
	EXPECT_FALSE(ip->get_resolve_item_address(bad).is_valid());
	EXPECT_TRUE(capture.has("Resolve of 'no-such-host.invalid'' didn't complete yet."));
	ip->erase_resolve_item(bad);
	// Ids run from 0 to 31, so 32 is the first one out of range; it reads as NONE, just like the
	// erased slot below.
	EXPECT_EQ(ip->get_resolve_item_status(32), IP::RESOLVER_STATUS_NONE);
	EXPECT_EQ(ip->get_resolve_item_status(bad), IP::RESOLVER_STATUS_NONE);
	EXPECT_TRUE(capture.has("Condition status == IP::RESOLVER_STATUS_NONE"));
}

TEST(IPResolver, ASecondResolverIsRefused) {
	ASSERT_NE(IP::get_singleton(), nullptr);
	ErrorCapture capture;
	EXPECT_EQ(IP::create(), nullptr);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].function, "create");
	// GCC and Clang define NULL as __null, and the macro's stringized text shows it that way.
	EXPECT_EQ(capture.errors[0].error, "Condition \"singleton\" is true. Returned: __null");
	EXPECT_EQ(capture.errors[0].message, "");
}

TEST(IPResolver, ThirtyTwoSlotsThenTheLowestFreeOne) {
	IP *ip = IP::get_singleton();
	ip->resolve_hostname("127.0.0.1", IP::TYPE_IPV4);
	std::vector<IP::ResolverID> ids;
	for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
		ids.push_back(ip->resolve_hostname_queue_item("127.0.0.1", IP::TYPE_IPV4));
		// Holds only if every slot is free on entry, so a lookup left unerased elsewhere would
		// shift these ids.
		EXPECT_EQ(ids.back(), i);
	}
	ErrorCapture capture;
	EXPECT_EQ(ip->resolve_hostname_queue_item("127.0.0.1", IP::TYPE_IPV4), IP::RESOLVER_INVALID_ID);
	EXPECT_TRUE(capture.has("Out of resolver queries"));
	ip->erase_resolve_item(5);
	// Slot 5 is the only free one, so its id is handed out again; the copy already in ids lets the
	// loop below free all 32.
	EXPECT_EQ(ip->resolve_hostname_queue_item("127.0.0.1", IP::TYPE_IPV4), 5);
	for (IP::ResolverID id : ids) {
		ip->erase_resolve_item(id);
	}
}

TEST(IPResolver, LocalInterfacesListLoopback) {
	Array interfaces = IP::get_singleton()->call("get_local_interfaces");
	bool found = false;
	for (int i = 0; i < interfaces.size(); i++) {
		Dictionary d = interfaces[i];
		EXPECT_EQ(d["name"], d["friendly"]);
		// Linux names its loopback interface "lo"; a system using another name would leave found
		// false.
		if (String(d["name"]) == "lo") {
			found = Array(d["addresses"]).has("127.0.0.1");
		}
	}
	EXPECT_TRUE(found);
	Array addresses = IP::get_singleton()->call("get_local_addresses");
	EXPECT_TRUE(addresses.has("127.0.0.1"));
}

} // namespace QV_TEST_UNIT
