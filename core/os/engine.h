#ifndef QV_ENGINE_H
#define QV_ENGINE_H

// Engine: the process-wide state of the engine core that is neither a
// setting nor part of a server: the physics rate and its jitter allowance,
// the frame-rate cap, the time scale, the frame counters the frame loop
// advances, the timing values of the current frame, the named singletons
// through which scripts reach the engine's services, and the version,
// author, donor, copyright and licence information.
//
// One instance, made early in start-up and kept in Engine::singleton until
// it is destroyed. It
// sits in the os layer because the OS frame pacing and the input singleton
// read it; it needs nothing above the object model. No lock. The values the
// frame loop advances every frame are relaxed atomics, as script threads
// read them while the loop runs; such a reader may see a counter from the
// previous frame, and the values of one frame need not agree with each
// other. So are the settings the loop reads every frame and script threads
// may change meanwhile (physics rate, jitter allowance, frame-rate cap,
// time scale): a frame may still run with the value from before a change.
// The rest is written on the main thread, by set-up and the frame loop.

#include "core/object/object.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

#include <atomic>

class Engine {
public:
	// A named singleton: not owned; the name may be empty, the object null.
	struct Singleton {
		StringName name;
		Object *ptr = nullptr;
		// ptr's instance id when named (0 for null): an object is known as a
		// singleton by it, never by its address, which a later object may be
		// given once a named one is freed.
		ObjectID id = 0;

		Singleton(const StringName &p_name = StringName(), Object *p_ptr = nullptr) :
				name(p_name), ptr(p_ptr), id(p_ptr ? p_ptr->get_instance_id() : ObjectID(0)) {}
	};

private:
	// Frames the rendering server drew; counted on the main thread and read
	// by the renderer on the render thread too.
	std::atomic<uint64_t> frames_drawn{ 0 };
	uint32_t frame_delay = 0; // fixed pause after every frame, ms
	std::atomic<uint64_t> frame_ticks{ 0 }; // clock at the start of this frame, µs
	std::atomic<float> frame_step{ 0 }; // unscaled idle step of this frame, s

	std::atomic<int> iterations_per_second{ 60 }; // physics steps per second; at least 1
	std::atomic<float> physics_jitter_fix{ 0.5f }; // in physics steps; never negative, never NaN
	std::atomic<float> frames_per_second{ 1 }; // frames in the last measuring window
	std::atomic<int> target_fps{ 0 }; // frame-rate cap, 0 for none; never negative
	std::atomic<float> time_scale{ 1.0f };
	bool use_pixel_snap = false;
	std::atomic<uint64_t> physics_frames{ 0 };
	std::atomic<float> physics_interpolation_fraction{ 0.0f }; // how far this frame lies into the physics step after the last one run, 0 to 1
	std::atomic<uint64_t> idle_frames{ 0 };
	std::atomic<bool> in_physics_frame{ false }; // set only while the frame loop runs physics steps

	List<Singleton> singletons; // in order of addition
	Map<StringName, Object *> singleton_map; // the same, by name (the last addition wins)

	bool editor_hint = false; // always false in the run-time

	static Engine *singleton;

public:
	static Engine *get_singleton() { return singleton; }

	virtual void set_iterations_per_second(int p_ips);
	virtual int get_iterations_per_second() const { return iterations_per_second.load(std::memory_order_relaxed); }
	// Negative values are stored as 0.
	virtual void set_target_fps(int p_fps) { target_fps.store(p_fps > 0 ? p_fps : 0, std::memory_order_relaxed); }
	virtual int get_target_fps() const { return target_fps.load(std::memory_order_relaxed); }
	virtual float get_frames_per_second() const { return frames_per_second.load(std::memory_order_relaxed); }

	// NaN is stored as 0 too: with NaN every correction of the step count
	// falls to no steps, and physics runs at half its rate or less.
	void set_physics_jitter_fix(float p_threshold) { physics_jitter_fix.store(p_threshold > 0 ? p_threshold : 0, std::memory_order_relaxed); }
	float get_physics_jitter_fix() const { return physics_jitter_fix.load(std::memory_order_relaxed); }

	uint64_t get_frames_drawn() const { return frames_drawn.load(std::memory_order_relaxed); }
	uint64_t get_physics_frames() const { return physics_frames.load(std::memory_order_relaxed); }
	uint64_t get_idle_frames() const { return idle_frames.load(std::memory_order_relaxed); }
	bool is_in_physics_frame() const { return in_physics_frame.load(std::memory_order_relaxed); }
	uint64_t get_frame_ticks() const { return frame_ticks.load(std::memory_order_relaxed); }
	float get_frame_step() const { return frame_step.load(std::memory_order_relaxed); }
	float get_physics_interpolation_fraction() const { return physics_interpolation_fraction.load(std::memory_order_relaxed); }

	void set_time_scale(float p_scale) { time_scale.store(p_scale, std::memory_order_relaxed); }
	float get_time_scale() const { return time_scale.load(std::memory_order_relaxed); }

	void set_frame_delay(uint32_t p_msec) { frame_delay = p_msec; }
	uint32_t get_frame_delay() const { return frame_delay; }

	void set_use_pixel_snap(bool p_enable) { use_pixel_snap = p_enable; }
	bool get_use_pixel_snap() const { return use_pixel_snap; }

	// The run-time never runs inside the editor; setting it does nothing.
	void set_editor_hint(bool p_enabled) {}
	bool is_editor_hint() const { return editor_hint; }

	// Appends the record and maps its name to its object; nothing is checked.
	void add_singleton(const Singleton &p_singleton);
	// Appends every record, in order of addition, after what the list holds.
	void get_singletons(List<Singleton> *p_singletons);
	bool has_singleton(const String &p_name) const;
	// The object of a name; null, with a report, when the name is unknown.
	Object *get_singleton_object(const String &p_name) const;
	// The name the object was added under (the first one), or an empty name.
	StringName get_singleton_name(const Object *p_object) const;

	Dictionary get_version_info() const;
	Dictionary get_author_info() const;
	Array get_copyright_info() const;
	Dictionary get_donor_info() const;
	Dictionary get_license_info() const;
	String get_license_text() const;
	// One null-terminated name list as an Array of Strings.
	static Array array_from_info(const char *const *p_info_list);

	// Frame-loop writers. The only writer is the main thread, so an
	// increment needs no read-modify-write.
	void _set_frame_ticks(uint64_t p_ticks) { frame_ticks.store(p_ticks, std::memory_order_relaxed); }
	void _set_frame_step(float p_step) { frame_step.store(p_step, std::memory_order_relaxed); }
	void _set_physics_interpolation_fraction(float p_fraction) { physics_interpolation_fraction.store(p_fraction, std::memory_order_relaxed); }
	void _set_in_physics_frame(bool p_in_physics) { in_physics_frame.store(p_in_physics, std::memory_order_relaxed); }
	void _add_physics_frame() { physics_frames.store(get_physics_frames() + 1, std::memory_order_relaxed); }
	void _add_idle_frame() { idle_frames.store(get_idle_frames() + 1, std::memory_order_relaxed); }
	void _add_frame_drawn() { frames_drawn.fetch_add(1, std::memory_order_relaxed); }
	void _set_frames_per_second(float p_fps) { frames_per_second.store(p_fps, std::memory_order_relaxed); }

	Engine();
	virtual ~Engine();
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;
};

#endif // QV_ENGINE_H
