/*
 * Lets scripts reach the engine object by name: ClassDB finds the method bound in _bind_methods,
 * and that method forwards to Engine through engine(), with arguments and results passed on
 * unchanged save for the cast in get_frames_drawn. get_main_loop asks OS instead. Nothing is
 * cached here, so a getter reports what the engine answers at the moment of the call. The
 * constructor and destructor keep the singleton pointer, which the forwarding methods do not use.
 */
#include "core/bind/engine_bind.h"

#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"

// The engine object; made before the core types and freed after them.
static Engine *engine() {
	// Looked up at each call and used without a null test, which relies on the lifetimes given
	// above.
	return Engine::get_singleton();
}

_Engine::_Engine() {
	if (!singleton) {
		singleton = this;
	}
}

_Engine::~_Engine() {
	// An instance that is not the singleton fails this test, so freeing it leaves the pointer on
	// the first one. Once the first dies the pointer is null, and the next instance made takes its
	// place.
	if (singleton == this) {
		singleton = nullptr;
	}
}

// No range is checked at this level and nothing is returned: read the getter to see what Engine
// holds after the call.
void _Engine::set_iterations_per_second(int p_ips) {
	engine()->set_iterations_per_second(p_ips);
}

int _Engine::get_iterations_per_second() const {
	return engine()->get_iterations_per_second();
}

void _Engine::set_physics_jitter_fix(float p_threshold) {
	engine()->set_physics_jitter_fix(p_threshold);
}

float _Engine::get_physics_jitter_fix() const {
	return engine()->get_physics_jitter_fix();
}

float _Engine::get_physics_interpolation_fraction() const {
	return engine()->get_physics_interpolation_fraction();
}

void _Engine::set_target_fps(int p_fps) {
	engine()->set_target_fps(p_fps);
}

int _Engine::get_target_fps() const {
	return engine()->get_target_fps();
}

void _Engine::set_time_scale(float p_scale) {
	engine()->set_time_scale(p_scale);
}

float _Engine::get_time_scale() {
	return engine()->get_time_scale();
}

// The cast keeps the low 32 bits: at a count of 2147483648 a script reads -2147483648.
// get_physics_frames and get_idle_frames return 64 bits instead.
int _Engine::get_frames_drawn() {
	// Scripts written for 32-bit counters expect it to wrap.
	return (int)engine()->get_frames_drawn();
}

float _Engine::get_frames_per_second() const {
	return engine()->get_frames_per_second();
}

uint64_t _Engine::get_physics_frames() const {
	return engine()->get_physics_frames();
}

uint64_t _Engine::get_idle_frames() const {
	return engine()->get_idle_frames();
}

MainLoop *_Engine::get_main_loop() const {
	return OS::get_singleton()->get_main_loop();
}

Dictionary _Engine::get_version_info() const {
	return engine()->get_version_info();
}

Dictionary _Engine::get_author_info() const {
	return engine()->get_author_info();
}

Array _Engine::get_copyright_info() const {
	return engine()->get_copyright_info();
}

Dictionary _Engine::get_donor_info() const {
	return engine()->get_donor_info();
}

Dictionary _Engine::get_license_info() const {
	return engine()->get_license_info();
}

String _Engine::get_license_text() const {
	return engine()->get_license_text();
}

bool _Engine::is_in_physics_frame() const {
	return engine()->is_in_physics_frame();
}

bool _Engine::has_singleton(const String &p_name) const {
	return engine()->has_singleton(p_name);
}

// Bound to scripts as get_singleton; in C++ that name already belongs to the static accessor for
// the _Engine instance itself.
Object *_Engine::get_singleton_object(const String &p_name) const {
	return engine()->get_singleton_object(p_name);
}

void _Engine::set_editor_hint(bool p_enabled) {
	engine()->set_editor_hint(p_enabled);
}

bool _Engine::is_editor_hint() const {
	return engine()->is_editor_hint();
}

void _Engine::_bind_methods() {
	ClassDB::bind_method("set_iterations_per_second", &_Engine::set_iterations_per_second);
	ClassDB::bind_method("get_iterations_per_second", &_Engine::get_iterations_per_second);
	ClassDB::bind_method("set_physics_jitter_fix", &_Engine::set_physics_jitter_fix);
	ClassDB::bind_method("get_physics_jitter_fix", &_Engine::get_physics_jitter_fix);
	ClassDB::bind_method("get_physics_interpolation_fraction", &_Engine::get_physics_interpolation_fraction);
	ClassDB::bind_method("set_target_fps", &_Engine::set_target_fps);
	ClassDB::bind_method("get_target_fps", &_Engine::get_target_fps);
	ClassDB::bind_method("set_time_scale", &_Engine::set_time_scale);
	ClassDB::bind_method("get_time_scale", &_Engine::get_time_scale);
	ClassDB::bind_method("get_frames_drawn", &_Engine::get_frames_drawn);
	ClassDB::bind_method("get_frames_per_second", &_Engine::get_frames_per_second);
	ClassDB::bind_method("get_physics_frames", &_Engine::get_physics_frames);
	ClassDB::bind_method("get_idle_frames", &_Engine::get_idle_frames);
	ClassDB::bind_method("get_main_loop", &_Engine::get_main_loop);
	ClassDB::bind_method("get_version_info", &_Engine::get_version_info);
	ClassDB::bind_method("get_author_info", &_Engine::get_author_info);
	ClassDB::bind_method("get_copyright_info", &_Engine::get_copyright_info);
	ClassDB::bind_method("get_donor_info", &_Engine::get_donor_info);
	ClassDB::bind_method("get_license_info", &_Engine::get_license_info);
	ClassDB::bind_method("get_license_text", &_Engine::get_license_text);
	ClassDB::bind_method("is_in_physics_frame", &_Engine::is_in_physics_frame);
	ClassDB::bind_method("has_singleton", &_Engine::has_singleton);
	ClassDB::bind_method("get_singleton", &_Engine::get_singleton_object);
	ClassDB::bind_method("set_editor_hint", &_Engine::set_editor_hint);
	ClassDB::bind_method("is_editor_hint", &_Engine::is_editor_hint);

	// Each row ties a property to a setter and a getter by the names bound above, so renaming a
	// method means changing both places. The type has to agree with the setter's parameter: REAL
	// for the float of set_time_scale, INT for the int of set_target_fps. Values without a setter,
	// such as the frame counters, stay plain methods.
	static const struct {
		Variant::Type type;
		const char *name;
		const char *setter;
		const char *getter;
	} properties[] = {
		{ Variant::BOOL, "editor_hint", "set_editor_hint", "is_editor_hint" },
		{ Variant::INT, "iterations_per_second", "set_iterations_per_second", "get_iterations_per_second" },
		{ Variant::INT, "target_fps", "set_target_fps", "get_target_fps" },
		{ Variant::REAL, "time_scale", "set_time_scale", "get_time_scale" },
		{ Variant::REAL, "physics_jitter_fix", "set_physics_jitter_fix", "get_physics_jitter_fix" },
	};
	for (const auto &prop : properties) {
		ClassDB::add_property("_Engine", PropertyInfo(prop.type, prop.name), prop.setter, prop.getter);
	}
}
