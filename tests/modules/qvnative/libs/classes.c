/* A library of script classes: a base class Base (extending Object) and a
   Counter derived from it, with methods, properties, signals, documentation
   and type tags, plus a few classes that show the edges of registration.
   What the engine calls is noted in classes_log for the tests to read. */

#include <quoven_native.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const quoven_core_api_struct *api;
static const quoven_nativescript_api_struct *ns;
static const quoven_nativescript_1_1_api_struct *ns11;
static void *init_handle; /* kept past the init call on purpose */

char classes_log[8192];
int classes_init_calls;
int classes_terminate_calls;
int classes_frame_calls;
int classes_live_instances;
int classes_handle_is_path; /* 1 when the handle read as a path ending in .so */

static const int base_tag = 1;
static const int counter_tag = 2;

static void note(const char *p_format, ...) {
	size_t used = strlen(classes_log);
	va_list args;
	va_start(args, p_format);
	vsnprintf(classes_log + used, sizeof(classes_log) - used, p_format, args);
	va_end(args);
	used = strlen(classes_log);
	if (used + 1 < sizeof(classes_log)) {
		classes_log[used] = ';';
		classes_log[used + 1] = 0;
	}
}

typedef struct {
	int64_t count;
	int64_t virtual_value;
} instance_data;

/* Values. */
static quoven_variant int_value(int64_t p_value) {
	quoven_variant v;
	api->quoven_variant_new_int(&v, p_value);
	return v;
}

static quoven_variant nil_value(void) {
	quoven_variant v;
	api->quoven_variant_new_nil(&v);
	return v;
}

#include "text_value.h"

static quoven_string text(const char *p_text) {
	return api->quoven_string_chars_to_utf8(p_text);
}

/* Whether a value's text is p_text. */
static int text_is(const quoven_variant *p_value, const char *p_text) {
	quoven_string s = api->quoven_variant_as_string(p_value);
	quoven_char_string utf8 = api->quoven_string_utf8(&s);
	const int same = strcmp(api->quoven_char_string_get_data(&utf8), p_text) == 0;
	api->quoven_char_string_destroy(&utf8);
	api->quoven_string_destroy(&s);
	return same;
}

/* Instances. */
static void *create_instance(quoven_object *p_owner, void *p_data) {
	(void)p_owner;
	note("create %s", (const char *)p_data);
	classes_live_instances++;
	return calloc(1, sizeof(instance_data));
}

static void destroy_instance(quoven_object *p_owner, void *p_data, void *p_user_data) {
	(void)p_owner;
	note("destroy %s", (const char *)p_data);
	classes_live_instances--;
	free(p_user_data);
}

static void free_label(void *p_data) {
	note("free %s", (const char *)p_data);
}

/* Methods: the label in p_data names the class. */
static quoven_variant m_ready(quoven_object *o, void *p_data, void *u, int n, quoven_variant **a) {
	(void)o, (void)u, (void)n, (void)a;
	note("%s._ready", (const char *)p_data);
	return nil_value();
}

/* Notification 9001 makes the level free its owner. */
static quoven_variant m_notification(quoven_object *o, void *p_data, void *u, int n, quoven_variant **a) {
	(void)u;
	const int what = n == 1 ? (int)api->quoven_variant_as_int(a[0]) : -1;
	note("%s._notification %d", (const char *)p_data, what);
	if (what == 9001) {
		api->quoven_object_destroy(o);
	}
	return nil_value();
}

static quoven_variant m_shared(quoven_object *o, void *p_data, void *u, int n, quoven_variant **a) {
	(void)o, (void)u, (void)n, (void)a;
	char out[64];
	snprintf(out, sizeof(out), "%s shared", (const char *)p_data);
	return text_value(out);
}

/* Defined on Base only: sees the Counter's own user data. */
static quoven_variant m_only_base(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)o, (void)d, (void)n, (void)a;
	return int_value(((instance_data *)u)->count * 10);
}

