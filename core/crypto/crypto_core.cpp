/*
 * Wraps mbedTLS digests, AES and Base64 behind calls that report plain OK or FAILED. The AES and
 * digest objects each hold one library context from construction to destruction, and their methods
 * answer FAILED when there is none. A digest goes through start, any number of updates, then
 * finish; an AES object needs a key for the right direction before it handles blocks. The
 * remaining functions do their work in one call and keep no state.
 */
#include "core/crypto/crypto_core.h"

#include "core/base/memory.h"

#include "core/string/ustring.h"

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>

#include <new>

CryptoCore::AESContext::AESContext() {
	// Raw memory from the engine's allocator, with the context built in place. The init call must
	// come before any key is set or the context is freed, as those work on its fields.
	void *mem = Memory::alloc_static(sizeof(mbedtls_aes_context));
	if (mem) {
		ctx = new (mem) mbedtls_aes_context;
		mbedtls_aes_init((mbedtls_aes_context *)ctx);
	}
}

CryptoCore::AESContext::~AESContext() {
	if (ctx) {
		// The library clears the context before its memory is given back; the other way round it
		// would write to released memory.
		mbedtls_aes_free((mbedtls_aes_context *)ctx); // zeroises the schedule
		Memory::free_static(ctx);
	}
}

// The three digests differ only in the library's names; SHA-256's start
// takes 0 for SHA-256 proper (1 would be SHA-224).
#define QV_DIGEST_IMPL(m_class, m_lib, ...)                                            \
	CryptoCore::m_class::m_class() {                                                   \
		void *mem = Memory::alloc_static(sizeof(mbedtls_##m_lib##_context));           \
		if (mem) {                                                                     \
			ctx = new (mem) mbedtls_##m_lib##_context;                                 \
			mbedtls_##m_lib##_init((mbedtls_##m_lib##_context *)ctx);                   \
		}                                                                              \
	}                                                                                  \
	CryptoCore::m_class::~m_class() {                                                  \
		if (ctx) {                                                                     \
			mbedtls_##m_lib##_free((mbedtls_##m_lib##_context *)ctx);                   \
			Memory::free_static(ctx);                                                  \
		}                                                                              \
	}                                                                                  \
	Error CryptoCore::m_class::start() {                                               \
		return ctx && mbedtls_##m_lib##_starts_ret((mbedtls_##m_lib##_context *)ctx __VA_ARGS__) == 0 ? OK : FAILED; \
	}                                                                                  \
	Error CryptoCore::m_class::update(const uint8_t *p_src, size_t p_len) {            \
		return ctx && mbedtls_##m_lib##_update_ret((mbedtls_##m_lib##_context *)ctx, p_src, p_len) == 0 ? OK : FAILED; \
	}                                                                                  \
	Error CryptoCore::m_class::finish(uint8_t *r_hash) {                               \
		return ctx && mbedtls_##m_lib##_finish_ret((mbedtls_##m_lib##_context *)ctx, r_hash) == 0 ? OK : FAILED; \
	}

// Whatever follows the second argument is pasted behind ctx in the starts call: nothing for MD5
// and SHA-1, and ", 0" for SHA-256, which brings its own comma. The finish methods write 16, 20
// and 32 bytes in this order, and r_hash must have that room.
QV_DIGEST_IMPL(MD5Digest, md5, )
QV_DIGEST_IMPL(SHA1Digest, sha1, )
QV_DIGEST_IMPL(SHA256Digest, sha256, , 0)
#undef QV_DIGEST_IMPL

Error CryptoCore::AESContext::set_encrypt_key(const uint8_t *p_key, int p_bits) {
	// mbedTLS accepts 128, 192 or 256 bits and refuses other sizes, which gives FAILED here.
	if (!ctx || mbedtls_aes_setkey_enc((mbedtls_aes_context *)ctx, p_key, p_bits) != 0) {
		return FAILED;
	}
	return OK;
}

Error CryptoCore::AESContext::set_decrypt_key(const uint8_t *p_key, int p_bits) {
	// Decryption needs its own key schedule. Both setters fill the same context, so the last one
	// called decides which direction works.
	if (!ctx || mbedtls_aes_setkey_dec((mbedtls_aes_context *)ctx, p_key, p_bits) != 0) {
		return FAILED;
	}
	return OK;
}

Error CryptoCore::AESContext::encrypt_block(const uint8_t *p_src, uint8_t *r_dst) {
	// Handles exactly one block of 16 bytes and chains nothing; a caller that wants a chained mode
	// must combine the blocks itself.
	if (!ctx || mbedtls_aes_crypt_ecb((mbedtls_aes_context *)ctx, MBEDTLS_AES_ENCRYPT, p_src, r_dst) != 0) {
		return FAILED;
	}
	return OK;
}

Error CryptoCore::AESContext::decrypt_block(const uint8_t *p_src, uint8_t *r_dst) {
	if (!ctx || mbedtls_aes_crypt_ecb((mbedtls_aes_context *)ctx, MBEDTLS_AES_DECRYPT, p_src, r_dst) != 0) {
		return FAILED;
	}
	return OK;
}

Error CryptoCore::md5(const uint8_t *p_src, int p_len, uint8_t r_hash[16]) {
	// A negative length would turn into a huge size_t in the cast below. The size in the r_hash
	// parameter is not enforced by the language, so the caller must provide the 16 bytes.
	if (p_len < 0) {
		return FAILED;
	}
	return mbedtls_md5_ret(p_src, (size_t)p_len, r_hash) == 0 ? OK : FAILED;
}

Error CryptoCore::sha1(const uint8_t *p_src, int p_len, uint8_t r_hash[20]) {
	if (p_len < 0) {
		return FAILED;
	}
	return mbedtls_sha1_ret(p_src, (size_t)p_len, r_hash) == 0 ? OK : FAILED;
}

Error CryptoCore::sha256(const uint8_t *p_src, int p_len, uint8_t r_hash[32]) {
	if (p_len < 0) {
		return FAILED;
	}
	return mbedtls_sha256_ret(p_src, (size_t)p_len, r_hash, 0) == 0 ? OK : FAILED;
}

String CryptoCore::b64_encode_str(const uint8_t *p_src, int p_len) {
	if (p_len <= 0) {
		return String();
	}
	// Four characters per started group of three, and the terminating zero.
	size_t size = ((size_t)p_len + 2) / 3 * 4 + 1;
	// For 4 input bytes the size is (4 + 2) / 3 * 4 + 1 = 9: eight characters and the zero.
	char *buf = (char *)Memory::alloc_static(size);
	if (!buf) {
		return String();
	}
	size_t written = 0;
	String ret;
	if (mbedtls_base64_encode((unsigned char *)buf, size, &written, p_src, (size_t)p_len) == 0) {
		// The count leaves out the terminating zero, for which the size above reserved a byte.
		buf[written] = 0;
		ret = String(buf);
	}
	// Reached whether or not the encoding succeeded; after a failure the result is the empty
	// string, the same as for empty input.
	Memory::free_static(buf);
	return ret;
}

Error CryptoCore::b64_decode(uint8_t *r_dst, int p_dst_len, size_t *r_len, const uint8_t *p_src, int p_src_len) {
	// r_len is required because it is the only way to learn how many bytes were decoded. When the
	// destination is too small, the result is FAILED and mbedTLS stores the size it needs there.
	if (p_dst_len < 0 || p_src_len < 0 || !r_len) {
		return FAILED;
	}
	return mbedtls_base64_decode(r_dst, (size_t)p_dst_len, r_len, p_src, (size_t)p_src_len) == 0 ? OK : FAILED;
}
