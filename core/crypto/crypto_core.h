#ifndef QV_CRYPTO_CORE_H
#define QV_CRYPTO_CORE_H

// CryptoCore: thin helpers over Mbed TLS for the digests and block cipher the
// core needs. Nothing here reports: every operation returns OK or FAILED and
// the caller decides what to say. No state is shared between calls, so the
// helpers may run on any thread; one AESContext serves one thread at a time.

#include "core/base/error_list.h"
#include "core/base/typedefs.h"

class String;

class CryptoCore {
public:
	// Running digests: start, any number of updates, finish into a buffer of
	// the digest's size. Each owns one library context from the engine
	// allocator, wiped by the library before the memory goes back.
#define QV_CRYPTO_DIGEST(m_name)                                      \
	class m_name {                                                    \
		void *ctx = nullptr; /* library context; null only when out of memory */ \
                                                                      \
	public:                                                           \
		m_name();                                                     \
		~m_name();                                                    \
		m_name(const m_name &) = delete;                              \
		m_name &operator=(const m_name &) = delete;                   \
		Error start();                                                \
		Error update(const uint8_t *p_src, size_t p_len);             \
		Error finish(uint8_t *r_hash);                                \
	};
	QV_CRYPTO_DIGEST(MD5Digest) // 16 bytes
	QV_CRYPTO_DIGEST(SHA1Digest) // 20 bytes
	QV_CRYPTO_DIGEST(SHA256Digest) // 32 bytes
#undef QV_CRYPTO_DIGEST

	// One AES key schedule. Owns a library context taken from the engine
	// allocator; the destructor wipes it before returning the memory.
	class AESContext {
		void *ctx = nullptr; // mbedtls_aes_context; null only when the allocation failed

	public:
		AESContext();
		~AESContext();
		AESContext(const AESContext &) = delete;
		AESContext &operator=(const AESContext &) = delete;

		// Installs a 128-, 192- or 256-bit key for encrypt_block.
		Error set_encrypt_key(const uint8_t *p_key, int p_bits);
		// Installs a 128-, 192- or 256-bit key for decrypt_block.
		Error set_decrypt_key(const uint8_t *p_key, int p_bits);
		// One 16-byte block in ECB mode; p_src and r_dst may be the same buffer.
		Error encrypt_block(const uint8_t *p_src, uint8_t *r_dst);
		Error decrypt_block(const uint8_t *p_src, uint8_t *r_dst);
	};

	// MD5 of p_len bytes into a 16-byte buffer.
	static Error md5(const uint8_t *p_src, int p_len, uint8_t r_hash[16]);
	static Error sha1(const uint8_t *p_src, int p_len, uint8_t r_hash[20]);
	static Error sha256(const uint8_t *p_src, int p_len, uint8_t r_hash[32]);

	// Standard Base64 with "=" padding and no line breaks; empty on failure.
	static String b64_encode_str(const uint8_t *p_src, int p_len);
	// Decodes standard Base64 into a buffer the caller sized; FAILED on bad
	// text or when the result would not fit.
	static Error b64_decode(uint8_t *r_dst, int p_dst_len, size_t *r_len, const uint8_t *p_src, int p_src_len);
};

#endif // QV_CRYPTO_CORE_H
