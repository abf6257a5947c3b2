/* A tiny script language supplied whole by a library. A script is lines of
   words: "base X", "tool", "method NAME [RPC]", "property NAME TYPE [RSET]",
   "signal NAME", "line NAME N", "fail" (refused with a parse error) and
   "refuse" (its instances are refused). Instances keep a "speed" and answer
   "add" (the sum of their arguments) and "script_id" (the number of the
   script data they were made from). What the engine calls is noted in
   language_log. Script data the engine never hands back (a manifest
   refused for its base) stays on the list of all script data, for
   language_release_unfinished. */

#include <quoven_native.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Implements a small line-based script language as a set of C callbacks. quoven_qvnative_init
   stores the engine's function tables and registers the descriptor built by tiny_desc; from then
   on the engine drives the code through that descriptor. script_init turns source text into a
   manifest and a script_data record, instance_init makes instances from such a record, and the
   finish callbacks free both. The api pointer, the log and the list of script data are shared by
   all of this without locking, so api must be set before any helper that builds or reads engine
   values runs. */
static const quoven_core_api_struct *api;
static const quoven_pluginscript_api_struct *ps;

/* Entries are joined with ';', as in "script init 1;instance init 1;". Nothing here empties the
   log, so it grows across scripts until it is full. */
char language_log[8192];
int language_init_calls;
/* Numbers start at 1 and are used up even by a script that fails to parse: if the first script
   fails, the next one gets 2. */
static int next_script_id = 1;

static void note(const char *p_format, ...) {
	size_t used = strlen(language_log);
	va_list args;
	va_start(args, p_format);
	vsnprintf(language_log + used, sizeof(language_log) - used, p_format, args);
	va_end(args);
	/* The length is measured again because vsnprintf returns the length it wanted, which is more
	   than it wrote once the buffer is full. At 8191 characters there is room for the terminator
	   only, and the test below then drops the separator too. */
	used = strlen(language_log);
	if (used + 1 < sizeof(language_log)) {
		language_log[used] = ';';
		language_log[used + 1] = 0;
	}
}

typedef struct script_data {
	int id;
	int refuse;
	struct script_data *next;
} script_data;

/* Newest first. script_init pushes at the head, and script_finish or language_release_unfinished
   takes records off. */
static script_data *all_scripts;

/* An instance keeps what it needs of its script data: a reload finishes
   that data while the instance lives on. */
typedef struct {
	int script_id;
	int64_t speed;
} instance_data;

/* Values. */
static quoven_variant int_value(int64_t p_value) {
	/* The caller owns the result and must destroy it or pass it to put, which does so. */
	quoven_variant v;
	api->quoven_variant_new_int(&v, p_value);
	return v;
}

#include "text_value.h"

/* Takes over p_value and destroys it after the set, so callers can pass a fresh int_value or
   text_value straight in and must not destroy it themselves. */
static void put(quoven_dictionary *p_dict, const char *p_key, quoven_variant p_value) {
	quoven_variant key = text_value(p_key);
	api->quoven_dictionary_set(p_dict, &key, &p_value);
	api->quoven_variant_destroy(&key);
	api->quoven_variant_destroy(&p_value);
}

/* Uses up p_dict: the array gets it wrapped in a variant, then both the wrapper and the caller's
   handle are destroyed. The caller must construct the dictionary again before using it for another
   entry. */
static void append_dictionary(quoven_array *p_array, quoven_dictionary *p_dict) {
	quoven_variant v;
	api->quoven_variant_new_dictionary(&v, p_dict);
	api->quoven_array_append(p_array, &v);
	api->quoven_variant_destroy(&v);
	api->quoven_dictionary_destroy(p_dict);
}

/* A string's text in a buffer the caller frees. */
static char *text_of(const quoven_string *p_string) {
	quoven_char_string utf8 = api->quoven_string_utf8(p_string);
	/* The character data belongs to utf8, so it has to be copied before utf8 is destroyed. */
	char *copy = strdup(api->quoven_char_string_get_data(&utf8));
	api->quoven_char_string_destroy(&utf8);
	return copy;
}

/* The language. */
static quoven_pluginscript_language_data *lang_init(void) {
	language_init_calls++;
	/* The counter's address serves as the language data: a pointer that is not NULL and needs no
	   freeing. The other callbacks ignore it. */
	return &language_init_calls;
}

static void lang_finish(quoven_pluginscript_language_data *p_data) {
	(void)p_data;
	note("language finish");
}

/* Frees the script data the engine holds no more (nor finished); answers
   their count. */
int language_release_unfinished(void) {
	/* Every record still listed is freed, whoever holds it, so this may run only when the engine
	   will no longer use or finish any script. A later script_finish on one of them would touch
	   freed memory. */
	int count = 0;
	while (all_scripts) {
		script_data *next = all_scripts->next;
		free(all_scripts);
		all_scripts = next;
		count++;
	}
	return count;
}

