#include "core/string/string_builder.h"

#include <cstring>

StringBuilder &StringBuilder::append(const String &p_string) {
	if (p_string.empty()) {
		return *this;
	}

	// A piece the allocator refuses room for (push_back reported it) is left
	// out whole: the joining walks the order and the pieces in step.
	if (strings.push_back(p_string)) {
		return *this;
	}
	if (appended_strings.push_back(-1)) {
		strings.resize(strings.size() - 1);
		return *this;
	}
	string_length += p_string.length();
	return *this;
}

StringBuilder &StringBuilder::append(const char *p_cstring) {
	ERR_FAIL_NULL_V(p_cstring, *this); // strlen would read through null

	const int len = (int)strlen(p_cstring);

	// Only the pointer is kept: the bytes are read at the join.
	if (c_strings.push_back(p_cstring)) {
		return *this;
	}
	if (appended_strings.push_back(len)) {
		c_strings.resize(c_strings.size() - 1);
		return *this;
	}
	string_length += len;
	return *this;
}

String StringBuilder::as_string() const {
	if (string_length == 0) {
		return String();
	}

	CharType *buffer = memnew_arr(CharType, string_length);
	ERR_FAIL_NULL_V(buffer, String()); // the allocator has reported it

	int current_position = 0;
	int string_elem = 0;
	int c_string_elem = 0;

	for (int i = 0; i < appended_strings.size(); i++) {
		if (appended_strings[i] == -1) {
			// Text piece: copy its units.
			const String &s = strings[string_elem];
			memcpy(buffer + current_position, s.ptr(), s.length() * sizeof(CharType));
			current_position += s.length();
			string_elem++;
		} else {
			// C-string piece: widen each byte by sign extension.
			const char *s = c_strings[c_string_elem];
			const int len = appended_strings[i];
			for (int j = 0; j < len; j++) {
				buffer[current_position + j] = (CharType)(int8_t)s[j];
			}
			current_position += len;
			c_string_elem++;
		}
	}

	String final_string = String(buffer, string_length);
	memdelete_arr(buffer);
	return final_string;
}
