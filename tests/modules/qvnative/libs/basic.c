/* A well-behaved library: records what its entry points received, walks the
   tables it was given and offers procedures for the engine to call. */

#include <quoven_native.h>

#include <string.h>

static const quoven_core_api_struct *api;
static const quoven_core_api_struct_1_1 *api_1_1;
static const quoven_core_api_struct_1_2 *api_1_2;
static quoven_object *description;

/* Read by the tests through the library's symbols. */
int basic_init_calls;
int basic_terminate_calls;
int basic_singleton_calls;
int basic_last_editor_hint = -1;
int basic_opened_path_given;
unsigned basic_extension_types; /* bit per extension type found in the list */
int basic_walk_ok; /* 1 when every table had the expected type, version and chain */
int basic_call_calls;

static int version_is(const quoven_api_struct *p_table, unsigned p_type, unsigned p_major, unsigned p_minor) {
	return p_table && p_table->type == p_type && p_table->version.major == p_major && p_table->version.minor == p_minor;
}

/* Whether all p_count entry slots from p_first on are filled. */
static int all_filled(const void *p_first, size_t p_count) {
	const void *const *slot = (const void *const *)p_first;
	for (size_t i = 0; i < p_count; i++) {
		if (!slot[i]) {
			return 0;
		}
	}
	return 1;
}

int basic_core_slots_filled; /* 1 when no slot of the three core tables is empty */

static int walk_tables(const quoven_core_api_struct *p_api) {
	const quoven_api_struct *v11 = p_api->next;
	const quoven_api_struct *v12 = v11 ? v11->next : NULL;
	int ok = p_api->type == QUOVEN_API_TYPE_CORE && p_api->version.major == 1 && p_api->version.minor == 0;
	ok = ok && version_is(v11, QUOVEN_API_TYPE_CORE, 1, 1) && version_is(v12, QUOVEN_API_TYPE_CORE, 1, 2) && v12->next == NULL;
	ok = ok && p_api->num_extensions == 6;
	if (ok) {
		basic_core_slots_filled = all_filled(&p_api->quoven_color_new_rgba, 744) &&
				all_filled(&((const quoven_core_api_struct_1_1 *)v11)->quoven_color_to_abgr32, 35) &&
				all_filled(&((const quoven_core_api_struct_1_2 *)v12)->quoven_dictionary_duplicate, 18);
	}
	for (unsigned i = 0; ok && i < p_api->num_extensions; i++) {
		const quoven_api_struct *ext = p_api->extensions[i];
		basic_extension_types |= 1u << ext->type;
		ok = ext->type == i + 1;
	}
	if (!ok) {
		return 0;
	}
	const quoven_api_struct *const *ext = p_api->extensions;
	ok = version_is(ext[0], QUOVEN_API_TYPE_NATIVESCRIPT, 1, 0) && version_is(ext[0]->next, QUOVEN_API_TYPE_NATIVESCRIPT, 1, 1) && ext[0]->next->next == NULL;
	ok = ok && version_is(ext[1], QUOVEN_API_TYPE_PLUGINSCRIPT, 1, 0) && ext[1]->next == NULL;
	ok = ok && version_is(ext[2], QUOVEN_API_TYPE_ANDROID, 1, 1) && ext[2]->next == NULL;
	ok = ok && version_is(ext[3], QUOVEN_API_TYPE_ARVR, 1, 1) && ext[3]->next == NULL;
	ok = ok && version_is(ext[4], QUOVEN_API_TYPE_VIDEODECODER, 0, 1) && ext[4]->next == NULL;
	ok = ok && version_is(ext[5], QUOVEN_API_TYPE_NET, 3, 1) && version_is(ext[5]->next, QUOVEN_API_TYPE_NET, 3, 2) && ext[5]->next->next == NULL;
	if (ok) {
		const quoven_android_api_struct *android = (const quoven_android_api_struct *)ext[2];
		ok = !android->quoven_android_get_env() && !android->quoven_android_get_activity() && !android->quoven_android_get_surface() && !android->quoven_android_is_activity_resumed();
	}
	return ok;
}

/* Call type "basic_call", whose handler lives in this library: it answers
   the number of calls so far, whatever the procedure. */
static quoven_variant basic_call(void *p_procedure, quoven_array *p_args) {
	quoven_variant calls;
	(void)p_procedure;
	(void)p_args;
	api->quoven_variant_new_int(&calls, ++basic_call_calls);
	return calls;
}

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	basic_init_calls++;
	api = p_options->api_struct;
	api_1_1 = (const quoven_core_api_struct_1_1 *)api->next;
	api_1_2 = (const quoven_core_api_struct_1_2 *)api_1_1->next;
	description = p_options->library;
	basic_last_editor_hint = p_options->editor_hint;
	basic_opened_path_given = p_options->opened_library_path != NULL;
	basic_walk_ok = walk_tables(api);
	api->quoven_register_native_call_type("basic_call", basic_call);
}

void quoven_qvnative_terminate(quoven_qvnative_terminate_options *p_options) {
	basic_terminate_calls++;
	basic_last_editor_hint = p_options->editor_hint;
}

void quoven_qvnative_singleton(void) {
	basic_singleton_calls++;
}

/* "standard_varcall": the class name of the library's own description,
   fetched through a bound method of the engine. */
quoven_variant basic_description_class(quoven_array *p_args) {
	(void)p_args;
	quoven_method_bind *get_class = api->quoven_method_bind_get_method("Object", "get_class");
	quoven_variant_call_error error;
	return api->quoven_method_bind_call(get_class, description, NULL, 0, &error);
}

/* The global constants, returned by value (8 bytes in a register). */
void basic_global_constants(quoven_dictionary *r_constants) {
	*r_constants = api->quoven_get_global_constants();
}

/* An allocation made, grown and freed through the engine's allocator; 1 when
   every step kept the contents. */
int basic_alloc_round_trip(void) {
	unsigned char *block = api->quoven_alloc(16);
	if (!block) {
		return 0;
	}
	memset(block, 7, 16);
	block = api->quoven_realloc(block, 4096);
	int ok = block && block[15] == 7;
	if (block) {
		api->quoven_free(block);
	}
	return ok;
}

/* Whether the description the library was given is still a live object. */
int basic_description_is_valid(void) {
	return api_1_1->quoven_is_instance_valid(description);
}

/* Reports through the engine's printers. */
void basic_print(const quoven_string *p_text) {
	api->quoven_print(p_text);
	api->quoven_print_error("native error", "basic_print", "basic.c", 12);
	api->quoven_print_warning("native warning", "basic_print", "basic.c", 13);
}
