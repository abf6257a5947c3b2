// The digest, AES and Base64 helpers against published test vectors.

#include "core/crypto/crypto_core.h"

#include "core/string/ustring.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(CryptoCore, Md5OfKnownMessages) {
	uint8_t hash[16];
	// A length of 0 is valid input and has a digest of its own.
	ASSERT_EQ(CryptoCore::md5((const uint8_t *)"", 0, hash), OK);
	const uint8_t empty[16] = { 0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e };
	EXPECT_EQ(memcmp(hash, empty, 16), 0);
	ASSERT_EQ(CryptoCore::md5((const uint8_t *)"abc", 3, hash), OK);
	const uint8_t abc[16] = { 0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72 };
	EXPECT_EQ(memcmp(hash, abc, 16), 0);
	// A negative length is refused with an error instead of being taken as a huge size.
	EXPECT_EQ(CryptoCore::md5(hash, -1, hash), FAILED);
}

TEST(CryptoCore, Aes256EcbBlockInPlace) {
	// The AES-256 example of FIPS-197, appendix C.3.
	uint8_t key[32];
	uint8_t block[16];
	for (int i = 0; i < 32; i++) {
		key[i] = i;
	}
	for (int i = 0; i < 16; i++) {
		// Gives the bytes 00, 11, 22 up to ff; the last, 15 * 0x11 = 255, still fits a byte.
		block[i] = i * 0x11;
	}
	const uint8_t cipher[16] = { 0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89 };
	CryptoCore::AESContext enc;
	ASSERT_EQ(enc.set_encrypt_key(key, 256), OK);
	// Input and output are the same buffer, so the block has to be fully read before it is
	// overwritten.
	ASSERT_EQ(enc.encrypt_block(block, block), OK);
	EXPECT_EQ(memcmp(block, cipher, 16), 0);

	CryptoCore::AESContext dec;
	// Decryption starts from the same raw key, but in a context of its own set up for that
	// direction.
	ASSERT_EQ(dec.set_decrypt_key(key, 256), OK);
	ASSERT_EQ(dec.decrypt_block(block, block), OK);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(block[i], i * 0x11);
	}
	// AES keys have 128, 192 or 256 bits, so 100 is refused.
	EXPECT_EQ(dec.set_decrypt_key(key, 100), FAILED);
}

// The FIPS 180-4 examples, whole and through the running digests in
// uneven pieces.
TEST(CryptoCore, Sha1AndSha256OfKnownMessages) {
	// These 56 bytes do not fit one 64-byte block once padded: the marker byte and the 8-byte
	// length bring them to 65, so a second block is needed.
	const char *msg = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
	const uint8_t sha1_abc[20] = { 0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e, 0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d };
	const uint8_t sha256_long[32] = { 0x24, 0x8d, 0x6a, 0x61, 0xd2, 0x06, 0x38, 0xb8, 0xe5, 0xc0, 0x26, 0x93, 0x0c, 0x3e, 0x60, 0x39,
		0xa3, 0x3c, 0xe4, 0x59, 0x64, 0xff, 0x21, 0x67, 0xf6, 0xec, 0xed, 0xd4, 0x19, 0xdb, 0x06, 0xc1 };
	uint8_t h1[20];
	ASSERT_EQ(CryptoCore::sha1((const uint8_t *)"abc", 3, h1), OK);
	EXPECT_EQ(memcmp(h1, sha1_abc, 20), 0);
	uint8_t h2[32];
	ASSERT_EQ(CryptoCore::sha256((const uint8_t *)msg, strlen(msg), h2), OK);
	EXPECT_EQ(memcmp(h2, sha256_long, 32), 0);

	CryptoCore::SHA256Digest d;
	ASSERT_EQ(d.start(), OK);
	size_t len = strlen(msg);
	// The pieces grow by one byte: 1, 2, 3 and so on. Ten of them cover 55 bytes, and the eleventh
	// is cut by std::min to the single byte left.
	for (size_t at = 0, step = 1; at < len; at += step, step++) {
		ASSERT_EQ(d.update((const uint8_t *)msg + at, std::min(step, len - at)), OK);
	}
	// The buffer still holds the right digest from the call above, so without clearing it a finish
	// that wrote nothing would pass.
	memset(h2, 0, 32);
	ASSERT_EQ(d.finish(h2), OK);
	EXPECT_EQ(memcmp(h2, sha256_long, 32), 0);
	EXPECT_EQ(CryptoCore::sha256(h2, -1, h2), FAILED);
}

TEST(CryptoCore, Base64BothWays) {
	struct Case {
		const char *raw;
		const char *b64;
	};
	// The lengths cover each remainder modulo 3: one byte left over gives two "=", two give one,
	// and none gives no padding.
	const Case cases[] = { { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" }, { "foobar", "Zm9vYmFy" } };
	for (const Case &c : cases) {
		String enc = CryptoCore::b64_encode_str((const uint8_t *)c.raw, strlen(c.raw));
		EXPECT_TRUE(enc == String(c.b64)) << c.raw;
		uint8_t out[16];
		// Starts at a wrong value so the decoder has to store the length itself, even for the
		// empty text, where it must become 0.
		size_t got = 99;
		ASSERT_EQ(CryptoCore::b64_decode(out, sizeof(out), &got, (const uint8_t *)c.b64, strlen(c.b64)), OK) << c.b64;
		EXPECT_EQ(std::string((const char *)out, got), c.raw);
	}
	// "Zm9v" decodes to the three bytes of "foo", one more than fits here.
	uint8_t out[2];
	size_t got = 0;
	EXPECT_EQ(CryptoCore::b64_decode(out, sizeof(out), &got, (const uint8_t *)"Zm9v", 4), FAILED); // no room
	// Large enough for the result, so the refusal can come only from the "*".
	uint8_t big[16];
	EXPECT_EQ(CryptoCore::b64_decode(big, sizeof(big), &got, (const uint8_t *)"Zm9*", 4), FAILED); // not Base64
}

} // namespace QV_TEST_UNIT
