#ifndef QV_ENGINE_BIND_H
#define QV_ENGINE_BIND_H

// _Engine: the script singleton "Engine", the scripts' face of the Engine
// object: the physics rate and jitter fix, the frame-rate cap, the time
// scale, the frame counters, the named singletons, the running main loop and
// the version, author, donor, copyright and licence information. No state of
// its own; every value lives in Engine (or the OS, for the main loop).
//
// The first instance is the singleton until it is destroyed; instances made
// later by name (a script's ClassDB.instance("_Engine")) leave the pointer
// alone: moved to such an instance, the pointer would name a freed object
// once the script frees it, for every native caller of get_singleton().

#include "core/object/object.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

class MainLoop;

class _Engine : public Object {
	QVCLASS(_Engine, Object);

protected:
	static void _bind_methods();

public:
	static inline _Engine *singleton = nullptr; // the start-up instance while it lives
	static _Engine *get_singleton() { return singleton; }

	void set_iterations_per_second(int p_ips);
	int get_iterations_per_second() const;
	void set_physics_jitter_fix(float p_threshold);
	float get_physics_jitter_fix() const;
	float get_physics_interpolation_fraction() const;
	void set_target_fps(int p_fps);
	int get_target_fps() const;
	void set_time_scale(float p_scale);
	float get_time_scale();
	int get_frames_drawn();
	float get_frames_per_second() const;
	uint64_t get_physics_frames() const;
	uint64_t get_idle_frames() const;
	MainLoop *get_main_loop() const;
	Dictionary get_version_info() const;
	Dictionary get_author_info() const;
	Array get_copyright_info() const;
	Dictionary get_donor_info() const;
	Dictionary get_license_info() const;
	String get_license_text() const;
	bool is_in_physics_frame() const;
	bool has_singleton(const String &p_name) const;
	Object *get_singleton_object(const String &p_name) const;
	void set_editor_hint(bool p_enabled);
	bool is_editor_hint() const;

	_Engine();
	~_Engine() override;
};

#endif // QV_ENGINE_BIND_H
