#ifndef QV_CRYPTO_CORE_H
#define QV_CRYPTO_CORE_H

// CryptoCore: thin helpers over Mbed TLS for the digests and block cipher the
// core needs. Nothing here reports: every operation returns OK or FAILED and
// the caller decides what to say. No state is shared between calls, so the
// helpers may run on any thread; one AESContext serves one thread at a time.

#include "core/base/error_list.h"
#include "core/base/typedefs.h"

class CryptoCore {
public:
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
};

#endif // QV_CRYPTO_CORE_H
