// The tokenised script reader and the parser behind it on arbitrary bytes:
// never a crash, a hang or an allocation the bytes do not back; every token
// of a loaded file answers its queries.

#include "core/register_core_types.h"
#include "modules/qvscript/qvscript_parser.h"
#include "modules/qvscript/qvscript_tokenizer_buffer.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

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
	Vector<uint8_t> bytes;
	bytes.resize((int)size);
	for (size_t i = 0; i < size; i++) {
		bytes.write[(int)i] = data[i];
	}
	QVScriptTokenizerBuffer reader;
	if (reader.set_code_buffer(bytes) != OK) {
		return 0;
	}
	for (int i = 0; i < (1 << 16) && reader.get_token() != QVScriptTokenizer::TK_EOF; i++) {
		reader.get_token_identifier();
		reader.get_token_constant();
		reader.get_token_line();
		reader.get_token_line_indent();
		reader.is_token_literal();
		reader.advance();
	}
	QVScriptParser parser;
	parser.parse_bytecode(bytes, "res://", "res://fuzz.qvc");
	return 0;
}
