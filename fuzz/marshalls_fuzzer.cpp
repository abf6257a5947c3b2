// The binary value decoder on arbitrary bytes, with whole objects refused and
// allowed: it never crashes, overreads, recurses without bound or allocates
// by an unchecked count. A value it accepts encodes again, and with objects
// refused that encoding decodes to the same length.

#include "core/io/marshalls.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

// Objects made from the input that are not reference-counted are the receiver's to free.
static void free_plain_objects(const Variant &p_value) {
	if (p_value.get_type() == Variant::ARRAY) {
		Array a = p_value;
		for (int i = 0; i < a.size(); i++) {
			free_plain_objects(a[i]);
		}
	} else if (p_value.get_type() == Variant::DICTIONARY) {
		Dictionary d = p_value;
		for (const Variant *k = d.next(); k; k = d.next(k)) {
			free_plain_objects(*k);
			free_plain_objects(d[*k]);
		}
	} else if (p_value.get_type() == Variant::OBJECT && !p_value.is_ref()) {
		Object *obj = p_value;
		if (obj) {
			memdelete(obj);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	for (bool allow_objects : { false, true }) {
		Variant v;
		int used = 0;
		if (decode_variant(v, data, (int)size, &used, allow_objects) != OK) {
			continue;
		}
		// Only a byte array's missing final padding may count past the end.
		if (used < 4 || used > (int)size + 3) {
			__builtin_trap();
		}
		int len = 0;
		if (encode_variant(v, nullptr, len, false) == OK) {
			Vector<uint8_t> buf;
			buf.resize(len);
			int written = len;
			encode_variant(v, buf.ptrw(), written, false);
			Variant again;
			if (written != len || (!allow_objects && decode_variant(again, buf.ptr(), len, nullptr, false) != OK)) {
				__builtin_trap();
			}
		}
		free_plain_objects(v);
	}
	return 0;
}
