// Positional 3D sound: 64 AudioStreamPlayer3D nodes, each looping a mono
// sine sample and moving a little every step around a current camera,
// through one physics frame (the listener pass of each: area query,
// inverse-distance level, speaker panning, shelf gain) and one 1024-frame
// mix step (gain ramps and the high-shelf filter per channel), beside
// OpenAL Soft rendering the same 64 moving looping sources with its
// clamped inverse distance model into a stereo loopback device, HRTF off.
// CPU time per step.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/3d/camera.h"
#include "scene/audio/audio_stream_player_3d.h"
#include "scene/main/viewport.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/world.h"
#include "servers/audio_server.h"
#include "servers/physics/physics_server_sw.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// Drives the engine's audio path and an OpenAL loopback device over the same sine and the same
// orbits, so both timings cover equal sources and equal frame counts. The engine row repeats a
// fixed order in each step: write the positions, deliver the transforms, run the tree, mix one
// block. That order lets a block be mixed from the places just set. Set-up and teardown stay
// outside the timed loops.
const int STEP_FRAMES_3D = 1024;

// No device and no thread stand behind this driver: it asks for a mix when the benchmark calls
// process. Lock and unlock can be empty because the tree and the mixing take turns on that one
// thread.
class Positional3DBenchDriver : public AudioDriver {
public:
	const char *get_name() const override { return "Bench"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return 44100; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}
	void process(int p_frames, int32_t *p_buffer) { audio_server_process(p_frames, p_buffer); }
};

// 44100 frames of 220 Hz hold exactly 220 cycles, so the last sample runs into the first without a
// jump when looped. A pitch or length that leaves a part cycle would click at each wrap.
std::vector<int16_t> positional_3d_sine(int p_frames, float p_hz) {
	std::vector<int16_t> out(p_frames);
	for (int i = 0; i < p_frames; i++) {
		out[i] = (int16_t)(8000 * std::sin(2 * M_PI * p_hz * i / 44100.0));
	}
	return out;
}

// Where source i is at step s: circling the camera at the origin, at
// heights of their own.
Vector3 positional_3d_place(int p_index, int p_step) {
	// One step turns a source by 0.01 rad, so a full circle takes about 628 steps; the 0.7 rad
	// between neighbours spreads them around the camera.
	const float a = p_index * 0.7f + p_step * 0.01f;
	const float r = 2.0f + p_index * 0.5f;
	// Source 0 circles at radius 2 and height -2, source 63 at radius 33.5 and height 1, so no
	// source reaches the listener.
	return Vector3(r * std::cos(a), (p_index % 5) - 2.0f, r * std::sin(a));
}

struct Positional3DWorld {
	Positional3DBenchDriver driver;
	PhysicsServerSW *physics = nullptr;
	BenchScene *scene = nullptr;
	AudioServer *audio = nullptr;

	Positional3DWorld() {
		physics = memnew(PhysicsServerSW);
		physics->init();
		scene = new BenchScene;
		scene->tree->get_root()->set_world(Ref<World>(memnew(World)));
		scene->tree->get_root()->set_as_audio_listener(true);
		// The driver becomes the singleton before the audio server is initialised. As a member it
		// outlives the server, which the destructor body deletes.
		driver.set_singleton();
		audio = memnew(AudioServer);
		audio->init();
	}
	~Positional3DWorld() {
		// The scene goes first, while the audio and physics servers its nodes work with still
		// exist.
		delete scene;
		memdelete(audio);
		physics->finish();
		memdelete(physics);
	}
};

