// The compact hashed translation's three arrays as a resource file hands
// them over, then lookups: no slot, bucket, entry or stored text may be
// read outside its array, and a compressed text never sizes its buffer by
// an unchecked count.
//
// Input: slot count (1 byte), bucket words (1 byte), key length (1 byte),
// the key, the slot words, the bucket words, then the stored texts.

#include "core/config/translation.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

namespace {

struct Input {
	const uint8_t *at;
	size_t left;

	bool take(size_t p_n, const uint8_t *&r_bytes) {
		if (p_n > left) {
			return false;
		}
		r_bytes = at;
		at += p_n;
		left -= p_n;
		return true;
	}
};

PoolIntArray words_of(const uint8_t *p_bytes, int p_count) {
	PoolIntArray out;
	out.resize(p_count);
	if (p_count) {
		PoolIntArray::Write w = out.write();
		memcpy(w.ptr(), p_bytes, (size_t)p_count * 4);
	}
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 3 || size > (1 << 16)) {
		return 0;
	}
	const int slots = data[0];
	const int bucket_words = data[1];
	const size_t key_length = data[2];
	Input in{ data + 3, size - 3 };
	const uint8_t *key, *slot_bytes, *bucket_bytes;
	if (!in.take(key_length, key) || !in.take((size_t)slots * 4, slot_bytes) || !in.take((size_t)bucket_words * 4, bucket_bytes)) {
		return 0;
	}
	PoolByteArray strings;
	strings.resize((int)in.left);
	if (in.left) {
		PoolByteArray::Write w = strings.write();
		memcpy(w.ptr(), in.at, in.left);
	}

	Ref<PHashTranslation> translation;
	translation.instance();
	translation->set("hash_table", words_of(slot_bytes, slots));
	translation->set("bucket_table", words_of(bucket_bytes, bucket_words));
	translation->set("strings", strings);

	String text;
	text.parse_utf8((const char *)key, (int)key_length);
	translation->get_message(text);
	translation->get_message("");
	return 0;
}
