#ifndef QV_ENGINE_H
#define QV_ENGINE_H

// STAND-IN until the Engine singleton is built: the two timing values the
// OS frame pacing reads, and the named singletons scripts reach. Start-up
// sets them; one instance at most.

#include "core/base/typedefs.h"
#include "core/object/object.h"
#include "core/templates/list.h"
#include "core/templates/map.h"

class Engine {
public:
	// A named singleton: not owned; the name may be empty, the object null.
	struct Singleton {
		StringName name;
		Object *ptr = nullptr;

		Singleton(const StringName &p_name = StringName(), Object *p_ptr = nullptr) :
				name(p_name), ptr(p_ptr) {}
	};

private:
	static Engine *singleton;

	uint32_t frame_delay = 0; // fixed sleep per frame, milliseconds
	int target_fps = 0; // 0 or less: no target
	List<Singleton> singletons; // in order of addition
	Map<StringName, Object *> singleton_map; // the same, by name (the last addition wins)

public:
	static Engine *get_singleton() { return singleton; }

	void set_frame_delay(uint32_t p_msec) { frame_delay = p_msec; }
	uint32_t get_frame_delay() const { return frame_delay; }
	void set_target_fps(int p_fps) { target_fps = p_fps; }
	int get_target_fps() const { return target_fps; }

	// Appends the record and maps its name to its object; nothing is checked.
	void add_singleton(const Singleton &p_singleton);
	bool has_singleton(const String &p_name) const;
	// The object of a name; null, with a report, when the name is unknown.
	Object *get_singleton_object(const String &p_name) const;

	Engine();
	~Engine();
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;
};

#endif // QV_ENGINE_H
