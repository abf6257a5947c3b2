/*
 * Ties the servers into the engine at start-up and unties them at shutdown. Registration installs
 * the feature callback, fills the class table and hands the physics managers two factory
 * functions, which create a server only when they are called. Publishing the singletons is a
 * separate step that copies the instance pointers of that moment, so it belongs after the servers
 * are made. Unregistration takes back the callback, frees the one object held here and clears the
 * managers.
 */
#include "servers/register_server_types.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"
#include "servers/audio_server.h"
#include "servers/audio/audio_bus_layout.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio/audio_stream_microphone.h"
#include "servers/audio/audio_stream_random_pitch.h"
#include "servers/audio/effects/audio_effect_amplify.h"
#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_compressor.h"
#include "servers/audio/effects/audio_effect_delay.h"
#include "servers/audio/effects/audio_effect_distortion.h"
#include "servers/audio/effects/audio_effect_eq.h"
#include "servers/audio/effects/audio_effect_filter.h"
#include "servers/audio/effects/audio_effect_limiter.h"
#include "servers/audio/effects/audio_effect_panner.h"
#include "servers/audio/effects/audio_effect_phaser.h"
#include "servers/audio/effects/audio_effect_pitch_shift.h"
#include "servers/audio/effects/audio_effect_reverb.h"
#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"
#include "servers/audio/effects/audio_effect_stereo_enhance.h"
#include "servers/audio/effects/audio_stream_generator.h"
#include "servers/camera_server.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d/physics_2d_server_wrap_mt.h"
#include "servers/redoru_rezize.h"
#include "servers/visual/shader_types.h"
#include "core/os/os.h"

// Owned by this code: made in register_server_types, freed in unregister_server_types and null
// outside that span.
static ShaderTypes *shader_types = nullptr;

// GPU-dependent feature tags come from the rendering server's storage.
static bool has_server_feature_callback(const String &p_feature) {
	// The query can arrive while no rendering server exists. Each feature asked for then counts as
	// absent.
	if (RedoruRezize::get_singleton()) {
		return RedoruRezize::get_singleton()->has_os_feature(p_feature);
	}
	return false;
}

// The built-in 3D server runs on the main thread, called directly.
static PhysicsServer *_create_physics_server_sw() {
	// The caller receives a newly allocated server and becomes its owner.
	return memnew(PhysicsServerSW);
}

// "physics/2d/thread_model": 0 the server alone, 1 behind the proxy on this
// thread, anything else behind the proxy with a thread of its own. Declared
// here, when start-up makes the server; its choices' names come with the
// settings store.
static Physics2DServer *_create_physics_2d_server_sw() {
	// Declares the setting with the default 1 and returns the value in force. An untouched project
	// therefore gets the proxy without a thread of its own.
	const int thread_model = _GLOBAL_DEF("physics/2d/thread_model", 1);
	Physics2DServer *server = memnew(Physics2DServerSW);
	if (thread_model == 0) {
		return server;
	}
	// The proxy wraps the server made above. The second argument asks for a separate thread: it is
	// false for 1 and true for 2, and equally true for an unexpected value such as -1.
	return memnew(Physics2DServerWrapMT(server, thread_model != 1));
}

