#ifndef QV_SCENE_REGISTRATION_ENTRY_H
#define QV_SCENE_REGISTRATION_ENTRY_H

#include "core/object/class_db.h"

// Each scene area lists what it registers as a table of entries: one per
// class, named as the class, whose function registers it (with whatever the
// class declares when it is registered), and one per step of the area's own
// (a format, a shader cache, a setting), named "step:<what>". The scene
// registration walks one list of these names in its fixed order and runs
// each area's entry by name, so every area keeps its own registrations while
// the order across areas is set in one place.
struct SceneRegistrationEntry {
	const char *name;
	void (*run)();
};

struct SceneRegistrationTable {
	const SceneRegistrationEntry *entries = nullptr;
	int count = 0;
};

template <int N>
SceneRegistrationTable make_scene_registration_table(const SceneRegistrationEntry (&p_entries)[N]) {
	return SceneRegistrationTable{ p_entries, N };
}

#define QV_SCENE_CLASS(m_class) SceneRegistrationEntry{ #m_class, &ClassDB::register_class<m_class> }
#define QV_SCENE_VIRTUAL_CLASS(m_class) SceneRegistrationEntry{ #m_class, &ClassDB::register_virtual_class<m_class> }

#endif // QV_SCENE_REGISTRATION_ENTRY_H
