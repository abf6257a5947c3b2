#ifndef QV_TEST_LIB_TEXT_VALUE_H
#define QV_TEST_LIB_TEXT_VALUE_H

// A C string as an engine text in a variant the caller owns. Included by a
// test library after its `api` pointer, which it uses.
static quoven_variant text_value(const char *p_text) {
	quoven_string s = api->quoven_string_chars_to_utf8(p_text);
	quoven_variant v;
	api->quoven_variant_new_string(&v, &s);
	api->quoven_string_destroy(&s);
	return v;
}

#endif
