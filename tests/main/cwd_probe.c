/* Preloaded into the executable by the start-up tests: when the process
   ends, after main has returned, writes the working directory to the file
   QV_CWD_PROBE names. */

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((destructor)) static void qv_report_cwd(void) {
	const char *out = getenv("QV_CWD_PROBE");
	char cwd[4096];
	if (!out || !getcwd(cwd, sizeof(cwd))) {
		return;
	}
	FILE *f = fopen(out, "w");
	if (f) {
		fputs(cwd, f);
		fclose(f);
	}
}
