#include "platform/javascript/api/api.h"

#include "core/base/memory.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "platform/javascript/api/javascript_singleton.h"

static JavaScript *javascript_eval = nullptr; // owned between registration and clean-up

void register_javascript_api() {
	ClassDB::register_virtual_class<JavaScript>();
	javascript_eval = memnew(JavaScript);
	Engine *engine = Engine::get_singleton();
	// Registered before the engine exists, the singleton would be added
	// through null: a crash.
	ERR_FAIL_NULL(engine);
	engine->add_singleton(Engine::Singleton("JavaScript", javascript_eval));
}

void unregister_javascript_api() {
	if (javascript_eval) {
		memdelete(javascript_eval);
		javascript_eval = nullptr;
	}
}
