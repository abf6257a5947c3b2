// The script scanner on arbitrary text: never a crash or a hang; it ends in
// EOF or an error token within one token per code unit (plus the end), and
// a text it scans cleanly writes a tokenised file that reads back to the
// same token kinds.

#include "core/register_core_types.h"
#include "modules/qvscript/qvscript_tokenizer_buffer.h"
#include "modules/qvscript/qvscript_tokenizer_text.h"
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
	String text;
	text.parse_utf8((const char *)data, (int)size);
	QVScriptTokenizerText tt;
	tt.set_code(text);
	Vector<int> kinds;
	bool clean = false;
	for (int i = 0; i <= text.length() + 1; i++) {
		QVScriptTokenizer::Token t = tt.get_token();
		kinds.push_back(t);
		if (t == QVScriptTokenizer::TK_EOF || t == QVScriptTokenizer::TK_ERROR) {
			clean = t == QVScriptTokenizer::TK_EOF;
			break;
		}
		tt.advance();
		if (i == text.length() + 1) {
			__builtin_trap(); // more tokens than code units
		}
	}
	if (!clean) {
		return 0;
	}
	Vector<uint8_t> file = QVScriptTokenizerBuffer::parse_code_string(text);
	QVScriptTokenizerBuffer reader;
	if (reader.set_code_buffer(file) != OK) {
		__builtin_trap();
	}
	for (int i = 0; i < kinds.size(); i++) {
		if (reader.get_token(i) != kinds[i]) {
			__builtin_trap();
		}
	}
	return 0;
}