static void lang_add_global_constant(quoven_pluginscript_language_data *p_data, const quoven_string *p_name, const quoven_variant *p_value) {
	(void)p_data, (void)p_value;
	char *name = text_of(p_name);
	note("constant %s", name);
	free(name);
}

static quoven_string lang_template(quoven_pluginscript_language_data *p_data, const quoven_string *p_class, const quoven_string *p_base) {
	(void)p_data;
	char *class_name = text_of(p_class), *base = text_of(p_base);
	char out[256];
	/* Class "Foo" with base "Node" gives "base Node" and "line Foo 1", which script_init can
	   parse. Text beyond 255 bytes is cut off. */
	snprintf(out, sizeof(out), "base %s\nline %s 1\n", base, class_name);
	free(class_name);
	free(base);
	return api->quoven_string_chars_to_utf8(out);
}

/* Answers "not valid" for any source, with a fixed position and two function names; r_error is
   left as it came. */
static quoven_bool lang_validate(quoven_pluginscript_language_data *p_data, const quoven_string *p_script, int *r_line, int *r_col, quoven_string *r_error, const quoven_string *p_path, quoven_pool_string_array *r_functions) {
	(void)p_data, (void)p_script, (void)r_error, (void)p_path;
	/* "second" goes in ahead of "first", so a list that got sorted on the way would show it. */
	const char *names[] = { "second", "first" };
	for (int i = 0; i < 2; i++) {
		quoven_string s = api->quoven_string_chars_to_utf8(names[i]);
		api->quoven_pool_string_array_append(r_functions, &s);
		api->quoven_string_destroy(&s);
	}
	*r_line = 3;
	*r_col = 4;
	return 0;
}

/* Offers the integers 10, 20 and 30 whatever the code is, sets the force flag and leaves the hint
   alone. */
static int lang_complete(quoven_pluginscript_language_data *p_data, const quoven_string *p_code, const quoven_string *p_path, quoven_object *p_owner, quoven_array *r_options, quoven_bool *r_force, quoven_string *r_hint) {
	(void)p_data, (void)p_code, (void)p_path, (void)p_owner, (void)r_hint;
	for (int i = 1; i <= 3; i++) {
		quoven_variant v = int_value(i * 10);
		api->quoven_array_append(r_options, &v);
		api->quoven_variant_destroy(&v);
	}
	*r_force = 1;
	return 0;
}