static quoven_variant m_add(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)o, (void)d;
	instance_data *self = (instance_data *)u;
	for (int i = 0; i < n; i++) {
		self->count += api->quoven_variant_as_int(a[i]);
	}
	return int_value(self->count);
}

static quoven_variant m_get(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)o, (void)d;
	if (n == 1 && text_is(a[0], "virtual_value")) {
		return int_value(((instance_data *)u)->virtual_value);
	}
	return nil_value();
}

static quoven_variant m_set(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)o, (void)d;
	quoven_variant handled;
	api->quoven_variant_new_bool(&handled, n == 2 && text_is(a[0], "virtual_value"));
	if (n == 2 && text_is(a[0], "virtual_value")) {
		((instance_data *)u)->virtual_value = api->quoven_variant_as_int(a[1]);
	}
	return handled;
}

static void dictionary_put(quoven_dictionary *p_dict, const char *p_key, quoven_variant p_value) {
	quoven_variant key = text_value(p_key);
	api->quoven_dictionary_set(p_dict, &key, &p_value);
	api->quoven_variant_destroy(&key);
	api->quoven_variant_destroy(&p_value);
}

/* One good entry among entries the engine must skip one by one. */
static quoven_variant m_get_property_list(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)o, (void)d, (void)u, (void)n, (void)a;
	quoven_array list;
	api->quoven_array_new(&list);
	const struct {
		const char *name; /* null: no "name" key */
		int type; /* -2: no "type" key */
	} entries[] = { { "virtual_value", QUOVEN_VARIANT_TYPE_INT }, { NULL, QUOVEN_VARIANT_TYPE_INT }, { "no_type", -2 }, { "bad_type", 27 }, { "", QUOVEN_VARIANT_TYPE_INT } };
	for (size_t i = 0; i < sizeof(entries) / sizeof(entries[0]); i++) {
		quoven_dictionary dict;
		api->quoven_dictionary_new(&dict);
		if (entries[i].name) {
			dictionary_put(&dict, "name", text_value(entries[i].name));
		}
		if (entries[i].type != -2) {
			dictionary_put(&dict, "type", int_value(entries[i].type));
		}
		quoven_variant entry;
		api->quoven_variant_new_dictionary(&entry, &dict);
		api->quoven_array_append(&list, &entry);
		api->quoven_variant_destroy(&entry);
		api->quoven_dictionary_destroy(&dict);
	}
	quoven_variant result;
	api->quoven_variant_new_array(&result, &list);
	api->quoven_array_destroy(&list);
	return result;
}

static quoven_variant m_to_string(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)o, (void)d, (void)n, (void)a;
	char out[64];
	snprintf(out, sizeof(out), "Counter(%lld)", (long long)((instance_data *)u)->count);
	return text_value(out);
}

/* What the engine answers about the calling instance. */
static quoven_variant m_userdata_matches(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)d, (void)n, (void)a;
	quoven_variant v;
	api->quoven_variant_new_bool(&v, ns->quoven_nativescript_get_userdata(o) == u);
	return v;
}

static quoven_variant m_own_tag(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)d, (void)u, (void)n, (void)a;
	const void *tag = ns11->quoven_nativescript_get_type_tag(o);
	return int_value(tag ? *(const int *)tag : 0);
}

/* The log so far, emptied: what scripts see of the engine's calls. */
static quoven_variant m_take_log(quoven_object *o, void *d, void *u, int n, quoven_variant **a) {
	(void)o, (void)d, (void)u, (void)n, (void)a;
	quoven_variant log = text_value(classes_log);
	classes_log[0] = 0;
	return log;
}

/* Properties. */
static void p_count_set(quoven_object *o, void *d, void *u, quoven_variant *p_value) {
	(void)o, (void)d;
	((instance_data *)u)->count = api->quoven_variant_as_int(p_value);
}

static quoven_variant p_count_get(quoven_object *o, void *d, void *u) {
	(void)o, (void)d;
	return int_value(((instance_data *)u)->count);
}

static void p_ignore_set(quoven_object *o, void *d, void *u, quoven_variant *p_value) {
	(void)o, (void)d, (void)u, (void)p_value;
}

