#include "core/config/file_logging.h"

#include "core/base/error_macros.h"
#include "core/io/file_access.h"
#include "core/io/rotated_file_logger.h"
#include "core/os/os.h"
#include "core/config/project_settings.h"

static const char *const DEFAULT_LOG_PATH = "user://logs/quoven.log";

void setup_file_logging() {
	GLOBAL_DEF("logging/file_logging/enable_file_logging", false);
	GLOBAL_DEF("logging/file_logging/enable_file_logging.pc", true);
	GLOBAL_DEF("logging/file_logging/log_path", DEFAULT_LOG_PATH);
	GLOBAL_DEF("logging/file_logging/max_log_files", 5);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (ps) {
		ps->set_custom_property_info("logging/file_logging/max_log_files", PropertyInfo(Variant::INT, "logging/file_logging/max_log_files", PROPERTY_HINT_RANGE, "0,20,1,or_greater"));
	}

	if (!ps || !FileAccess::get_create_func(FileAccess::ACCESS_USERDATA) || !bool(ps->get("logging/file_logging/enable_file_logging"))) {
		return;
	}
	// The path is the game's own setting (or override.cfg's beside the
	// game, which can already do more): taken as given.
	const String base_path = ps->get("logging/file_logging/log_path");
	int max_files = ps->get("logging/file_logging/max_log_files");
	// The first run: a log in the user folder needs that folder, which the
	// logger's own folder making starts below. A log elsewhere makes none.
	if (base_path.begins_with("user://")) {
		OS::get_singleton()->_ensure_user_data_dir();
	}
	OS::get_singleton()->add_logger(memnew(RotatedFileLogger(base_path, max_files)));
}
