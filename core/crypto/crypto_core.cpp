#include "core/crypto/crypto_core.h"

#include "core/base/memory.h"

#include <mbedtls/aes.h>
#include <mbedtls/md5.h>

#include <new>

CryptoCore::AESContext::AESContext() {
	void *mem = Memory::alloc_static(sizeof(mbedtls_aes_context));
	if (mem) {
		ctx = new (mem) mbedtls_aes_context;
		mbedtls_aes_init((mbedtls_aes_context *)ctx);
	}
}

CryptoCore::AESContext::~AESContext() {
	if (ctx) {
		mbedtls_aes_free((mbedtls_aes_context *)ctx); // zeroises the schedule
		Memory::free_static(ctx);
	}
}

Error CryptoCore::AESContext::set_encrypt_key(const uint8_t *p_key, int p_bits) {
	if (!ctx || mbedtls_aes_setkey_enc((mbedtls_aes_context *)ctx, p_key, p_bits) != 0) {
		return FAILED;
	}
	return OK;
}

Error CryptoCore::AESContext::set_decrypt_key(const uint8_t *p_key, int p_bits) {
	if (!ctx || mbedtls_aes_setkey_dec((mbedtls_aes_context *)ctx, p_key, p_bits) != 0) {
		return FAILED;
	}
	return OK;
}

Error CryptoCore::AESContext::encrypt_block(const uint8_t *p_src, uint8_t *r_dst) {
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
	if (p_len < 0) {
		return FAILED;
	}
	return mbedtls_md5_ret(p_src, (size_t)p_len, r_hash) == 0 ? OK : FAILED;
}
