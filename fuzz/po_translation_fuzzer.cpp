// The gettext PO loader on arbitrary text: never a crash or a hang; a
// catalogue it accepts has a locale.

#include "core/config/translation.h"
#include "core/config/translation_loader_po.h"
#include "core/io/file_access_memory.h"
#include "core/register_core_types.h"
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
	if (size > (1 << 20)) {
		return 0;
	}
	FileAccessMemory *file = memnew(FileAccessMemory);
	if (file->open_custom(data, int(size)) != OK) {
		memdelete(file);
		return 0;
	}
	Error err;
	Ref<Translation> t = TranslationLoaderPO::load_translation(file, &err);
	if (t.is_valid() && (err != OK || t->get_locale() == "")) {
		__builtin_trap();
	}
	return 0;
}
