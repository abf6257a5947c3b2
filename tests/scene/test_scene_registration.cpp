// The scene registration's late steps: compatibility class names, the layer
// name settings and the theme settings with their custom font and theme.

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "scene/register_scene_types.h"
#include "scene/resources/theme.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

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

// Registers the scene types again with the custom font and theme paths
// set; the custom font and theme reports it gave.
static std::vector<std::string> register_with_theme(const std::string &p_font, const std::string &p_theme) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	ps->set("gui/theme/custom_font", String(p_font.c_str()));
	ps->set("gui/theme/custom", String(p_theme.c_str()));
	ErrorCapture errors(true);
	unregister_scene_types();
	register_scene_types();
	std::vector<std::string> ours;
	for (const CapturedError &e : errors.errors) {
		if (e.error.rfind("Error loading custom", 0) == 0) {
			ours.push_back(e.error);
		}
	}
	return ours;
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
		EXPECT_EQ(register_with_theme(c.font, c.theme), c.reports) << c.font << c.theme;
	}
	ps->set("gui/theme/custom_font", String());
	ps->set("gui/theme/custom", String());
}

TEST(SceneRegistration, ACustomFontAndThemeThatLoadAreInstalled) {
	TempDir dir;
	dir.write("ui.tres", "[qv_resource type=\"Theme\" format=2]\n\n[resource]\nTooltipLabel/colors/font_color = Color( 1, 0, 0, 1 )\nTooltipLabel/constants/shadow_offset_x = 3\n");
	dir.write("ui_font.tres", "[qv_resource type=\"BitmapFont\" format=2]\n\n[resource]\n");
	dir.write("box.tres", "[qv_resource type=\"StyleBoxFlat\" format=2]\n\n[resource]\n");
	struct Case {
		std::string font;
		std::string theme;
		bool project_theme; // a project theme is installed
		bool custom_font; // the custom font is the default font
		std::vector<std::string> reports;
	};
	const std::string bad_theme = dir.path("box.tres");
	const Case cases[] = {
		{ dir.path("ui_font.tres"), dir.path("ui.tres"), true, true, {} },
		// Without a theme the font goes to the built-in theme alone.
		{ dir.path("ui_font.tres"), "", false, true, {} },
		// A theme that loads while the font fails: installed, font reported.
		{ dir.path("missing_font.tres"), dir.path("ui.tres"), true, false, { "Error loading custom font '" + dir.path("missing_font.tres") + "'" } },
		// A resource that is not a theme installs nothing.
		{ "", bad_theme, false, false, { "Error loading custom theme '" + bad_theme + "'" } },
		{ bad_theme, "", false, false, { "Error loading custom font '" + bad_theme + "'" } },
	};
	for (const Case &c : cases) {
		const std::string label = c.font + " " + c.theme;
		EXPECT_EQ(register_with_theme(c.font, c.theme), c.reports) << label;
		Ref<Theme> project = Theme::get_project_default();
		ASSERT_EQ(project.is_valid(), c.project_theme) << label;
		if (project.is_valid()) {
			EXPECT_EQ(project->get_color("font_color", "TooltipLabel"), Color(1, 0, 0, 1));
			EXPECT_EQ(project->get_constant("shadow_offset_x", "TooltipLabel"), 3);
		}
		ASSERT_TRUE(Theme::get_default().is_valid()) << label;
		const Ref<Font> builtin_font = Theme::get_default()->get_font("font", "TooltipLabel");
		EXPECT_EQ(builtin_font.is_valid(), c.custom_font) << label;
		EXPECT_EQ(Theme::get_default_font() == builtin_font, true) << label;
	}
	register_with_theme("", "");
}

} // namespace QV_TEST_UNIT
