/*
 * Checks how AudioServer edits its bus list and effect chains: names, order, sends, switches,
 * limits and the script-facing calls. The tests make an edit through the server and read the list
 * back, while a listener connected to "bus_layout_changed" counts the announcements. Bus 0 is the
 * master, which cannot be renamed, moved or removed. Refused edits are checked by the error they
 * report and, in several tests, by the list staying as it was.
 */
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/error_capture.h"

#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

namespace {

// Counts "bus_layout_changed" through a real connection.
class LayoutListener : public Object {
	QVCLASS(LayoutListener, Object);

public:
	int changes = 0;
	void _changed() { changes++; }

protected:
	// The connection made in SetUp finds the method by its name, so it has to be bound here.
	static void _bind_methods() { ClassDB::bind_method("_changed", &LayoutListener::_changed); }
};

class PassEffectInstance : public AudioEffectInstance {
	QVCLASS(PassEffectInstance, AudioEffectInstance);

public:
	// Copies its input unchanged, so a chain of these leaves the level exact and a test can
	// compare samples through it.
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_count) override {
		for (int i = 0; i < p_count; i++) {
			p_dst[i] = p_src[i];
		}
	}
};

class PassEffect : public AudioEffect {
	QVCLASS(PassEffect, AudioEffect);

public:
	Ref<AudioEffectInstance> instance() override { return Ref<AudioEffectInstance>(memnew(PassEffectInstance)); }
};

std::vector<std::string> bus_names(AudioServer *p_server) {
	std::vector<std::string> names;
	for (int i = 0; i < p_server->get_bus_count(); i++) {
		names.push_back(p_server->get_bus_name(i).utf8().get_data());
	}
	return names;
}

class AudioServerBuses : public AudioServerFixture {
protected:
	LayoutListener *listener = nullptr;

	void SetUp() override {
		AudioServerFixture::SetUp();
		// The class is registered before the listener is made and connected, since the signal
		// reaches "_changed" through its binding.
		ClassDB::register_class<LayoutListener>();
		ClassDB::register_class<PassEffectInstance>();
		ClassDB::register_class<PassEffect>();
		listener = memnew(LayoutListener);
		server->connect("bus_layout_changed", listener, "_changed");
	}
	void TearDown() override {
		memdelete(listener);
		AudioServerFixture::TearDown();
	}
};

TEST_F(AudioServerBuses, InitMakesOneMasterAndReadsTheChannelSettings) {
	EXPECT_EQ(bus_names(server), std::vector<std::string>({ "Master" }));
	EXPECT_EQ(String(server->get_bus_send(0)), "");
	EXPECT_EQ(server->get_mix_step_frames(), 1024u);
	EXPECT_EQ(server->get_disable_after_frames(), 88200u);
	EXPECT_FLOAT_EQ(server->get_disable_threshold_db(), -60.0f);
	// Channels are counted in stereo pairs: one for stereo, three once the driver reports 5.1.
	EXPECT_EQ(server->get_bus_channels(0), 1);
}

TEST_F(AudioServerBuses, SetBusCountNamesNewBusesAndRefusesOutOfRange) {
	server->set_bus_count(3);
	EXPECT_EQ(bus_names(server), std::vector<std::string>({ "Master", "New Bus", "New Bus 2" }));
	EXPECT_EQ(String(server->get_bus_send(1)), "Master");
	EXPECT_EQ(String(server->get_bus_send(2)), "Master");
	// Shrinking drops "New Bus 2" and frees its name, so the bus added next takes it again.
	server->set_bus_count(2);
	server->add_bus();
	EXPECT_EQ(bus_names(server), std::vector<std::string>({ "Master", "New Bus", "New Bus 2" }));
	EXPECT_EQ(String(server->get_bus_send(2)), ""); // add_bus leaves the send empty
	// One signal for each of the three calls, however many buses a call makes: the first made two.
	EXPECT_EQ(listener->changes, 3);

	ErrorCapture errors;
	server->set_bus_count(0);
	EXPECT_TRUE(errors.has("Condition \"p_count < 1\" is true."));
	server->set_bus_count(256);
	EXPECT_TRUE(errors.has("Index p_count = 256 is out of bounds (256 = 256)."));
	EXPECT_EQ(server->get_bus_count(), 3);
	EXPECT_EQ(errors.count(), 2u);
	// 255 buses is the most allowed; 256 was refused above and left the three buses in place.
	server->set_bus_count(255);
	EXPECT_EQ(server->get_bus_count(), 255);
}

TEST_F(AudioServerBuses, AddBusPositions) {
	server->add_bus(0); // with Master alone: appends
	server->add_bus(-1);
	server->add_bus(0); // with three buses: index 1
	server->add_bus(99);
	// Numbers follow the order of creation, not the place: the third bus made sits at index 1,
	// because position 0 belongs to the master and a new bus goes in right after it.
	EXPECT_EQ(bus_names(server), std::vector<std::string>({ "Master", "New Bus 3", "New Bus", "New Bus 2", "New Bus 4" }));
	// A position below -1 appends instead of leaving the bus outside the list.
	server->add_bus(-7);
	EXPECT_EQ(server->get_bus_count(), 6);
	EXPECT_EQ(server->get_bus_index("New Bus 5"), 5);
}