/* Scripts. */
static quoven_pluginscript_script_manifest script_init(quoven_pluginscript_language_data *p_data, const quoven_string *p_path, const quoven_string *p_source, int *r_error) {
	(void)p_data, (void)p_path;
	/* The manifest packs its values without alignment: they are made here
	   and copied in at the end. */
	quoven_pluginscript_script_manifest m;
	memset(&m, 0, sizeof(m));
	struct {
		quoven_string_name name, base;
		quoven_dictionary member_lines;
		quoven_array methods, signals, properties;
	} v;
	/* Every container is constructed before parsing, so the manifest holds valid handles even for
	   an empty script or one that fails. */
	api->quoven_string_name_new_data(&v.name, "tiny");
	api->quoven_string_name_new_data(&v.base, "");
	api->quoven_dictionary_new(&v.member_lines);
	api->quoven_array_new(&v.methods);
	api->quoven_array_new(&v.signals);
	api->quoven_array_new(&v.properties);
	script_data *data = calloc(1, sizeof(script_data));
	data->id = next_script_id++;
	/* The record joins the list before parsing; the failure path below relies on it still being
	   the head. */
	data->next = all_scripts;
	all_scripts = data;
	*r_error = 0;

	char *source = text_of(p_source);
	char *save_line = NULL;
	/* Lines and words are split in nested loops, so each level needs its own save pointer. Empty
	   lines are skipped by strtok_r itself. The words point into source, which must therefore live
	   until the loop ends. */
	for (char *line = strtok_r(source, "\n", &save_line); line; line = strtok_r(NULL, "\n", &save_line)) {
		char *save_word = NULL;
		const char *word = strtok_r(line, " ", &save_word);
		const char *a = strtok_r(NULL, " ", &save_word);
		const char *b = strtok_r(NULL, " ", &save_word);
		const char *c = strtok_r(NULL, " ", &save_word);
		/* A line of spaces only has no first word, and strcmp must not get NULL. */
		if (!word) {
			continue;
		}
		/* Constructed only in the branches that need it, and destroyed there by append_dictionary. */
		quoven_dictionary d;
		/* Parsing goes on after "fail", so later lines still fill the manifest. Unknown words, and
		   known ones that lack a required argument, are ignored. */
		if (!strcmp(word, "fail")) {
			*r_error = 43; /* a parse error */
		} else if (!strcmp(word, "refuse")) {
			data->refuse = 1;
		} else if (!strcmp(word, "tool")) {
			m.is_tool = 1;
		} else if (!strcmp(word, "base") && a) {
			/* The old name is released before the handle is built again. With several "base" lines
			   the last one wins. */
			api->quoven_string_name_destroy(&v.base);
			api->quoven_string_name_new_data(&v.base, a);
		} else if (!strcmp(word, "method") && a) {
			api->quoven_dictionary_new(&d);
			put(&d, "name", text_value(a));
			/* Without a mode the key is left out rather than set to 0: "method jump" gives only a
			   name, "method jump 1" adds rpc_mode 1. */
			if (b) {
				put(&d, "rpc_mode", int_value(atoi(b)));
			}
			append_dictionary(&v.methods, &d);
		} else if (!strcmp(word, "property") && a && b) {
			api->quoven_dictionary_new(&d);
			put(&d, "name", text_value(a));
			put(&d, "type", int_value(atoi(b)));
			/* "property speed 2 1" becomes name "speed", type 2, default_value 5 and rset_mode 1.
			   The default is the same for every property, and a new instance's speed is 0 all the
			   same. */
			put(&d, "default_value", int_value(5));
			if (c) {
				put(&d, "rset_mode", int_value(atoi(c)));
			}
			append_dictionary(&v.properties, &d);
		} else if (!strcmp(word, "signal") && a) {
			api->quoven_dictionary_new(&d);
			put(&d, "name", text_value(a));
			append_dictionary(&v.signals, &d);
		} else if (!strcmp(word, "line") && a && b) {
			quoven_variant key = text_value(a), value = int_value(atoi(b));
			api->quoven_dictionary_set(&v.member_lines, &key, &value);
			api->quoven_variant_destroy(&key);
			api->quoven_variant_destroy(&value);
		}
	}
	free(source);
	if (*r_error) {
		/* Popping the head removes exactly this record. The manifest then carries NULL data, and
		   no "script init" entry is logged. */
		all_scripts = data->next;
		free(data);
		data = NULL;
	} else {
		note("script init %d", data->id);
	}
	m.data = data;
	/* The handles move into the manifest byte by byte and now belong to it, which is why the
	   members of v are not destroyed here. */
	memcpy(&m.name, &v.name, sizeof(v.name));
	memcpy(&m.base, &v.base, sizeof(v.base));
	memcpy(&m.member_lines, &v.member_lines, sizeof(v.member_lines));
	memcpy(&m.methods, &v.methods, sizeof(v.methods));
	memcpy(&m.signals, &v.signals, sizeof(v.signals));
	memcpy(&m.properties, &v.properties, sizeof(v.properties));
	return m;
}

static void script_finish(quoven_pluginscript_script_data *p_data) {
	script_data *data = (script_data *)p_data;
	note("script finish %d", data->id);
	/* Walking the links rather than the records lets the head and a middle record be removed the
	   same way: with 3, 2, 1 listed, finishing 2 makes 3 point to 1. */
	for (script_data **link = &all_scripts; *link; link = &(*link)->next) {
		if (*link == data) {
			*link = data->next;
			break;
		}
	}
	free(data);
}

/* Instances. */
static quoven_pluginscript_instance_data *instance_init(quoven_pluginscript_script_data *p_data, quoven_object *p_owner) {
	(void)p_owner;
	script_data *script = (script_data *)p_data;
	/* Logged before the refusal test, so refused instances appear in the log as well. */
	note("instance init %d", script->id);
	if (script->refuse) {
		return NULL;
	}
	instance_data *data = calloc(1, sizeof(instance_data));
	data->script_id = script->id;
	return data;
}

static void instance_finish(quoven_pluginscript_instance_data *p_data) {
	/* Data may be NULL, as instance_init returns it for a refused script; free accepts that too. */
	note("instance finish%s", p_data ? "" : " (none)");
	free(p_data);
}

static int is_speed(const quoven_string *p_name) {
	char *name = text_of(p_name);
	const int same = strcmp(name, "speed") == 0;
	free(name);
	return same;
}

static quoven_bool instance_set(quoven_pluginscript_instance_data *p_data, const quoven_string *p_name, const quoven_variant *p_value) {
	if (!is_speed(p_name)) {
		return 0;
	}
	((instance_data *)p_data)->speed = api->quoven_variant_as_int(p_value);
	return 1;
}