void register_server_types() {
	// The callback is installed only if there is an OS object; unregister_server_types makes the
	// same test before removing it.
	if (OS::get_singleton()) {
		OS::get_singleton()->set_has_server_feature_callback(has_server_feature_callback);
	}
	// In this order: the class table is walked in the order of registration,
	// which is the order scripts are given classes in
	// (ClassDB.get_inheriters_from_class).
	ClassDB::register_virtual_class<RedoruRezize>();
	ClassDB::register_class<AudioServer>();
	// Classes registered as virtual are known to scripts by name and can be inherited from in the
	// table, but cannot be created through it. Those registered with register_class can.
	ClassDB::register_virtual_class<PhysicsServer>();
	ClassDB::register_virtual_class<Physics2DServer>();
	ClassDB::register_class<ARVRServer>();
	ClassDB::register_class<CameraServer>();
	// An ordinary allocation, not an entry in the class table. The pointer is set without looking
	// at its old value, so each call needs an unregister_server_types before the next one.
	shader_types = memnew(ShaderTypes);
	ClassDB::register_virtual_class<ARVRInterface>();
	ClassDB::register_class<ARVRPositionalTracker>();
	ClassDB::register_virtual_class<AudioStream>();
	ClassDB::register_virtual_class<AudioStreamPlayback>();
	ClassDB::register_virtual_class<AudioStreamPlaybackResampled>();
	ClassDB::register_class<AudioStreamMicrophone>();
	ClassDB::register_class<AudioStreamRandomPitch>();
	ClassDB::register_virtual_class<AudioEffect>();
	ClassDB::register_virtual_class<AudioEffectInstance>();
	ClassDB::register_class<AudioEffectEQ>();
	ClassDB::register_class<AudioEffectFilter>();
	ClassDB::register_class<AudioBusLayout>();
	ClassDB::register_class<AudioStreamGenerator>();
	ClassDB::register_virtual_class<AudioStreamGeneratorPlayback>();
	ClassDB::register_class<AudioEffectAmplify>();
	ClassDB::register_class<AudioEffectReverb>();
	ClassDB::register_class<AudioEffectLowPassFilter>();
	ClassDB::register_class<AudioEffectHighPassFilter>();
	ClassDB::register_class<AudioEffectBandPassFilter>();
	ClassDB::register_class<AudioEffectNotchFilter>();
	ClassDB::register_class<AudioEffectBandLimitFilter>();
	ClassDB::register_class<AudioEffectLowShelfFilter>();
	ClassDB::register_class<AudioEffectHighShelfFilter>();
	ClassDB::register_class<AudioEffectEQ6>();
	ClassDB::register_class<AudioEffectEQ10>();
	ClassDB::register_class<AudioEffectEQ21>();
	ClassDB::register_class<AudioEffectDistortion>();
	ClassDB::register_class<AudioEffectStereoEnhance>();
	ClassDB::register_class<AudioEffectPanner>();
	ClassDB::register_class<AudioEffectChorus>();
	ClassDB::register_class<AudioEffectDelay>();
	ClassDB::register_class<AudioEffectCompressor>();
	ClassDB::register_class<AudioEffectLimiter>();
	ClassDB::register_class<AudioEffectPitchShift>();
	ClassDB::register_class<AudioEffectPhaser>();
	// The recording effect records into a scene resource (a sample), so it
	// is registered with the scene types.
	ClassDB::register_class<AudioEffectSpectrumAnalyzer>();
	ClassDB::register_virtual_class<AudioEffectSpectrumAnalyzerInstance>();
	ClassDB::register_class<CameraFeed>();
	ClassDB::register_virtual_class<Physics2DDirectBodyState>();
	ClassDB::register_virtual_class<Physics2DDirectSpaceState>();
	ClassDB::register_virtual_class<Physics2DShapeQueryResult>();
	ClassDB::register_class<Physics2DTestMotionResult>();
	ClassDB::register_class<Physics2DShapeQueryParameters>();
	ClassDB::register_class<PhysicsShapeQueryParameters>();
	ClassDB::register_virtual_class<PhysicsDirectBodyState>();
	ClassDB::register_virtual_class<PhysicsDirectSpaceState>();
	ClassDB::register_virtual_class<PhysicsShapeQueryResult>();

	// The setting starts as the word DEFAULT, which is not the name of a server registered here.
	// Which server is the default is stated separately, two calls further down.
	GLOBAL_DEF(Physics2DServerManager::setting_property_name, "DEFAULT");
	// Only the address of the factory is passed, so no server is made at this point and
	// physics/2d/thread_model is not read until the factory runs.
	Physics2DServerManager::register_server("QuovenPhysics", &_create_physics_2d_server_sw);
	// The name has to be spelled as in the registration just before, since it is what links the
	// default to that entry.
	Physics2DServerManager::set_default_server("QuovenPhysics");

	GLOBAL_DEF(PhysicsServerManager::setting_property_name, "DEFAULT");
	PhysicsServerManager::register_server("QuovenPhysics", &_create_physics_server_sw);
	PhysicsServerManager::set_default_server("QuovenPhysics", 0);
}

void unregister_server_types() {
	// The feature callback asks the rendering server, which may be made
	// again (and asked while half made) after this.
	if (OS::get_singleton()) {
		OS::get_singleton()->set_has_server_feature_callback(nullptr);
	}
	if (shader_types) {
		memdelete(shader_types);
		// Cleared so that a second call skips the deletion and a later registration starts from
		// null.
		shader_types = nullptr;
	}
	// The class table is left alone here; only the managers' registrations are dropped, and with
	// them the factory pointers handed over above.
	Physics2DServerManager::clear();
	PhysicsServerManager::clear();
}

void register_server_singletons() {
	// The pointers are read once, while this list is built. A server that does not exist yet is
	// entered as null, and one replaced later is not followed.
	const Engine::Singleton singletons[] = {
		{ "RedoruRezize", RedoruRezize::get_singleton() },
		{ "AudioServer", AudioServer::get_singleton() },
		{ "PhysicsServer", PhysicsServer::get_singleton() },
		{ "Physics2DServer", Physics2DServer::get_singleton() },
		{ "ARVRServer", ARVRServer::get_singleton() },
		{ "CameraServer", CameraServer::get_singleton() },
	};
	// The list is local, so the engine is handed each name and pointer pair one by one, in the
	// order written.
	for (const Engine::Singleton &singleton : singletons) {
		Engine::get_singleton()->add_singleton(singleton);
	}
}
