// The Base64 singleton's decoders on arbitrary text: never a crash or an
// object of a class the bytes name (an object sent by instance id comes
// back as the EncodedObjectAsID placeholder, which is allowed); raw bytes
// that decode encode back to text that decodes to the same bytes.

#include "core/bind/marshalls_bind.h"
#include "core/io/marshalls.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16)) {
		return 0;
	}
	// One character per byte, as scripts' text reaches the decoders.
	String text;
	for (size_t i = 0; i < size; i++) {
		text += String::chr(data[i]);
	}
	_Marshalls m;
	Variant v = m.base64_to_variant(text);
	Object *obj = v.get_type() == Variant::OBJECT ? v.operator Object *() : nullptr;
	if (obj && !Object::cast_to<EncodedObjectAsID>(obj)) {
		__builtin_trap(); // whole objects were not allowed
	}
	m.base64_to_utf8(text);
	PoolVector<uint8_t> raw = m.base64_to_raw(text);
	if (raw.size() > 0) {
		PoolVector<uint8_t> again = m.base64_to_raw(m.raw_to_base64(raw));
		if (again.size() != raw.size() || memcmp(again.read().ptr(), raw.read().ptr(), raw.size()) != 0) {
			__builtin_trap();
		}
	}
	return 0;
}