static quoven_bool instance_get(quoven_pluginscript_instance_data *p_data, const quoven_string *p_name, quoven_variant *r_ret) {
	if (!is_speed(p_name)) {
		return 0;
	}
	/* r_ret must arrive as a constructed variant: its old value is released before the new one is
	   built over it. For other names it is left untouched. */
	api->quoven_variant_destroy(r_ret);
	api->quoven_variant_new_int(r_ret, ((instance_data *)p_data)->speed);
	return 1;
}

static quoven_variant instance_call(quoven_pluginscript_instance_data *p_data, const quoven_string_name *p_method, const quoven_variant **p_args, int p_argcount, quoven_variant_call_error *r_error) {
	instance_data *self = (instance_data *)p_data;
	quoven_string name_string = api->quoven_string_name_get_name(p_method);
	char *name = text_of(&name_string);
	api->quoven_string_destroy(&name_string);
	quoven_variant result;
	/* Cleared first, so only the unknown-method branch reports an error. Each branch must
	   construct result, since it is returned in every case. */
	r_error->error = 0;
	if (!strcmp(name, "add")) {
		/* Arguments 2 and 3 give 5; no arguments give 0. */
		int64_t sum = 0;
		for (int i = 0; i < p_argcount; i++) {
			sum += api->quoven_variant_as_int(p_args[i]);
		}
		result = int_value(sum);
	} else if (!strcmp(name, "script_id")) {
		result = int_value(self->script_id);
	} else {
		r_error->error = 1; /* no such method */
		api->quoven_variant_new_nil(&result);
	}
	free(name);
	return result;
}

static void instance_notification(quoven_pluginscript_instance_data *p_data, int p_notification) {
	(void)p_data;
	note("notification %d", p_notification);
}

/* These lists end with NULL and are static because the descriptor keeps only pointers to them. */
static const char *extensions[] = { "tiny", "tny", NULL };
static const char *reserved[] = { "method", "property", NULL };
static const char *comments[] = { "#", NULL };

static quoven_pluginscript_language_desc tiny_desc(void) {
	quoven_pluginscript_language_desc d;
	/* Entries not set below stay NULL or 0. The descriptor is returned by value, so
	   language_register_broken can spoil its own copy without touching the one already registered. */
	memset(&d, 0, sizeof(d));
	d.name = "Tiny";
	d.type = "Tiny";
	d.extension = "tiny";
	d.recognized_extensions = extensions;
	d.init = lang_init;
	d.finish = lang_finish;
	d.reserved_words = reserved;
	d.comment_delimiters = comments;
	d.has_named_classes = 1;
	d.get_template_source_code = lang_template;
	d.validate = lang_validate;
	d.complete_code = lang_complete;
	d.add_global_constant = lang_add_global_constant;
	d.script_desc.init = script_init;
	d.script_desc.finish = script_finish;
	d.script_desc.instance_desc.init = instance_init;
	d.script_desc.instance_desc.finish = instance_finish;
	d.script_desc.instance_desc.set_prop = instance_set;
	d.script_desc.instance_desc.get_prop = instance_get;
	d.script_desc.instance_desc.call_method = instance_call;
	d.script_desc.instance_desc.notification = instance_notification;
	return d;
}

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	api = p_options->api_struct;
	/* Must run before language_register_broken, which uses the ps found here. If several entries
	   match, the last one is kept. */
	for (unsigned i = 0; i < api->num_extensions; i++) {
		if (api->extensions[i]->type == QUOVEN_API_TYPE_PLUGINSCRIPT) {
			ps = (const quoven_pluginscript_api_struct *)api->extensions[i];
		}
	}
	quoven_pluginscript_language_desc d = tiny_desc();
	ps->quoven_pluginscript_register_language(&d);
}

/* Registers a copy of the descriptor with one defect: 0 an empty name and
   no type, 1 an extension list that starts with NULL, 2 no call_method. */
void language_register_broken(int p_which) {
	static const char *no_extensions[] = { NULL };
	quoven_pluginscript_language_desc d = tiny_desc();
	if (p_which == 0) {
		d.name = "";
		d.type = NULL;
	} else if (p_which == 1) {
		d.recognized_extensions = no_extensions;
	} else {
		/* Any number other than 0 or 1 ends up here. */
		d.script_desc.instance_desc.call_method = NULL;
	}
	ps->quoven_pluginscript_register_language(&d);
}

/* What the library does as it shuts down, when set (a game's library drops
   what it still holds there). */
void (*language_on_terminate)(void);

void quoven_qvnative_terminate(quoven_qvnative_terminate_options *p_options) {
	(void)p_options;
	/* The hook is optional: as a global it starts out NULL, and shutdown then does nothing. */
	if (language_on_terminate) {
		language_on_terminate();
	}
}

/* Lets the library be listed as a singleton. */
void quoven_qvnative_singleton(void) {
}
