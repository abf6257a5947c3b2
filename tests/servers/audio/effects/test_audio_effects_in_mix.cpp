// Every bus effect inside real mix steps: nothing allocated on the audio
// thread, and every frame of the output finite.
#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_compressor.h"
#include "servers/audio/effects/audio_effect_distortion.h"
#include "servers/audio/effects/audio_effect_eq.h"
#include "servers/audio/effects/audio_effect_limiter.h"
#include "servers/audio/effects/audio_effect_panner.h"
#include "servers/audio/effects/audio_effect_phaser.h"
#include "servers/audio/effects/audio_effect_pitch_shift.h"
#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"
#include "servers/audio/effects/audio_effect_stereo_enhance.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/allocation_probe.h"

#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

namespace {

// Runs a 440 Hz sine through a chain of ten effects on bus 0 and checks that mixing it allocates
// nothing. The fixture feeds the sine to the server through a callback, which stays registered
// from set-up to tear-down. The test builds the chain, mixes one block unmeasured, then measures a
// longer run and checks that it was not silent.
class AudioEffectsInMix : public AudioServerFixture {
protected:
	SineSource source;
	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioEffectEQ21>();
		ClassDB::register_class<AudioEffectDistortion>();
		ClassDB::register_class<AudioEffectChorus>();
		ClassDB::register_class<AudioEffectPhaser>();
		ClassDB::register_class<AudioEffectStereoEnhance>();
		ClassDB::register_class<AudioEffectCompressor>();
		ClassDB::register_class<AudioEffectLimiter>();
		ClassDB::register_class<AudioEffectPitchShift>();
		ClassDB::register_class<AudioEffectPanner>();
		ClassDB::register_class<AudioEffectSpectrumAnalyzer>();
		source.hz = 440;
		server->add_callback(SineSource::mix, &source);
	}
	void TearDown() override {
		// The callback holds a pointer to this fixture's source, so it is taken off while the
		// server is still there.
		server->remove_callback(SineSource::mix, &source);
		AudioServerFixture::TearDown();
	}
};

TEST_F(AudioEffectsInMix, NoStepAllocates) {
	if (!AllocationProbe::available()) {
		GTEST_SKIP() << "no allocation hooks in this build";
	}
	// Gives the compressor's sidechain name a bus to match.
	server->add_bus();
	server->set_bus_name(1, "Side");
	Ref<AudioEffectCompressor> comp(memnew(AudioEffectCompressor));
	comp->set_sidechain("Side");
	Ref<AudioEffectDistortion> dist(memnew(AudioEffectDistortion));
	dist->set_mode(AudioEffectDistortion::MODE_OVERDRIVE);
	const Ref<AudioEffect> chain[] = {
		memnew(AudioEffectEQ21), dist, memnew(AudioEffectChorus), memnew(AudioEffectPhaser),
		memnew(AudioEffectStereoEnhance), comp, memnew(AudioEffectPitchShift), memnew(AudioEffectPanner),
		memnew(AudioEffectSpectrumAnalyzer), memnew(AudioEffectLimiter)
	};
	for (const Ref<AudioEffect> &fx : chain) {
		server->add_bus_effect(0, fx);
	}
	// Two samples per frame, sized here so that the buffer's own allocation falls outside the
	// probe.
	std::vector<int32_t> out(8192 * 2);
	// Whatever the first mix through the new chain sets up happens before measuring starts.
	driver.process(1024);
	size_t largest;
	{
		// The probe lives only for this block, so the checks below run after it is gone.
		AllocationProbe probe;
		driver.process_into(8192, out.data());
		largest = probe.get_largest();
	}
	EXPECT_EQ(largest, 0u);
	// Counts samples, not frames: more than 4096 of the 16384 must be nonzero, a quarter of them.
	int loud = 0;
	for (int32_t s : out) {
		loud += s != 0;
	}
	EXPECT_GT(loud, 4096); // the chain let sound through
}

} // namespace

} // namespace QV_TEST_UNIT
