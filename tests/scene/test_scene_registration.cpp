// The scene registration's late steps: compatibility class names, the layer
// name settings and the theme settings with their custom font and theme.

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "scene/register_scene_types.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

using SceneRegistrationWithServer = SceneFixture;

TEST_F(SceneRegistrationWithServer, CompatibilityNamesAndLayerSettings) {
	Object *material = ClassDB::instance("FixedSpatialMaterial");
	ASSERT_TRUE(material);
	EXPECT_EQ(material->get_class(), "SpatialMaterial");
	memdelete(material);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	for (const char *kind : { "2d_render", "2d_physics", "3d_render", "3d_physics" }) {
		EXPECT_TRUE(ps->has_setting(String("layer_names/") + kind + "/layer_1"));
		EXPECT_TRUE(ps->has_setting(String("layer_names/") + kind + "/layer_20"));
		EXPECT_FALSE(ps->has_setting(String("layer_names/") + kind + "/layer_0"));
	}
	EXPECT_EQ(bool(ps->get("gui/common/swap_ok_cancel")), false);
	EXPECT_EQ(bool(ps->get("gui/theme/use_hidpi")), false);
}

TEST(SceneRegistration, ACustomFontOrThemeThatDoesNotLoadIsReported) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	struct Case {
		const char *font;
		const char *theme;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "", "", {} },
		{ "res://missing.font", "", { "Error loading custom font 'res://missing.font'" } },
		{ "", "res://missing.theme", { "Error loading custom theme 'res://missing.theme'" } },
	};
	for (const Case &c : cases) {
		ps->set("gui/theme/custom_font", String(c.font));
		ps->set("gui/theme/custom", String(c.theme));
		ErrorCapture errors(true);
		unregister_scene_types();
		register_scene_types();
		std::vector<std::string> ours;
		for (const CapturedError &e : errors.errors) {
			if (e.error.rfind("Error loading custom", 0) == 0) {
				ours.push_back(e.error);
			}
		}
		EXPECT_EQ(ours, c.reports) << c.font << c.theme;
	}
	ps->set("gui/theme/custom_font", String());
	ps->set("gui/theme/custom", String());
}