TEST_F(AudioServerBuses, MoveBusTable) {
	struct Case {
		int bus, to;
		std::vector<std::string> result;
	};
	// The target is a position in the list as it was before the move. Moving A from 1 to 3 puts it
	// before C, which stood at 3, so it ends at index 2; 4 or -1 puts it at the end. Moving a bus
	// onto itself changes nothing and sends no signal.
	const Case cases[] = {
		{ 1, 3, { "Master", "B", "A", "C" } },
		{ 1, 4, { "Master", "B", "C", "A" } },
		{ 3, 1, { "Master", "C", "A", "B" } },
		{ 1, -1, { "Master", "B", "C", "A" } },
		{ 2, 2, { "Master", "A", "B", "C" } },
	};
	for (const Case &c : cases) {
		// Going down to the master first throws away the names of the previous case. Otherwise a
		// bus still called "A" would turn the new "A" into "A 2".
		server->set_bus_count(1);
		server->set_bus_count(4);
		server->set_bus_name(1, "A");
		server->set_bus_name(2, "B");
		server->set_bus_name(3, "C");
		const int before = listener->changes;
		server->move_bus(c.bus, c.to);
		EXPECT_EQ(bus_names(server), c.result) << c.bus << " to " << c.to;
		EXPECT_EQ(listener->changes - before, c.bus == c.to ? 0 : 1);
	}
	ErrorCapture errors;
	// The master can neither be moved nor have another bus put in its place.
	server->move_bus(0, 2);
	EXPECT_TRUE(errors.has("Condition \"p_bus < 1 || p_bus >= buses.size()\" is true."));
	server->move_bus(1, 0);
	EXPECT_TRUE(errors.has("Condition \"p_to_pos != -1 && (p_to_pos < 1 || p_to_pos > buses.size())\" is true."));
}

TEST_F(AudioServerBuses, RenamesStayUniqueAndMasterKeepsItsName) {
	server->set_bus_count(3);
	server->set_bus_name(0, "Music");
	EXPECT_EQ(String(server->get_bus_name(0)), "Master");
	server->set_bus_name(1, "Master");
	EXPECT_EQ(String(server->get_bus_name(1)), "Master 2");
	server->set_bus_name(1, "X");
	server->set_bus_name(2, "X 2");
	// Bus 1 holds "X", and the bus's own present name "X 2" counts as taken too, so the search
	// goes on to "X 3". Asking for exactly the present name, as below, does nothing and sends no
	// signal.
	server->set_bus_name(2, "X");
	EXPECT_EQ(String(server->get_bus_name(2)), "X 3");
	const int before = listener->changes;
	server->set_bus_name(2, "X 3");
	EXPECT_EQ(listener->changes, before);
	EXPECT_EQ(server->get_bus_index("X 3"), 2);
	EXPECT_EQ(server->get_bus_index("nothing"), -1);
	// The two lookups differ on an unknown name: get_bus_index answers -1, while this one answers
	// the master, so a sound with a lost bus name still has somewhere to go.
	EXPECT_EQ(server->thread_find_bus_index("nothing"), 0);

	ErrorCapture errors;
	server->remove_bus(0);
	EXPECT_TRUE(errors.has("Condition \"p_index == 0\" is true."));
	server->remove_bus(1);
	EXPECT_EQ(bus_names(server), std::vector<std::string>({ "Master", "X 3" }));
	server->set_bus_name(1, "X");
	EXPECT_EQ(String(server->get_bus_name(1)), "X"); // the removed name is free again
}

TEST_F(AudioServerBuses, SwitchesGuardTheirIndex) {
	ErrorCapture errors;
	server->set_bus_volume_db(3, -6);
	EXPECT_EQ(server->get_bus_volume_db(3), 0.0f);
	EXPECT_FALSE(server->is_bus_mute(-1));
	EXPECT_EQ(String(server->get_bus_send(9)), "");
	// One error for each bad index: the setter and the three getters, which answer 0, false and an
	// empty name.
	EXPECT_EQ(errors.count(), 4u);
	server->set_bus_volume_db(0, -6);
	server->set_bus_mute(0, true);
	server->set_bus_solo(0, true);
	server->set_bus_bypass_effects(0, true);
	EXPECT_EQ(server->get_bus_volume_db(0), -6.0f);
	EXPECT_TRUE(server->is_bus_mute(0) && server->is_bus_solo(0) && server->is_bus_bypassing_effects(0));
}

