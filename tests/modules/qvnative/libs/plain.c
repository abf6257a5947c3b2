/* The least a library can be: an init entry and nothing else (no terminate,
   no singleton entry). */

#include <quoven_native.h>

int plain_init_calls;

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	(void)p_options;
	plain_init_calls++;
}
