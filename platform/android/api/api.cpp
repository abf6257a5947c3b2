#include "platform/android/api/api.h"

#include "core/base/memory.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "platform/android/api/java_class_wrapper.h"
#include "platform/android/api/jni_singleton.h"

static JavaClassWrapper *java_class_wrapper = nullptr; // owned between registration and clean-up

void register_android_api() {
	java_class_wrapper = memnew(JavaClassWrapper);
	ClassDB::register_class<JNISingleton>();
	ClassDB::register_class<JavaClass>();
	ClassDB::register_class<JavaClassWrapper>();
	Engine *engine = Engine::get_singleton();
	// Registered before the engine exists, the singleton would be added
	// through null: a crash.
	ERR_FAIL_NULL(engine);
	engine->add_singleton(Engine::Singleton("JavaClassWrapper", java_class_wrapper));
}

void unregister_android_api() {
	if (java_class_wrapper) {
		memdelete(java_class_wrapper);
		java_class_wrapper = nullptr;
	}
}