static quoven_variant p_label_get(quoven_object *o, void *p_data, void *u) {
	(void)o, (void)u;
	return text_value((const char *)p_data);
}

/* Registration helpers. The records hold strings and values at offsets the
   entries' own images must not be used at: they are made in aligned locals,
   copied in, and destroyed from the locals. */
static void add_class(const char *p_name, const char *p_base, const char *p_label) {
	quoven_instance_create_callback create = { create_instance, (void *)p_label, NULL };
	quoven_instance_destroy_callback destroy = { destroy_instance, (void *)p_label, NULL };
	ns->quoven_nativescript_register_class(init_handle, p_name, p_base, create, destroy);
}

static void add_method(const char *p_class, const char *p_name, int p_rpc_mode,
		quoven_variant (*p_function)(quoven_object *, void *, void *, int, quoven_variant **), const char *p_label) {
	quoven_method_options options = { p_rpc_mode };
	quoven_instance_method_callback method = { p_function, (void *)p_label, NULL };
	ns->quoven_nativescript_register_method(init_handle, p_class, p_name, options, method);
}

static void add_property(const char *p_class, const char *p_path, int p_type, quoven_variant p_default, int p_rset_mode,
		void (*p_set)(quoven_object *, void *, void *, quoven_variant *), quoven_variant (*p_get)(quoven_object *, void *, void *), const char *p_label) {
	quoven_property_options options;
	memset(&options, 0, sizeof(options));
	options.rset_mode = p_rset_mode;
	options.type = p_type;
	quoven_string hint = text("");
	memcpy(&options.hint_string, &hint, sizeof(hint));
	options.usage = 7;
	memcpy(&options.default_value, &p_default, sizeof(p_default));
	quoven_property_set_callback set = { p_set, (void *)p_label, NULL };
	quoven_property_get_callback get = { p_get, (void *)p_label, NULL };
	ns->quoven_nativescript_register_property(init_handle, p_class, p_path, &options, set, get);
	api->quoven_string_destroy(&hint);
	api->quoven_variant_destroy(&p_default);
}

static void document(void (*p_setter)(void *, const char *, const char *, quoven_string), const char *p_class, const char *p_name, const char *p_text) {
	quoven_string doc = text(p_text);
	p_setter(init_handle, p_class, p_name, doc);
	api->quoven_string_destroy(&doc);
}

static void register_base(void) {
	add_class("Base", "Object", "Base");
	add_method("Base", "_ready", 0, m_ready, "Base");
	add_method("Base", "_notification", 0, m_notification, "Base");
	add_method("Base", "shared", 0, m_shared, "base");
	add_method("Base", "only_base", 0, m_only_base, "base");
	add_property("Base", "a1", QUOVEN_VARIANT_TYPE_INT, int_value(1), 0, p_ignore_set, p_label_get, "base a1");
	add_property("Base", "b1", QUOVEN_VARIANT_TYPE_STRING, text_value("base default"), 0, p_ignore_set, p_label_get, "base b1");
	ns11->quoven_nativescript_set_type_tag(init_handle, "Base", &base_tag);
	document(ns11->quoven_nativescript_set_method_documentation, "Base", "only_base", "Ten times the count.");
}

static void register_counter_signal(void) {
	quoven_signal_argument_record args[3];
	quoven_string names[3], hints[3];
	quoven_variant defaults[3];
	memset(args, 0, sizeof(args));
	const char *name_texts[3] = { "old", "new", "texture" };
	for (int i = 0; i < 3; i++) {
		names[i] = text(name_texts[i]);
		hints[i] = text(i < 2 ? "" : "Texture");
		defaults[i] = int_value(100 + i);
		memcpy(&args[i].name, &names[i], sizeof(names[i]));
		args[i].type = i < 2 ? QUOVEN_VARIANT_TYPE_INT : QUOVEN_VARIANT_TYPE_OBJECT;
		args[i].hint = i < 2 ? 0 : 17;
		memcpy(&args[i].hint_string, &hints[i], sizeof(hints[i]));
		args[i].usage = 7;
		memcpy(&args[i].default_value, &defaults[i], sizeof(defaults[i]));
	}
	quoven_signal_record signal;
	memset(&signal, 0, sizeof(signal));
	signal.name = text("changed");
	signal.argument_count = 3;
	signal.arguments = args;
	signal.default_count = 1;
	ns->quoven_nativescript_register_signal(init_handle, "Counter", &signal);
	api->quoven_string_destroy(&signal.name);
	for (int i = 0; i < 3; i++) {
		api->quoven_string_destroy(&names[i]);
		api->quoven_string_destroy(&hints[i]);
		api->quoven_variant_destroy(&defaults[i]);
	}
}

