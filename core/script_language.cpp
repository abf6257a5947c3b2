#include "core/script_language.h"

#include "core/error_macros.h"

ScriptLanguage *ScriptServer::_languages[MAX_LANGUAGES];
int ScriptServer::_language_count = 0;
bool ScriptServer::languages_finished = false;

ScriptLanguage *ScriptServer::get_language(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, _language_count, NULL);
	return _languages[p_idx]; // null for a removed language
}

void ScriptServer::register_language(ScriptLanguage *p_language) {
	ERR_FAIL_COND(_language_count >= MAX_LANGUAGES);
	_languages[_language_count++] = p_language;
}

void ScriptServer::unregister_language(ScriptLanguage *p_language) {
	// Indices stay stable: objects keep per-language binding data by index,
	// so a removed language leaves a hole instead of moving another into it.
	for (int i = 0; i < _language_count; i++) {
		if (_languages[i] == p_language) {
			_languages[i] = nullptr;
			while (_language_count > 0 && !_languages[_language_count - 1]) {
				_language_count--;
			}
			return;
		}
	}
}
