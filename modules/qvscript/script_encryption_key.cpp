#include "modules/qvscript/script_encryption_key.h"

#include "core/string/ustring.h"

#ifndef QV_SCRIPT_ENCRYPTION_KEY
#define QV_SCRIPT_ENCRYPTION_KEY ""
#endif

Vector<uint8_t> script_encryption_key() {
	// The build refuses a setting of another form than 64 hexadecimal digits.
	const String hex = QV_SCRIPT_ENCRYPTION_KEY;
	Vector<uint8_t> key;
	if (hex.length() != 64) {
		return key;
	}
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key.write[i] = uint8_t(hex.substr(2 * i, 2).hex_to_int(false));
	}
	return key;
}