static void register_counter(void) {
	add_class("Counter", "Base", "Counter");
	add_method("Counter", "add", QUOVEN_METHOD_RPC_MODE_REMOTESYNC, m_add, "Counter");
	add_method("Counter", "shared", 9, m_shared, "counter");
	add_method("Counter", "_ready", 0, m_ready, "Counter");
	add_method("Counter", "_notification", 0, m_notification, "Counter");
	add_method("Counter", "_get", 0, m_get, "Counter");
	add_method("Counter", "_set", 0, m_set, "Counter");
	add_method("Counter", "_get_property_list", 0, m_get_property_list, "Counter");
	add_method("Counter", "_to_string", 0, m_to_string, "Counter");
	add_method("Counter", "userdata_matches", 0, m_userdata_matches, "Counter");
	add_method("Counter", "own_tag", 0, m_own_tag, "Counter");
	add_method("Counter", "take_log", 0, m_take_log, "Counter");
	add_property("Counter", "b1", QUOVEN_VARIANT_TYPE_STRING, text_value("counter default"), 0, p_ignore_set, p_label_get, "counter b1");
	add_property("Counter", "count", QUOVEN_VARIANT_TYPE_INT, int_value(0), 4, p_count_set, p_count_get, "Counter");
	add_property("Counter", "b2", QUOVEN_VARIANT_TYPE_STRING, nil_value(), 12, p_ignore_set, p_label_get, "counter b2");
	register_counter_signal();

	quoven_method_argument_record args[2];
	quoven_string arg_texts[4] = { text("amount"), text(""), text("texture"), text("Texture") };
	memset(args, 0, sizeof(args));
	for (int i = 0; i < 2; i++) {
		memcpy(&args[i].name, &arg_texts[2 * i], sizeof(quoven_string));
		memcpy(&args[i].hint_string, &arg_texts[2 * i + 1], sizeof(quoven_string));
	}
	args[0].type = QUOVEN_VARIANT_TYPE_INT;
	args[1].type = QUOVEN_VARIANT_TYPE_OBJECT;
	args[1].hint = 17;
	ns11->quoven_nativescript_set_method_argument_information(init_handle, "Counter", "add", 2, args);
	for (int i = 0; i < 4; i++) {
		api->quoven_string_destroy(&arg_texts[i]);
	}

	quoven_string doc = text("Counts what it is given.");
	ns11->quoven_nativescript_set_class_documentation(init_handle, "Counter", doc);
	api->quoven_string_destroy(&doc);
	document(ns11->quoven_nativescript_set_method_documentation, "Counter", "add", "Adds its arguments.");
	document(ns11->quoven_nativescript_set_property_documentation, "Counter", "count", "The sum so far.");
	document(ns11->quoven_nativescript_set_signal_documentation, "Counter", "changed", "The count changed.");
	ns11->quoven_nativescript_set_type_tag(init_handle, "Counter", &counter_tag);
}

/* A class registered twice: the second registration keeps the properties
   (b, a in that order) and drops the method and the documentation. */
