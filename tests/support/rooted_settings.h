#ifndef QV_TEST_ROOTED_SETTINGS_H
#define QV_TEST_ROOTED_SETTINGS_H

// RootedSettings: a settings store whose "res://" root is set directly,
// for tests of what reads the root without a project on disk.

#include "core/config/project_settings.h"

class RootedSettings : public ProjectSettings {
public:
	explicit RootedSettings(const String &p_root) { resource_dir = p_root; }
};

#endif // QV_TEST_ROOTED_SETTINGS_H
