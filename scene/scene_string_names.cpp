/*
 * Builds and tears down the one table of scene names: the constructor runs the header's two lists
 * through macros that assign each member, while create and free guard the singleton pointer.
 */
#include "scene/scene_string_names.h"

#include "core/base/memory.h"
#include "core/string/ustring.h"

SceneStringNames *SceneStringNames::singleton = nullptr;

SceneStringNames::SceneStringNames() {
#define QV_SSN_MAKE(m_member, m_text) m_member = StaticCString::create(m_text);
#define QV_SSN_MAKE_COPY(m_member, m_text) m_member = StringName(m_text);
#define QV_SSN_MAKE_PATH(m_member, m_text) m_member = NodePath(String(m_text));
// Slot i gets "material/" plus its index: material/0 up to material/31.
#define QV_SSN_MAKE_ARRAY(m_member)                                     \
	for (int i = 0; i < MAX_MATERIALS; i++) {                         \
		m_member[i] = StringName(String("material/") + itos(i)); \
	}
	QV_SCENE_STRING_NAMES(QV_SSN_MAKE, QV_SSN_MAKE_COPY, QV_SSN_MAKE_PATH, QV_SSN_MAKE_ARRAY)
	QV_SCENE_TREE_NAMES(QV_SSN_MAKE)
#undef QV_SSN_MAKE
#undef QV_SSN_MAKE_COPY
#undef QV_SSN_MAKE_PATH
#undef QV_SSN_MAKE_ARRAY
}

void SceneStringNames::create() {
	if (!singleton) {
		singleton = memnew(SceneStringNames);
	}
}

void SceneStringNames::free() {
	if (singleton) {
		memdelete(singleton);
		// Lets create build a new table later.
		singleton = nullptr;
	}
}
