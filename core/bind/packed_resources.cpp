/*
 * Answers false without settings or a pack; otherwise backslashes become slashes before the prefix
 * test.
 */
#include "core/bind/packed_resources.h"

#include "core/config/project_settings.h"

bool is_packed_resource_path(const String &p_path) {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->is_using_pack() && p_path.replace("\\", "/").begins_with("res://");
}
