// The modules' registration as start-up runs it: the video loaders in front
// of every loader (WebM ahead of Theora), the small modules' classes known
// by name, the visual-script classes in their order, one uninitialised
// phone XR interface in the XR server, the two declared settings, and the
// video loaders gone after unregistration.

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "modules/register_module_types.h"
#include "modules/websocket/websocket_client.h"
#include "servers/arvr_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

std::vector<std::string> registration_loader_classes() {
	std::vector<std::string> out;
	for (int i = 0; i < ResourceLoader::get_resource_format_loader_count(); i++) {
		out.push_back(ResourceLoader::get_resource_format_loader(i)->get_class().utf8().get_data());
	}
	return out;
}

// The visual-script classes that bind methods, in the order start-up
// registers them, and the same classes ordered by their first method's
// number: a class's methods are bound when it is registered, and binders
// are numbered as they are made.
std::pair<std::vector<std::string>, std::vector<std::string>> visual_script_classes_by_first_method() {
	const char *classes[] = {
		"VisualScript", "VisualScriptNode", "VisualScriptFunctionState", "VisualScriptFunction", "VisualScriptLists",
		"VisualScriptComposeArray", "VisualScriptOperator", "VisualScriptVariableSet", "VisualScriptVariableGet",
		"VisualScriptConstant", "VisualScriptIndexGet", "VisualScriptIndexSet", "VisualScriptGlobalConstant",
		"VisualScriptClassConstant", "VisualScriptMathConstant", "VisualScriptBasicTypeConstant", "VisualScriptEngineSingleton",
		"VisualScriptSceneNode", "VisualScriptSceneTree", "VisualScriptResourcePath", "VisualScriptSelf", "VisualScriptCustomNode",
		"VisualScriptSubCall", "VisualScriptComment", "VisualScriptConstructor", "VisualScriptLocalVar", "VisualScriptLocalVarSet",
		"VisualScriptInputAction", "VisualScriptDeconstruct", "VisualScriptPreload", "VisualScriptTypeCast",
		"VisualScriptFunctionCall", "VisualScriptPropertySet", "VisualScriptPropertyGet", "VisualScriptEmitSignal",
		"VisualScriptReturn", "VisualScriptCondition", "VisualScriptWhile", "VisualScriptIterator", "VisualScriptSequence",
		"VisualScriptSwitch", "VisualScriptSelect", "VisualScriptYield", "VisualScriptYieldSignal", "VisualScriptBuiltinFunc",
		"VisualScriptExpression"
	};
	std::vector<std::pair<int, std::string>> firsts;
	for (const char *name : classes) {
		List<MethodInfo> methods;
		ClassDB::get_method_list(name, &methods, true);
		int first = -1;
		for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			const MethodBind *bind = ClassDB::get_method(name, E->get().name);
			if (bind && (first < 0 || bind->get_method_id() < first)) {
				first = bind->get_method_id();
			}
		}
		if (first >= 0) {
			firsts.emplace_back(first, name);
		}
	}
	std::vector<std::string> in_table_order, by_first_method;
	for (const auto &f : firsts) {
		in_table_order.push_back(f.second);
	}
	std::sort(firsts.begin(), firsts.end());
	for (const auto &f : firsts) {
		by_first_method.push_back(f.second);
	}
	return { in_table_order, by_first_method };
}

TEST(ModuleRegistration, VideoLoadersGoFirstAndTheSmallModulesAreKnownByName) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ARVRServer *xr = memnew(ARVRServer);
	const int before = ResourceLoader::get_resource_format_loader_count();

	register_module_types();
	const std::vector<std::string> loaders = registration_loader_classes();
	ASSERT_GE(loaders.size(), 2u);
	EXPECT_EQ(loaders[0], "ResourceFormatLoaderWebm");
	EXPECT_EQ(loaders[1], "ResourceFormatLoaderTheora");
	EXPECT_GT((int)loaders.size(), before + 2);

	for (const char *name : { "RegEx", "RegExMatch", "JSONRPC", "OpenSimplexNoise", "NoiseTexture", "VideoStreamTheora", "VideoStreamWebm", "MobileVRInterface" }) {
		EXPECT_TRUE(ClassDB::can_instance(name)) << name;
	}
	// The Vorbis playback class is registered by the first playback made.
	EXPECT_FALSE(ClassDB::class_exists("AudioStreamPlaybackOGGVorbis"));
	const auto visual_script_classes = visual_script_classes_by_first_method();
	EXPECT_GT(visual_script_classes.first.size(), 30u);
	EXPECT_EQ(visual_script_classes.second, visual_script_classes.first);
	ASSERT_EQ(xr->get_interface_count(), 1);
	EXPECT_EQ(xr->get_interface(0)->get_class(), "MobileVRInterface");
	EXPECT_FALSE(xr->get_interface(0)->is_initialized());
	EXPECT_TRUE(xr->get_primary_interface().is_null());
	EXPECT_EQ(ProjectSettings::get_singleton()->get("physics/3d/active_soft_world"), Variant(true));
	EXPECT_EQ(ProjectSettings::get_singleton()->get("network/limits/webrtc/max_channel_in_buffer_kb"), Variant(64));

	unregister_module_types();
	for (const std::string &c : registration_loader_classes()) {
		EXPECT_NE(c, "ResourceFormatLoaderWebm");
		EXPECT_NE(c, "ResourceFormatLoaderTheora");
	}
	// A module without an unregistration step keeps what it installed.
	EXPECT_NE(WebSocketClient::_create, nullptr);
	memdelete(xr);
	if (settings) {
		memdelete(settings);
	}
}

} // namespace QV_TEST_UNIT
