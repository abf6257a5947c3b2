/*
 * Runs a script's incremental hash by sending each call through a table of function pointers, one
 * row per algorithm. The running digest is kept as an untyped pointer, so hash_type must keep
 * naming the row that created it until it is freed. A context exists from start until finish or
 * destruction; update and finish are refused without one.
 */
#include "core/io/hashing_context.h"

#include "core/templates/pool_vector.h"

#include "core/crypto/crypto_core.h"
#include "core/object/class_db.h"

// One row per algorithm: how to make, feed, finish and free its digest.
struct HashOps {
	int size;
	void *(*create)();
	Error (*start)(void *);
	Error (*update)(void *, const uint8_t *, size_t);
	Error (*finish)(void *, uint8_t *);
	void (*destroy)(void *);
};

template <class D>
static HashOps _hash_ops(int p_size) {
	// The lambdas capture nothing, so they convert to plain function pointers. Each casts back to
	// D; destroy needs that cast for the right destructor to run.
	return HashOps{
		p_size,
		[]() -> void * { return memnew(D); },
		[](void *c) { return ((D *)c)->start(); },
		[](void *c, const uint8_t *p, size_t n) { return ((D *)c)->update(p, n); },
		[](void *c, uint8_t *r) { return ((D *)c)->finish(r); },
		[](void *c) { memdelete((D *)c); },
	};
}

static const HashOps &_ops(int p_type) {
	// Rows follow the order of HashType, which is the index: HASH_SHA256 is 2 and gives the
	// 32-byte row.
	static const HashOps table[] = {
		_hash_ops<CryptoCore::MD5Digest>(16),
		_hash_ops<CryptoCore::SHA1Digest>(20),
		_hash_ops<CryptoCore::SHA256Digest>(32),
	};
	return table[p_type];
}

static bool _known(int p_type) {
	// Must pass before _ops is called, which indexes unchecked: 3 would read past the last row.
	return p_type >= HashingContext::HASH_MD5 && p_type <= HashingContext::HASH_SHA256;
}

Error HashingContext::_create_ctx(HashType p_type) {
	if (_known(p_type)) {
		ctx = _ops(p_type).create();
	}
	return ctx ? OK : ERR_UNAVAILABLE;
}

void HashingContext::_delete_ctx() {
	if (ctx) {
		_ops(hash_type).destroy(ctx);
		ctx = nullptr;
	}
}

Error HashingContext::start(HashType p_type) {
	ERR_FAIL_COND_V(ctx != NULL, ERR_ALREADY_IN_USE); // NULL: the report reads "ctx != __null"
	// An unknown type may be stored here: ctx then stays null, and no method reaches the table.
	hash_type = p_type;
	_create_ctx(p_type);
	ERR_FAIL_COND_V(ctx == NULL, ERR_UNAVAILABLE); // NULL: the report reads "ctx == __null"
	return _ops(hash_type).start(ctx);
}

Error HashingContext::update(PoolByteArray p_chunk) {
	ERR_FAIL_COND_V(ctx == NULL, ERR_UNCONFIGURED);
	size_t len = p_chunk.size();
	// An empty chunk is refused, but the digest keeps running.
	ERR_FAIL_COND_V(len == 0, FAILED);
	PoolByteArray::Read r = p_chunk.read();
	return _ops(hash_type).update(ctx, r.ptr(), len);
}

PoolByteArray HashingContext::finish() {
	ERR_FAIL_COND_V(ctx == NULL, PoolByteArray());
	PoolByteArray out;
	out.resize(_ops(hash_type).size);
	Error err;
	{
		PoolByteArray::Write w = out.write();
		err = _ops(hash_type).finish(ctx, w.ptr());
	}
	// Freed before err is checked, so a failed finish also leaves the object ready for start.
	_delete_ctx();
	ERR_FAIL_COND_V(err != OK, PoolByteArray());
	return out;
}

void HashingContext::_bind_methods() {
	ClassDB::bind_method("start", &HashingContext::start);
	ClassDB::bind_method("update", &HashingContext::update);
	ClassDB::bind_method("finish", &HashingContext::finish);
	BIND_CONSTANT(HASH_MD5);
	BIND_CONSTANT(HASH_SHA1);
	BIND_CONSTANT(HASH_SHA256);
}

HashingContext::~HashingContext() {
	_delete_ctx();
}
