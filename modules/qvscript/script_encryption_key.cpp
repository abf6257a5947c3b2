#include "modules/qvscript/script_encryption_key.h"

#ifndef QV_SCRIPT_ENCRYPTION_KEY
#define QV_SCRIPT_ENCRYPTION_KEY ""
#endif

static int _hex_digit(char p_char) {
	if (p_char >= '0' && p_char <= '9') {
		return p_char - '0';
	}
	if (p_char >= 'a' && p_char <= 'f') {
		return p_char - 'a' + 10;
	}
	if (p_char >= 'A' && p_char <= 'F') {
		return p_char - 'A' + 10;
	}
	return -1;
}

Vector<uint8_t> script_encryption_key() {
	// The build checked the setting's form; a key of another form counts as none.
	static const char hex[] = QV_SCRIPT_ENCRYPTION_KEY;
	Vector<uint8_t> key;
	if (sizeof(hex) - 1 != 64) {
		return key;
	}
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		const int high = _hex_digit(hex[2 * i]);
		const int low = _hex_digit(hex[2 * i + 1]);
		if (high < 0 || low < 0) {
			return Vector<uint8_t>();
		}
		key.write[i] = uint8_t(high << 4 | low);
	}
	return key;
}
