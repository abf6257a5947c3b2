// The MD5 and AES helpers against published test vectors.

#include "core/crypto/crypto_core.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(CryptoCore, Md5OfKnownMessages) {
	uint8_t hash[16];
	ASSERT_EQ(CryptoCore::md5((const uint8_t *)"", 0, hash), OK);
	const uint8_t empty[16] = { 0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e };
	EXPECT_EQ(memcmp(hash, empty, 16), 0);
	ASSERT_EQ(CryptoCore::md5((const uint8_t *)"abc", 3, hash), OK);
	const uint8_t abc[16] = { 0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72 };
	EXPECT_EQ(memcmp(hash, abc, 16), 0);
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
		block[i] = i * 0x11;
	}
	const uint8_t cipher[16] = { 0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89 };
	CryptoCore::AESContext enc;
	ASSERT_EQ(enc.set_encrypt_key(key, 256), OK);
	ASSERT_EQ(enc.encrypt_block(block, block), OK);
	EXPECT_EQ(memcmp(block, cipher, 16), 0);

	CryptoCore::AESContext dec;
	ASSERT_EQ(dec.set_decrypt_key(key, 256), OK);
	ASSERT_EQ(dec.decrypt_block(block, block), OK);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(block[i], i * 0x11);
	}
	EXPECT_EQ(dec.set_decrypt_key(key, 100), FAILED);
}
