// The modules' registration as start-up runs it: the video loaders in front
// of every loader (WebM ahead of Theora), the small modules' classes known
// by name, one uninitialised phone XR interface in the XR server, the two
// declared settings, and the video loaders gone after unregistration.

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "modules/register_module_types.h"
#include "modules/websocket/websocket_client.h"
#include "servers/arvr_server.h"

#include <gtest/gtest.h>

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
