// The singletons start-up publishes after loading the project's settings:
// the settings file may make (and free) instances of the wrapper classes by
// name before register_core_singletons reads their static pointers.

#include "core/bind/core_bind.h"
#include "core/config/project_settings.h"
#include "core/config/translation_server.h"
#include "core/os/engine.h"
#include "core/os/input_map.h"
#include "core/register_core_types.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace QV_TEST_UNIT {

namespace {

TEST(CoreRegistration, SettingsObjectsDoNotReplaceThePublishedSingletons) {
	const struct {
		const char *published;
		const char *cls;
		Object *start_up;
	} classes[] = {
		{ "OS", "_OS", _OS::singleton },
		{ "Engine", "_Engine", _Engine::singleton },
		{ "Geometry", "_Geometry", _Geometry::singleton },
		{ "JSON", "_JSON", _JSON::singleton },
		{ "Marshalls", "_Marshalls", _Marshalls::singleton },
		{ "ResourceLoader", "_ResourceLoader", _ResourceLoader::singleton },
		{ "ResourceSaver", "_ResourceSaver", _ResourceSaver::singleton },
	};
	// Each value makes an instance by name, then fails to parse, which frees it.
	for (const auto &c : classes) {
		ASSERT_NE(c.start_up, nullptr) << c.cls;
		TempDir dir;
		dir.write("project.quoven", std::string("[game]\nvalue=Object(") + c.cls + ",\"a\":)\n");
		ErrorCapture capture;
		ProjectSettings loading;
		EXPECT_NE(loading._setup(dir.str(), ""), OK) << c.cls;
	}

	Engine engine;
	ProjectSettings settings;
	TranslationServer translations;
	InputMap input_map;
	register_core_singletons();
	for (const auto &c : classes) {
		EXPECT_EQ(engine.get_singleton_object(c.published), c.start_up) << c.published;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
