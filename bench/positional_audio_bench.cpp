// Positional 2D sound: 64 AudioStreamPlayer2D nodes, each looping a mono
// sine sample and moving a little every step, through one physics frame
// (the listener pass of each: area query, distance gain, pan) and one
// 1024-frame mix step, beside OpenAL Soft rendering the same 64 moving
// looping sources with a clamped linear distance model into a loopback
// device (its usual per-source panning and resampling). CPU time per step.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/audio/audio_stream_player_2d.h"
#include "scene/main/viewport.h"
#include "scene/resources/audio_stream_sample.h"
#include "servers/audio_server.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// Feeds one workload of moving sources to two mixers and times a step of each. On the engine side
// a step moves the players, iterates the tree and then pulls one block through the driver; on the
// OpenAL side it moves the sources and renders a block. Both sides take their samples and
// positions from the same two helpers, so a change there shifts both rows alike.
const int STEP_FRAMES = 1024;

// A driver with no device behind it: the benchmark calls process itself, on the thread that also
// runs the tree, so lock and unlock have nothing to guard.
class PositionalBenchDriver : public AudioDriver {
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

// The peak of 8000 is about a quarter of 16-bit full scale. At 44100 frames and 220 Hz the data
// holds 220 whole cycles and loops without a jump.
std::vector<int16_t> positional_sine(int p_frames, float p_hz) {
	std::vector<int16_t> out(p_frames);
	for (int i = 0; i < p_frames; i++) {
		out[i] = (int16_t)(8000 * std::sin(2 * M_PI * p_hz * i / 44100.0));
	}
	return out;
}

// Where source i is at step s: circling the screen centre (512, 300).
Vector2 positional_place(int p_index, int p_step) {
	const float a = p_index * 0.7f + p_step * 0.01f;
	// Radii run from 100 for source 0 to 1360 for source 63, so the outer circles leave the 1024 x
	// 600 screen.
	const float r = 100.0f + p_index * 20.0f;
	return Vector2(512 + r * std::cos(a), 300 + r * std::sin(a));
}

// The physics server before the scene (the root's world takes a space from
// it), the audio server with a driver the benchmark mixes through.
struct PositionalWorld {
	PositionalBenchDriver driver;
	Physics2DServerSW *physics = nullptr;
	BenchScene *scene = nullptr;
	AudioServer *audio = nullptr;

	PositionalWorld() {
		physics = memnew(Physics2DServerSW);
		physics->init();
		scene = new BenchScene;
		driver.set_singleton();
		audio = memnew(AudioServer);
		audio->init();
		// This size puts the screen centre at (512, 300), the centre of the circles and the place
		// of the OpenAL listener; change the three together.
		scene->tree->get_root()->set_size(Size2(1024, 600));
	}
	~PositionalWorld() {
		delete scene;
		memdelete(audio);
		physics->finish();
		memdelete(physics);
	}
};

void BM_AudioStreamPlayer2D_Step(benchmark::State &state) {
	const int count = int(state.range(0));
	PositionalWorld world;
	{
		const std::vector<int16_t> sine = positional_sine(44100, 220);
		PoolVector<uint8_t> bytes;
		// Two bytes per sample: 44100 samples become 88200 bytes, while the loop end below stays
		// at 44100.
		bytes.resize(sine.size() * 2);
		memcpy(bytes.write().ptr(), sine.data(), bytes.size());
		Ref<AudioStreamSample> sample(memnew(AudioStreamSample));
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		sample->set_mix_rate(44100);
		sample->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
		sample->set_loop_end(44100);
		sample->set_data(bytes);
		std::vector<AudioStreamPlayer2D *> players;
		for (int i = 0; i < count; i++) {
			AudioStreamPlayer2D *p = memnew(AudioStreamPlayer2D);
			p->set_stream(sample);
			p->set_volume_db(-24);
			p->set_position(positional_place(i, 0));
			world.scene->tree->get_root()->add_child(p);
			p->play();
			players.push_back(p);
		}
		std::vector<int32_t> out(STEP_FRAMES * 2);
		int step = 0;
		for (auto _ : state) {
			// Counted up first, because step 0 is where the players were placed before timing
			// began.
			step++;
			for (int i = 0; i < count; i++) {
				players[i]->set_position(positional_place(i, step));
			}
			world.scene->tree->iteration(1.0f / 60.0f);
			world.driver.process(STEP_FRAMES, out.data());
			benchmark::DoNotOptimize(out.data());
		}
		for (AudioStreamPlayer2D *p : players) {
			p->queue_delete();
		}
		// The queued deletions are left to this last idle pass, while the sample and the servers
		// still exist.
		world.scene->tree->idle(0.0f);
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AudioStreamPlayer2D_Step)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_OpenALSoft_LoopbackStep(benchmark::State &state) {
	const int count = int(state.range(0));
	LPALCLOOPBACKOPENDEVICESOFT open_loopback = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
	LPALCRENDERSAMPLESSOFT render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
	if (!open_loopback || !render) {
		state.SkipWithError("OpenAL Soft's loopback extension missing");
		return;
	}
	ALCdevice *device = open_loopback(nullptr);
	const ALCint attrs[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, 44100, 0 };
	// A null device gives a null context, so one test covers both failures and only a device that
	// did open is closed.
	ALCcontext *context = device ? alcCreateContext(device, attrs) : nullptr;
	if (!context) {
		state.SkipWithError("no OpenAL loopback context");
		if (device) {
			alcCloseDevice(device);
		}
		return;
	}
	alcMakeContextCurrent(context);
	alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
	alListener3f(AL_POSITION, 512, 300, 0);
	const std::vector<int16_t> sine = positional_sine(44100, 220);
	ALuint buffer = 0;
	alGenBuffers(1, &buffer);
	alBufferData(buffer, AL_FORMAT_MONO16, sine.data(), ALsizei(sine.size() * 2), 44100);
	std::vector<ALuint> sources(count);
	alGenSources(count, sources.data());
	for (int i = 0; i < count; i++) {
		alSourcei(sources[i], AL_BUFFER, ALint(buffer));
		alSourcei(sources[i], AL_LOOPING, AL_TRUE);
		alSourcef(sources[i], AL_GAIN, 0.063f); // -24 dB
		alSourcef(sources[i], AL_REFERENCE_DISTANCE, 1);
		// With the default rolloff, gain falls in a straight line from 1 at distance 1 to 0 at
		// 2000: source 0 at 100 gets about 0.95, source 63 at 1360 about 0.32.
		alSourcef(sources[i], AL_MAX_DISTANCE, 2000);
		const Vector2 at = positional_place(i, 0);
		alSource3f(sources[i], AL_POSITION, at.x, at.y, 0);
		alSourcePlay(sources[i]);
	}
	std::vector<float> out(STEP_FRAMES * 2);
	int step = 0;
	for (auto _ : state) {
		step++;
		for (int i = 0; i < count; i++) {
			const Vector2 at = positional_place(i, step);
			alSource3f(sources[i], AL_POSITION, at.x, at.y, 0);
		}
		// The loopback device renders only on request, so the whole mixing cost falls inside this
		// call.
		render(device, out.data(), STEP_FRAMES);
		benchmark::DoNotOptimize(out.data());
	}
	alDeleteSources(count, sources.data());
	alDeleteBuffers(1, &buffer);
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(context);
	alcCloseDevice(device);
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenALSoft_LoopbackStep)->Arg(64)->Unit(benchmark::kMicrosecond);

QV_BENCH_RATIO("BM_AudioStreamPlayer2D_Step", "BM_OpenALSoft_LoopbackStep");

} // namespace
