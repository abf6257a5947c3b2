// The value reader and the tag/assignment reader on arbitrary text: they
// never crash, hang or recurse without bound; a value they accept is written
// out and read again. (Written text does not always read back: negative
// infinity has no text, so only crashes are checked.)
//
// Input bytes become characters 0..255 of a string stream.

#include "core/register_core_types.h"
#include "core/variant/variant_parser.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	String text;
	for (size_t i = 0; i < size; i++) {
		text += (CharType)data[i];
	}

	// One value.
	{
		VariantParser::StreamString ss;
		ss.text = text;
		Variant value;
		String err;
		int line = 1;
		if (VariantParser::parse(&ss, value, err, line) == OK) {
			String written;
			VariantWriter::write_to_string(value, written);
			VariantParser::StreamString again;
			again.text = written;
			Variant back;
			int line2 = 1;
			VariantParser::parse(&again, back, err, line2);
		}
	}

	// A document of tags and assignments, both tag forms.
	for (int simple = 0; simple < 2; simple++) {
		VariantParser::StreamString ss;
		ss.text = text;
		VariantParser::Tag tag;
		String key, err;
		Variant value;
		int line = 1;
		for (int items = 0; items < 1000; items++) {
			if (VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value, nullptr, simple) != OK) {
				break;
			}
		}
	}
	return 0;
}
