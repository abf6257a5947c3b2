// The readers of ".import" companions and ".remap" redirect files on
// arbitrary text: they never crash or hang. Each input is written to both
// files of one source path in a folder of the run's own.

#include "core/io/resource_importer.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

static std::string work_folder() {
	const char *tmp = getenv("TMPDIR");
	std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-fuzz-import-XXXXXX";
	const char *made = mkdtemp(&templ[0]);
	return made ? made : "";
}

static bool write_file(const std::string &p_path, const uint8_t *p_data, size_t p_size) {
	FILE *f = fopen(p_path.c_str(), "wb");
	if (!f) {
		return false;
	}
	fwrite(p_data, 1, p_size, f);
	fclose(f);
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	static const std::string folder = work_folder();
	if (folder.empty()) {
		return 0;
	}
	const std::string source = folder + "/asset.png";
	if (!write_file(source + ".import", data, size) || !write_file(source + ".remap", data, size)) {
		return 0;
	}

	Ref<ResourceFormatImporter> importer = memnew(ResourceFormatImporter);
	ResourceFormatImporter::PathAndType pat;
	bool valid = false;
	importer->_get_path_and_type(source.c_str(), pat, &valid);
	importer->get_resource_type(source.c_str());
	importer->is_import_valid(source.c_str());
	ResourceLoader::_path_remap(source.c_str());
	return 0;
}
