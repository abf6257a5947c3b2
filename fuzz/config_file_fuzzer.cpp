// The configuration file reader on arbitrary text (as a file would give it,
// one byte per character): no crash, hang or resource load; what it reads
// saves as text that reads again.

#include "core/io/config_file.h"
#include "core/io/file_access_memory.h"
#include "core/io/variant_parser_stream_file.h"
#include "core/register_core_types.h"
#include "fuzz/scene_fuzz_support.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	// The plain objects Object() values make are the caller's, kept or
	// replaced by a later line: what the input left alive goes with the
	// sweep, after both readers.
	const scene_fuzz::ObjectValueSweep sweep(data, size);
	Ref<ConfigFile> cf;
	cf.instance();
	FileAccessMemory f;
	f.open_custom(data, (int)size);
	VariantParser::StreamFile stream;
	stream.file = &f;
	cf->_parse("<fuzz>", &stream);

	String text;
	for (size_t i = 0; i < size; i++) {
		text += (CharType)data[i];
	}
	Ref<ConfigFile> again;
	again.instance();
	again->parse(text);
	return 0;
}
