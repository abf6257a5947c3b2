/* A library built for a newer engine: it asks for core 1.3, does not find
   it, and says so through the two report callbacks. */

#include <quoven_native.h>

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	const quoven_api_struct *table = (const quoven_api_struct *)p_options->api_struct;
	quoven_api_version newest = table->version;
	for (; table; table = table->next) {
		if (table->version.major == 1 && table->version.minor == 3) {
			return;
		}
		newest = table->version;
	}
	quoven_api_version want = { 1, 3 };
	p_options->report_version_mismatch(p_options->library, "core", want, newest);
	p_options->report_loading_error(p_options->library, "init failed");
}
