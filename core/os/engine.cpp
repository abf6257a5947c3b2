#include "core/os/engine.h"

Engine *Engine::singleton = nullptr;

void Engine::add_singleton(const Singleton &p_singleton) {
	singletons.push_back(p_singleton);
	singleton_map[p_singleton.name] = p_singleton.ptr;
}

bool Engine::has_singleton(const String &p_name) const {
	return singleton_map.has(p_name);
}

Object *Engine::get_singleton_object(const String &p_name) const {
	const Map<StringName, Object *>::Element *E = singleton_map.find(p_name);
	ERR_FAIL_COND_V(!E, NULL);
	return E->value();
}

Engine::Engine() {
	singleton = this;
}

Engine::~Engine() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
