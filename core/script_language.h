#ifndef QV_SCRIPT_LANGUAGE_H
#define QV_SCRIPT_LANGUAGE_H

// Script languages and their registry.
//
// For now only what engine threads need: every thread started through
// Thread::create enters every registered language before its body and
// leaves them after.

#include "core/typedefs.h"

class ScriptLanguage {
public:
	// Run on a new engine thread before its callback.
	virtual void thread_enter() {}
	// Run on an engine thread after its callback.
	virtual void thread_exit() {}

	virtual ~ScriptLanguage() {}
};

class ScriptServer {
public:
	enum {
		MAX_LANGUAGES = 16
	};

private:
	static ScriptLanguage *_languages[MAX_LANGUAGES];
	static int _language_count;

public:
	// Number of registered languages.
	static int get_language_count() { return _language_count; }
	// The language at index p_idx (0 <= p_idx < count), or null.
	static ScriptLanguage *get_language(int p_idx);
	// Appends a language; reports and refuses past MAX_LANGUAGES.
	static void register_language(ScriptLanguage *p_language);
	// Removes a language, keeping the order of the others.
	static void unregister_language(ScriptLanguage *p_language);
};

#endif // QV_SCRIPT_LANGUAGE_H
