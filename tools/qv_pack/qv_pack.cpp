// Process entry of the pack tool (see pack_tool.h).

#include "core/register_core_types.h"
#include "tests/support/test_os.h"
#include "tools/qv_pack/pack_tool.h"

int main(int argc, char **argv) {
	// The windowless platform object: only its file access is used.
	TestOS os;
	os.initialize_core();
	register_core_types();

	Vector<String> args;
	for (int i = 1; i < argc; i++) {
		String arg;
		if (arg.parse_utf8(argv[i])) {
			arg = String(argv[i]);
		}
		args.push_back(arg);
	}
	int code = qv_pack_run(args);

	unregister_core_types();
	os.finalize_core();
	return code;
}
