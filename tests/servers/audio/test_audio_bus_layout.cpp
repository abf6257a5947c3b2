// The bus layout resource: its keys as a file writes them, applying it to
// the server and making one from the server, and the default layout of a
// project.
#include "servers/audio/audio_bus_layout.h"
#include "servers/audio/effects/audio_effect_amplify.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/error_capture.h"
#include "tests/support/rooted_settings.h"
#include "tests/support/temp_dir.h"

#include "core/io/resource_saver.h"
#include "core/object/class_db.h"

#include <memory>

namespace QV_TEST_UNIT {

namespace {

class AudioBusLayoutTest : public AudioServerFixture {
protected:
	TempDir dir;
	std::unique_ptr<RootedSettings> rooted;
	Ref<AudioBusLayout> layout;

	void SetUp() override {
		rooted.reset(new RootedSettings(dir.str()));
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioBusLayout>();
		ClassDB::register_class<AudioEffectAmplify>();
		layout.instance();
	}
	void TearDown() override {
		layout.unref();
		AudioServerFixture::TearDown();
		rooted.reset();
	}
	std::vector<std::string> keys() const {
		List<PropertyInfo> props;
		layout->get_property_list(&props);
		std::vector<std::string> out;
		for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
			if (String(e->get().name).begins_with("bus/")) {
				EXPECT_EQ(e->get().usage, 0x100005u);
				out.push_back(e->get().name.utf8().get_data());
			}
		}
		return out;
	}
	bool set(const char *p_key, const Variant &p_value) {
		bool valid = false;
		layout->set(p_key, p_value, &valid);
		return valid;
	}
	Variant get(const char *p_key, bool *r_valid = nullptr) const { return layout->get(p_key, r_valid); }
};

TEST_F(AudioBusLayoutTest, KeysGrowTheListsAndListInOrder) {
	EXPECT_EQ(keys(), (std::vector<std::string>{ "bus/0/name", "bus/0/solo", "bus/0/mute", "bus/0/bypass_fx", "bus/0/volume_db", "bus/0/send" }));
	EXPECT_EQ(String(get("bus/0/name")), String("Master"));

	EXPECT_TRUE(set("bus/0/effect/1/enabled", false)); // grows to two entries
	EXPECT_TRUE(set("bus/2/mute", true)); // grows to three buses
	bool valid = true;
	get("bus/1/effect/0/effect", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(String(get("bus/1/name")), String());
	EXPECT_EQ(keys().size(), 6u + 4u + 6u + 6u);
	EXPECT_EQ(keys()[6], "bus/0/effect/0/effect");
	EXPECT_EQ(keys()[7], "bus/0/effect/0/enabled");

	EXPECT_FALSE(set("bus/3/colour", 1)); // not a member, yet bus 3 now exists
	EXPECT_EQ(keys().size(), 6u + 4u + 6u * 3);
	EXPECT_TRUE(set("bus/x/volume_db", -3)); // no digits: bus 0
	EXPECT_EQ(get("bus/0/volume_db").get_type(), Variant::REAL);
	EXPECT_EQ((float)get("bus/0/volume_db"), -3.0f);
	EXPECT_TRUE(set("bus/1/send/extra", "Master")); // slices after the member are ignored
	EXPECT_EQ(get("bus/1/send").get_type(), Variant::STRING);
	EXPECT_TRUE(set("bus/1/effect/0/effect", 5)); // not an effect: the entry stays empty
	EXPECT_EQ(get("bus/1/effect/0/effect").get_type(), Variant::OBJECT);
	EXPECT_FALSE(set("volume", 1));
	get("bus/9/name", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(keys().size(), 6u + 4u + 6u + 2u + 6u * 2);

	// Indices from a file that no list may hold are not properties: a
	// saturated index must not grow a list to it (nor overflow index + 1).
	for (const char *key : { "bus/-1/mute", "bus/9223372036854775807/mute", "bus/4096/mute", "bus/0/effect/-2/enabled", "bus/0/effect/1024/enabled", "bus/0/effect/100000000/enabled" }) {
		EXPECT_FALSE(set(key, true)) << key;
	}
	EXPECT_EQ(keys().size(), 6u + 4u + 6u + 2u + 6u * 2);
}

TEST_F(AudioBusLayoutTest, AppliedAndGeneratedLayouts) {
	Ref<AudioEffectAmplify> a(memnew(AudioEffectAmplify)), b(memnew(AudioEffectAmplify));
	set("bus/0/name", "Main");
	set("bus/0/send", "Music");
	set("bus/1/name", "Music");
	set("bus/1/send", "Master");
	set("bus/1/volume_db", -12);
	set("bus/1/solo", true);
	set("bus/1/effect/0/effect", a);
	set("bus/1/effect/0/enabled", false);
	set("bus/1/effect/2/effect", b); // entry 1 stays empty and is skipped
	set("bus/2/name", "Music"); // the name table ends on the later bus
	server->set_bus_layout(layout);
	ASSERT_EQ(server->get_bus_count(), 3);
	EXPECT_EQ(server->get_bus_name(0), String("Master"));
	EXPECT_EQ(String(server->get_bus_send(0)), String());
	EXPECT_EQ(String(server->get_bus_send(1)), String("Master"));
	EXPECT_EQ(server->get_bus_volume_db(1), -12.0f);
	EXPECT_TRUE(server->is_bus_solo(1));
	ASSERT_EQ(server->get_bus_effect_count(1), 2);
	EXPECT_EQ(server->get_bus_effect(1, 0), Ref<AudioEffect>(a));
	EXPECT_FALSE(server->is_bus_effect_enabled(1, 0));
	EXPECT_EQ(server->get_bus_effect(1, 1), Ref<AudioEffect>(b));
	EXPECT_TRUE(server->get_bus_effect_instance(1, 1).is_valid());
	EXPECT_EQ(server->thread_find_bus_index("Music"), 2); // the mix finds the later one
	EXPECT_EQ(driver.locks, 0);

	// Generated and applied again, the buses come back the same.
	Ref<AudioBusLayout> again = server->generate_bus_layout();
	server->set_bus_count(1);
	server->set_bus_layout(again);
	EXPECT_EQ(server->get_bus_count(), 3);
	EXPECT_EQ(server->get_bus_volume_db(1), -12.0f);
	EXPECT_EQ(server->get_bus_effect_count(1), 2);
	EXPECT_FALSE(server->is_bus_effect_enabled(1, 0));
	driver.process(1024); // the rebuilt buses mix

	ErrorCapture errors;
	server->set_bus_layout(Ref<AudioBusLayout>());
	EXPECT_TRUE(errors.has("Condition \"p_bus_layout.is_null() || p_bus_layout->buses.size() == 0\" is true."));
	EXPECT_EQ(server->get_bus_count(), 3);
}

// The server holds as many buses as add_bus makes; the layout it generates
// loads back whole, far past what set_bus_count allows.
TEST_F(AudioBusLayoutTest, AGeneratedLayoutOfManyBusesLoadsBackWhole) {
	for (int i = 1; i < 300; i++) {
		server->add_bus();
	}
	server->add_bus_effect(299, Ref<AudioEffectAmplify>(memnew(AudioEffectAmplify)));
	Ref<AudioBusLayout> saved = server->generate_bus_layout();
	server->set_bus_count(1);
	server->set_bus_layout(saved);
	ASSERT_EQ(server->get_bus_count(), 300);
	EXPECT_EQ(server->get_bus_name(299), String("New Bus 299"));
	EXPECT_EQ(server->get_bus_effect_count(299), 1);

	// Through its properties, as a file sets them.
	Ref<AudioBusLayout> copy(memnew(AudioBusLayout));
	List<PropertyInfo> props;
	saved->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (!String(E->get().name).begins_with("bus/")) {
			continue; // the class's own entries
		}
		bool valid = false;
		copy->set(E->get().name, saved->get(E->get().name), &valid);
		EXPECT_TRUE(valid) << String(E->get().name).utf8().get_data();
	}
	server->set_bus_count(1);
	server->set_bus_layout(copy);
	EXPECT_EQ(server->get_bus_count(), 300);
}

TEST_F(AudioBusLayoutTest, ProjectDefaultLayoutAtStartUp) {
	ErrorCapture errors;
	server->load_default_bus_layout(); // no file: silent, buses stay
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(server->get_bus_count(), 1);

	set("bus/1/name", "Sfx");
	set("bus/1/volume_db", -6);
	set("bus/1/effect/0/effect", Ref<AudioEffectAmplify>(memnew(AudioEffectAmplify))); // saved along
	ASSERT_EQ(ResourceSaver::save("res://buses.res", layout), OK);
	ProjectSettings::get_singleton()->set("audio/default_bus_layout", "res://buses.res");
	server->load_default_bus_layout();
	ASSERT_EQ(server->get_bus_count(), 2);
	EXPECT_EQ(server->get_bus_name(1), String("Sfx"));
	EXPECT_EQ(server->get_bus_volume_db(1), -6.0f);
	ASSERT_EQ(server->get_bus_effect_count(1), 1);
	EXPECT_TRUE(Object::cast_to<AudioEffectAmplify>(server->get_bus_effect(1, 0).ptr()));

	// Some other resource under that name changes nothing.
	ASSERT_EQ(ResourceSaver::save("res://other.res", Ref<AudioEffectAmplify>(memnew(AudioEffectAmplify))), OK);
	ProjectSettings::get_singleton()->set("audio/default_bus_layout", "res://other.res");
	server->load_default_bus_layout();
	EXPECT_EQ(server->get_bus_count(), 2);
}

} // namespace

} // namespace QV_TEST_UNIT