void BM_AudioStreamPlayer3D_Step(benchmark::State &state) {
	const int count = int(state.range(0));
	Positional3DWorld world;
	{
		// This block closes before world is destroyed, so the sample reference is released while
		// the servers are still up.
		const std::vector<int16_t> sine = positional_3d_sine(44100, 220);
		PoolVector<uint8_t> bytes;
		bytes.resize(sine.size() * 2);
		memcpy(bytes.write().ptr(), sine.data(), bytes.size());
		Ref<AudioStreamSample> sample(memnew(AudioStreamSample));
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		sample->set_mix_rate(44100);
		sample->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
		sample->set_loop_end(44100);
		sample->set_data(bytes);
		Viewport *root = world.scene->tree->get_root();
		Camera *camera = memnew(Camera);
		root->add_child(camera);
		camera->make_current();
		std::vector<AudioStreamPlayer3D *> players;
		for (int i = 0; i < count; i++) {
			AudioStreamPlayer3D *p = memnew(AudioStreamPlayer3D);
			p->set_stream(sample);
			p->set_unit_db(-24);
			p->set_translation(positional_3d_place(i, 0));
			root->add_child(p);
			p->play();
			players.push_back(p);
		}
		std::vector<int32_t> out(STEP_FRAMES_3D * 2);
		int step = 0;
		for (auto _ : state) {
			step++;
			for (int i = 0; i < count; i++) {
				players[i]->set_translation(positional_3d_place(i, step));
			}
			world.scene->tree->flush_transform_notifications();
			world.scene->tree->iteration(1.0f / 60.0f);
			// 1024 frames are about 23.2 ms of sound against a tree step of 16.7 ms: the row
			// weighs one of each, not a real-time schedule.
			world.driver.process(STEP_FRAMES_3D, out.data());
			benchmark::DoNotOptimize(out.data());
		}
		for (AudioStreamPlayer3D *p : players) {
			p->queue_delete();
		}
		camera->queue_delete();
		world.scene->tree->idle(0.0f);
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AudioStreamPlayer3D_Step)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_OpenALSoft_Loopback3DStep(benchmark::State &state) {
	const int count = int(state.range(0));
	LPALCLOOPBACKOPENDEVICESOFT open_loopback = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
	LPALCRENDERSAMPLESSOFT render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
	if (!open_loopback || !render) {
		state.SkipWithError("OpenAL Soft's loopback extension missing");
		return;
	}
	ALCdevice *device = open_loopback(nullptr);
	// Key and value pairs closed by a 0. Stereo float output means two floats per frame, which
	// sizes out below.
	const ALCint attrs[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, 44100, ALC_HRTF_SOFT, ALC_FALSE, 0 };
	ALCcontext *context = device ? alcCreateContext(device, attrs) : nullptr;
	if (!context) {
		state.SkipWithError("no OpenAL loopback context");
		if (device) {
			alcCloseDevice(device);
		}
		return;
	}
	alcMakeContextCurrent(context);
	alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
	alListener3f(AL_POSITION, 0, 0, 0);
	const std::vector<int16_t> sine = positional_3d_sine(44100, 220);
	ALuint buffer = 0;
	alGenBuffers(1, &buffer);
	alBufferData(buffer, AL_FORMAT_MONO16, sine.data(), ALsizei(sine.size() * 2), 44100);
	std::vector<ALuint> sources(count);
	alGenSources(count, sources.data());
	for (int i = 0; i < count; i++) {
		alSourcei(sources[i], AL_BUFFER, ALint(buffer));
		alSourcei(sources[i], AL_LOOPING, AL_TRUE);
		alSourcef(sources[i], AL_GAIN, 0.063f); // -24 dB
		// With the default rolloff the gain beyond distance 1 is 1 / distance: source 0, about
		// 2.83 away, is scaled by about 0.35.
		alSourcef(sources[i], AL_REFERENCE_DISTANCE, 1);
		const Vector3 at = positional_3d_place(i, 0);
		alSource3f(sources[i], AL_POSITION, at.x, at.y, at.z);
		alSourcePlay(sources[i]);
	}
	std::vector<float> out(STEP_FRAMES_3D * 2);
	int step = 0;
	for (auto _ : state) {
		step++;
		for (int i = 0; i < count; i++) {
			const Vector3 at = positional_3d_place(i, step);
			alSource3f(sources[i], AL_POSITION, at.x, at.y, at.z);
		}
		render(device, out.data(), STEP_FRAMES_3D);
		benchmark::DoNotOptimize(out.data());
	}
	// Sources go before the buffer, since OpenAL refuses to delete a buffer still attached to a
	// source. The context is released before it is destroyed, and the device closes last.
	alDeleteSources(count, sources.data());
	alDeleteBuffers(1, &buffer);
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(context);
	alcCloseDevice(device);
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenALSoft_Loopback3DStep)->Arg(64)->Unit(benchmark::kMicrosecond);

QV_BENCH_RATIO("BM_AudioStreamPlayer3D_Step", "BM_OpenALSoft_Loopback3DStep");

} // namespace
