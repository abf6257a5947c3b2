#ifndef QV_HASHING_CONTEXT_H
#define QV_HASHING_CONTEXT_H

// HashingContext: a script's incremental MD5, SHA-1 or SHA-256 over chunks
// of bytes. start picks the algorithm, update feeds chunks (hashed where
// they lie), finish hands out the digest and returns the object to idle, so
// it can be started again with another algorithm.

#include "core/object/reference.h"
#include "core/variant/variant.h"

class HashingContext : public Reference {
	QVCLASS(HashingContext, Reference);

public:
	enum HashType : int {
		HASH_MD5,
		HASH_SHA1,
		HASH_SHA256
	};

private:
	void *ctx = nullptr; // the running CryptoCore digest of hash_type; null while idle
	HashType hash_type = HASH_MD5; // meaningful only while ctx is set

	Error _create_ctx(HashType p_type);
	void _delete_ctx();

protected:
	static void _bind_methods();

public:
	Error start(HashType p_type);
	Error update(PoolByteArray p_chunk);
	PoolByteArray finish();

	HashingContext() {}
	~HashingContext();
};

#endif // QV_HASHING_CONTEXT_H