TEST_F(AudioServerBuses, EffectChainEditsReplaceEveryInstance) {
	Ref<AudioEffect> a(memnew(PassEffect));
	Ref<AudioEffect> b(memnew(PassEffect));
	server->add_bus_effect(0, a);
	server->add_bus_effect(0, b);
	// Holding this reference keeps the old instance alive, so its address cannot be reused and the
	// pointer comparison below proves that a new one was made.
	Ref<AudioEffectInstance> first = server->get_bus_effect_instance(0, 0);
	server->set_bus_effect_enabled(0, 1, false);
	server->add_bus_effect(0, a, 0);
	EXPECT_EQ(server->get_bus_effect_count(0), 3);
	EXPECT_NE(server->get_bus_effect_instance(0, 1).ptr(), first.ptr());
	// The same resource twice gets two instances.
	EXPECT_NE(server->get_bus_effect_instance(0, 0).ptr(), server->get_bus_effect_instance(0, 1).ptr());
	// The chain was a, a, b with b disabled; after the swap b comes first, still disabled, and the
	// last a is enabled.
	server->swap_bus_effects(0, 0, 2);
	EXPECT_EQ(server->get_bus_effect(0, 0).ptr(), b.ptr());
	EXPECT_FALSE(server->is_bus_effect_enabled(0, 0)); // the flag moves with its effect
	EXPECT_TRUE(server->is_bus_effect_enabled(0, 2));
	// Positions outside the chain are accepted, so the count goes from 3 to 5.
	server->add_bus_effect(0, a, -3);
	server->add_bus_effect(0, a, 50);
	EXPECT_EQ(server->get_bus_effect_count(0), 5);

	ErrorCapture errors;
	server->add_bus_effect(0, Ref<AudioEffect>());
	EXPECT_TRUE(errors.has("Condition \"p_effect.is_null()\" is true."));
	// With stereo output there is only channel 0, so asking for channel 1 gives a null instance.
	EXPECT_TRUE(server->get_bus_effect_instance(0, 0, 1).is_null());
	server->remove_bus_effect(0, 7);
	EXPECT_EQ(server->get_bus_effect_count(0), 5);
	server->remove_bus_effect(0, 0);
	EXPECT_EQ(server->get_bus_effect_count(0), 4);
}

TEST_F(AudioServerBuses, MoreSpeakersGiveEveryNewChannelItsInstances) {
	Ref<AudioEffect> a(memnew(PassEffect));
	server->add_bus_effect(0, a);
	server->add_bus_effect(0, a);
	driver.mode = AudioDriver::SPEAKER_SURROUND_51;
	driver.process(16); // the first period after the change resizes the buses
	EXPECT_EQ(server->get_bus_channels(0), 3);
	for (int c = 0; c < 3; c++) {
		EXPECT_TRUE(server->get_bus_effect_instance(0, 1, c).is_valid()) << c;
	}
	SineSource src;
	src.channel = 2;
	server->add_callback(SineSource::mix, &src);
	// The resize ran a whole step but handed out only 16 of its 1024 frames. Those mixed before
	// the source was added have to be drained first, or the next request would begin with them.
	driver.process(1008); // the rest of the step the resize ran
	const std::vector<int32_t> out = driver.process(1024);
	// With three pairs a frame has six entries, so channel 2 starts at entry 4. The sound passes
	// both effects there, and channel 0 stays silent.
	EXPECT_EQ(out[4], AudioServer::sample_to_int32(0.5f));
	EXPECT_EQ(out[0], 0);
	server->remove_callback(SineSource::mix, &src);
}

TEST_F(AudioServerBuses, ScriptInterface) {
	EXPECT_EQ(ClassDB::get_integer_constant("AudioServer", "SPEAKER_MODE_STEREO"), 0);
	EXPECT_EQ(ClassDB::get_integer_constant("AudioServer", "SPEAKER_SURROUND_71"), 3);
	server->set("bus_count", 4);
	EXPECT_EQ(server->get_bus_count(), 4);
	EXPECT_EQ((int)server->get("bus_count"), 4);
	server->call("add_bus");
	EXPECT_EQ(server->get_bus_count(), 5);
	// The property and the call by name go through the same edits as direct calls, with one signal
	// each.
	EXPECT_EQ(listener->changes, 2);
	EXPECT_EQ((int)server->call("get_speaker_mode"), 0);
}

TEST_F(AudioServerBuses, AnUnknownSpeakerModeCountsOnePair) {
	ErrorCapture errors;
	// A value outside the enum is reported as an error and treated as stereo, so the count never
	// falls to zero pairs. The mode is put back before teardown.
	driver.mode = (AudioDriver::SpeakerMode)7;
	EXPECT_EQ(server->get_channel_count(), 1);
	EXPECT_EQ(errors.last(), "Method failed. Returning: 1");
	driver.mode = AudioDriver::SPEAKER_MODE_STEREO;
}

} // namespace

} // namespace QV_TEST_UNIT