static void register_again(void) {
	add_class("Again", "Object", "Again");
	add_property("Again", "b", QUOVEN_VARIANT_TYPE_INT, int_value(1), 0, p_ignore_set, p_label_get, "first b");
	add_property("Again", "a", QUOVEN_VARIANT_TYPE_INT, int_value(2), 0, p_ignore_set, p_label_get, "a");
	add_property("Again", "b", QUOVEN_VARIANT_TYPE_INT, int_value(3), 0, p_ignore_set, p_label_get, "second b");
	add_method("Again", "gone", 0, m_shared, "again");
	quoven_string doc = text("Dropped again.");
	ns11->quoven_nativescript_set_class_documentation(init_handle, "Again", doc);
	api->quoven_string_destroy(&doc);
	add_class("Again", "Object", "Again");
}

/* Every callback record of this class owns data the engine hands back. */
static void register_freed(void) {
	quoven_instance_create_callback create = { create_instance, (void *)"create", free_label };
	quoven_instance_destroy_callback destroy = { destroy_instance, (void *)"destroy", free_label };
	ns->quoven_nativescript_register_class(init_handle, "Freed", "Reference", create, destroy);
	quoven_method_options options = { 0 };
	quoven_instance_method_callback method = { m_shared, (void *)"m", free_label };
	ns->quoven_nativescript_register_method(init_handle, "Freed", "m", options, method);
	quoven_property_options property;
	memset(&property, 0, sizeof(property));
	property.type = QUOVEN_VARIANT_TYPE_INT;
	quoven_string hint = text("");
	quoven_variant nil = nil_value();
	memcpy(&property.hint_string, &hint, sizeof(hint));
	memcpy(&property.default_value, &nil, sizeof(nil));
	quoven_property_set_callback set = { p_ignore_set, (void *)"p.set", free_label };
	quoven_property_get_callback get = { p_label_get, (void *)"p.get", free_label };
	ns->quoven_nativescript_register_property(init_handle, "Freed", "p", &property, set, get);
	api->quoven_string_destroy(&hint);
	api->quoven_variant_destroy(&nil);
}

/* Classes registered again on a base that leads back to them: on
   themselves, and a pair each on the other. */
static void register_loops(void) {
	add_class("Loop", "Object", "Loop");
	add_class("Loop", "Loop", "Loop");
	add_class("RingA", "Object", "RingA");
	add_class("RingB", "RingA", "RingB");
	add_class("RingA", "RingB", "RingA");
	add_method("RingB", "ring_b", 0, m_shared, "ring_b");
}

/* Registrations that name what does not exist. */
static void register_mistakes(void) {
	add_method("Ghost", "m", 0, m_shared, "ghost");
	document(ns11->quoven_nativescript_set_method_documentation, "Counter", "no_such_method", "x");
	add_class("Plain", "", "Plain");
	add_class("Orphan", "NoSuchEngineClass", "Orphan");
}

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	api = p_options->api_struct;
	for (unsigned i = 0; i < api->num_extensions; i++) {
		if (api->extensions[i]->type == QUOVEN_API_TYPE_NATIVESCRIPT) {
			ns = (const quoven_nativescript_api_struct *)api->extensions[i];
			ns11 = (const quoven_nativescript_1_1_api_struct *)ns->next;
		}
	}
}

void quoven_nativescript_init(void *p_handle) {
	classes_init_calls++;
	init_handle = p_handle;
	quoven_char_string path = api->quoven_string_utf8((const quoven_string *)p_handle);
	const char *data = api->quoven_char_string_get_data(&path);
	classes_handle_is_path = strlen(data) > 3 && strcmp(data + strlen(data) - 3, ".so") == 0;
	api->quoven_char_string_destroy(&path);
	register_base();
	register_counter();
	register_again();
	register_freed();
	register_loops();
	register_mistakes();
}

void quoven_nativescript_frame(void) {
	classes_frame_calls++;
}

void quoven_nativescript_terminate(void *p_handle) {
	(void)p_handle;
	classes_terminate_calls++;
	note("terminate");
}

/* A registration after the init call returned, with the handle it kept. */
void classes_register_late(void) {
	add_class("Late", "Object", "Late");
}

/* What the library does as it closes, when set. */
void (*classes_on_terminate)(void);

void quoven_qvnative_terminate(quoven_qvnative_terminate_options *p_options) {
	(void)p_options;
	if (classes_on_terminate) {
		classes_on_terminate();
	}
}
