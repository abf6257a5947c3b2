// HashingContext: the published digests however the data is split, and
// the idle/running states with their refusals.

#include "core/io/hashing_context.h"
#include "core/templates/pool_vector.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace QV_TEST_UNIT {

namespace {

PoolByteArray bytes_of(const std::string &p_s) {
	PoolByteArray out;
	for (char c : p_s) {
		out.push_back(uint8_t(c));
	}
	return out;
}

// Each byte gives two digits, high half first: 0xd4 becomes 13 and 4, so "d4". The digits are
// lower case because the expected digests are compared as plain text.
std::string hex_of(const PoolByteArray &p_a) {
	static const char *digits = "0123456789abcdef";
	std::string out;
	for (int i = 0; i < p_a.size(); i++) {
		out.push_back(digits[p_a[i] >> 4]);
		out.push_back(digits[p_a[i] & 15]);
	}
	return out;
}

} // namespace

TEST(HashingContext, PublishedDigestsWhateverTheSplit) {
	struct Case {
		HashingContext::HashType type;
		const char *message;
		const char *digest;
	};
	const Case cases[] = {
		{ HashingContext::HASH_MD5, "", "d41d8cd98f00b204e9800998ecf8427e" },
		{ HashingContext::HASH_MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
		{ HashingContext::HASH_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
		{ HashingContext::HASH_SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
		{ HashingContext::HASH_SHA256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
	};
	// One context serves all the cases. Since start() refuses a running context, each finish()
	// must leave it idle or the next start() fails.
	Ref<HashingContext> ctx;
	ctx.instance();
	for (const Case &c : cases) {
		std::string m = c.message;
		// The 56-byte message takes 56 updates at size 1, 19 at size 3 (the last of two bytes),
		// and one at 64 or 1000.
		for (size_t piece : { size_t(1), size_t(3), size_t(64), size_t(1000) }) {
			ASSERT_EQ(ctx->start(c.type), OK);
			// An empty message never enters this loop, so finish() directly follows start(). An
			// update() with an empty array would return FAILED.
			for (size_t at = 0; at < m.size(); at += piece) {
				ASSERT_EQ(ctx->update(bytes_of(m.substr(at, piece))), OK);
			}
			EXPECT_EQ(hex_of(ctx->finish()), c.digest) << c.message << " in pieces of " << piece;
		}
	}
}

TEST(HashingContext, RefusalsKeepTheStateConsistent) {
	Ref<HashingContext> ctx;
	ctx.instance();
	ErrorCapture capture;
	EXPECT_EQ(ctx->update(bytes_of("x")), ERR_UNCONFIGURED);
	EXPECT_EQ(ctx->finish().size(), 0);
	// The refused type must leave the context idle, which the next update() confirms.
	EXPECT_EQ(ctx->start(HashingContext::HashType(3)), ERR_UNAVAILABLE);
	EXPECT_EQ(ctx->update(bytes_of("x")), ERR_UNCONFIGURED);

	ASSERT_EQ(ctx->start(HashingContext::HASH_SHA256), OK);
	// Neither this refusal nor the empty update below may disturb the running hash: the digest
	// must still be SHA-256 of "abc".
	EXPECT_EQ(ctx->start(HashingContext::HASH_MD5), ERR_ALREADY_IN_USE);
	EXPECT_EQ(ctx->update(PoolByteArray()), FAILED);
	ASSERT_EQ(ctx->update(bytes_of("abc")), OK);
	EXPECT_EQ(hex_of(ctx->finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	EXPECT_EQ(ctx->finish().size(), 0);
	// These texts hold the source condition after macro expansion, so renaming ctx or building
	// where NULL is not __null changes them.
	for (const char *text : { "Condition \"ctx != __null\" is true. Returned: ERR_ALREADY_IN_USE",
				 "Condition \"ctx == __null\" is true. Returned: ERR_UNAVAILABLE",
				 "Condition \"ctx == __null\" is true. Returned: ERR_UNCONFIGURED",
				 "Condition \"ctx == __null\" is true. Returned: PoolByteArray()" }) {
		EXPECT_TRUE(capture.has(text)) << text;
	}

	// A running context released by its destruction leaves nothing behind.
	Ref<HashingContext> running;
	running.instance();
	ASSERT_EQ(running->start(HashingContext::HASH_SHA1), OK);
	ASSERT_EQ(running->update(bytes_of("abc")), OK);
}

} // namespace QV_TEST_UNIT
