#ifndef QV_TEST_QVSCRIPT_GLOBAL_NAMES_H
#define QV_TEST_QVSCRIPT_GLOBAL_NAMES_H

// The language's table of global names (engine classes under their
// script-facing names, global constants, singletons), which the parser
// reads to tell an engine base class, for tests that parse without the
// script module registered. A language that is already there is used as it
// is.

#include "modules/qvscript/qvscript.h"

#include "core/base/memory.h"

class GlobalNames {
	QVScriptLanguage *made = nullptr;

public:
	GlobalNames() {
		if (!QVScriptLanguage::get_singleton()) {
			made = memnew(QVScriptLanguage);
			made->init();
		}
	}
	~GlobalNames() {
		if (made) {
			memdelete(made);
		}
	}
	GlobalNames(const GlobalNames &) = delete;
	GlobalNames &operator=(const GlobalNames &) = delete;
};

#endif // QV_TEST_QVSCRIPT_GLOBAL_NAMES_H
