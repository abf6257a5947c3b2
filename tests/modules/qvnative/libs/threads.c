/* A library whose NativeScript init starts an engine thread and waits for
   it, as a library does that prepares its data on a worker before it
   describes its classes. The thread is the engine's own Thread class, so it
   enters and leaves the script server like any engine thread; it runs
   is_class("Reference") on its own Thread object. The tests read what the
   join answered and how often the thread entries ran. */

#include <quoven_native.h>

static const quoven_core_api_struct *api;

int threads_init_calls;
int threads_join_answer = -1; /* what the joined thread's call returned: 1 for true */
int threads_enter_calls;
int threads_exit_calls;

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	api = p_options->api_struct;
}

#include "text_value.h"

void quoven_nativescript_init(void *p_handle) {
	(void)p_handle;
	threads_init_calls++;
	quoven_class_constructor make = api->quoven_get_class_constructor("_Thread");
	if (!make) {
		return;
	}
	quoven_object *thread = make();
	quoven_variant self; /* holds the Thread object's reference */
	api->quoven_variant_new_object(&self, thread);
	quoven_variant method = text_value("is_class");
	quoven_variant class_name = text_value("Reference");
	const quoven_variant *args[] = { &self, &method, &class_name };
	quoven_variant_call_error error;
	quoven_variant started = api->quoven_method_bind_call(api->quoven_method_bind_get_method("_Thread", "start"), thread, args, 3, &error);
	if (error.error == QUOVEN_CALL_OK && api->quoven_variant_as_int(&started) == 0) {
		quoven_variant answer = api->quoven_method_bind_call(api->quoven_method_bind_get_method("_Thread", "wait_to_finish"), thread, NULL, 0, &error);
		threads_join_answer = api->quoven_variant_as_bool(&answer);
		api->quoven_variant_destroy(&answer);
	}
	api->quoven_variant_destroy(&started);
	api->quoven_variant_destroy(&class_name);
	api->quoven_variant_destroy(&method);
	api->quoven_variant_destroy(&self);
}

/* Other threads may come and go at the same time. */
void quoven_nativescript_thread_enter(void) {
	__atomic_fetch_add(&threads_enter_calls, 1, __ATOMIC_SEQ_CST);
}

void quoven_nativescript_thread_exit(void) {
	__atomic_fetch_add(&threads_exit_calls, 1, __ATOMIC_SEQ_CST);
}
