/* A shared library that is no native extension: it lacks the init entry. */

int no_init_value = 42;

int no_init_answer(void) {
	return no_init_value;
}
