// qv_tokenise: writes the tokenised form of QVScript sources, the form a
// shipped pack carries its scripts in.
//
//   qv_tokenise <source root> <output root> <script.qv>...
//
// For each script (a path below the source root) it writes, at the same
// place below the output root, "<name>.qvc" (the tokenised file) and
// "<name>.qv.remap", the redirect that sends a load of "res://<name>.qv" to
// the tokenised file. A source that is no UTF-8 text or does not scan is
// reported by its path and fails the run, and no file of it is left behind.

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/io/file_swap.h"
#include "core/register_core_types.h"
#include "modules/qvscript/qvscript_tokenizer_buffer.h"
#include "tests/support/test_os.h"

#include <cstdio>

namespace {

String tokenise_arg(const char *p_arg) {
	String s;
	if (s.parse_utf8(p_arg)) {
		s = String(p_arg);
	}
	return s;
}

// Written beside the target under a name no file there has, and renamed
// over it: a failed run leaves no half file and overwrites nothing else.
bool tokenise_write(const String &p_path, const uint8_t *p_data, int p_size) {
	FileSwap swap;
	if (swap.open_beside(p_path) != OK) {
		return false;
	}
	swap.get()->store_buffer(p_data, p_size);
	return swap.commit() == OK;
}

bool tokenise_one(const String &p_root, const String &p_out, const String &p_script) {
	const String rel = p_script.begins_with(p_root + "/") ? p_script.substr(p_root.length() + 1, p_script.length()) : String();
	if (rel.empty() || !rel.ends_with(".qv")) {
		fprintf(stderr, "qv_tokenise: \"%s\" is no .qv file below \"%s\"\n", p_script.utf8().get_data(), p_root.utf8().get_data());
		return false;
	}
	Error err;
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array(p_script, &err);
	String source;
	if (err != OK || source.parse_utf8((const char *)bytes.ptr(), bytes.size())) {
		fprintf(stderr, "qv_tokenise: cannot read \"%s\" as UTF-8 text\n", p_script.utf8().get_data());
		return false;
	}
	const Vector<uint8_t> code = QVScriptTokenizerBuffer::parse_code_string(source);
	if (code.empty()) {
		fprintf(stderr, "qv_tokenise: \"%s\" does not scan as QVScript\n", p_script.utf8().get_data());
		return false;
	}
	const String target = p_out.plus_file(rel.get_basename() + ".qvc");
	DirAccessRef da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	da->make_dir_recursive(target.get_base_dir());
	const CharString remap = ("[remap]\n\npath=\"res://" + rel.get_basename() + ".qvc\"\n").utf8();
	if (!tokenise_write(target, code.ptr(), code.size()) ||
			!tokenise_write(p_out.plus_file(rel + ".remap"), (const uint8_t *)remap.get_data(), remap.length())) {
		fprintf(stderr, "qv_tokenise: cannot write \"%s\"\n", target.utf8().get_data());
		return false;
	}
	return true;
}

} // namespace

int main(int argc, char **argv) {
	if (argc < 4) {
		fprintf(stderr, "usage: qv_tokenise <source root> <output root> <script.qv>...\n");
		return 2;
	}
	TestOS os;
	os.initialize_core();
	register_core_types();
	const String root = tokenise_arg(argv[1]);
	const String out = tokenise_arg(argv[2]);
	int code = 0;
	for (int i = 3; i < argc && code == 0; i++) {
		code = tokenise_one(root, out, tokenise_arg(argv[i])) ? 0 : 1;
	}
	unregister_core_types();
	os.finalize_core();
	return code;
}
