/* The benchmark's native class: Adder (a Reference) whose method "add"
   answers its argument plus one, as the script method beside it does. */

#include <quoven_native.h>

/* Both pointers are set in quoven_qvnative_init and shared by the functions below, so that call
   must come before quoven_nativescript_init and any call of adder_add. */
static const quoven_core_api_struct *api;
static const quoven_nativescript_api_struct *ns;

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	api = p_options->api_struct;
	/* Scans the whole list without stopping, so the last entry of the matching type is kept. */
	for (unsigned i = 0; i < api->num_extensions; i++) {
		if (api->extensions[i]->type == QUOVEN_API_TYPE_NATIVESCRIPT) {
			ns = (const quoven_nativescript_api_struct *)api->extensions[i];
		}
	}
}

static void *adder_create(quoven_object *p_owner, void *p_data) {
	(void)p_owner, (void)p_data;
	/* Adder keeps no state per instance, so adder_destroy has nothing to free. */
	return NULL;
}

static void adder_destroy(quoven_object *p_owner, void *p_data, void *p_user_data) {
	(void)p_owner, (void)p_data, (void)p_user_data;
}

static quoven_variant adder_add(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)o, (void)d, (void)u;
	quoven_variant r;
	/* The argument is read only when n is above 0: 41 gives 42, and a call without arguments gives
	   1. */
	api->quoven_variant_new_int(&r, (n > 0 ? api->quoven_variant_as_int(a[0]) : 0) + 1);
	return r;
}

void quoven_nativescript_init(void *p_handle) {
	quoven_instance_create_callback create = { adder_create, NULL, NULL };
	quoven_instance_destroy_callback destroy = { adder_destroy, NULL, NULL };
	ns->quoven_nativescript_register_class(p_handle, "Adder", "Reference", create, destroy);
	quoven_method_options options = { 0 };
	quoven_instance_method_callback add = { adder_add, NULL, NULL };
	ns->quoven_nativescript_register_method(p_handle, "Adder", "add", options, add);
}
