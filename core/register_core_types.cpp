#include "core/register_core_types.h"

#include "core/object/class_db.h"
#include "core/string/core_string_names.h"
#include "core/object/func_ref.h"
#include "core/classes/a_star.h"
#include "core/classes/a_star_2d.h"
#include "core/classes/expression.h"
#include "core/input_map.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/classes/random_number_generator.h"
#include "core/object/resource.h"
#include "core/object/script_language.h"
#include "core/object/undo_redo.h"
#include "core/os/main_loop.h"
#include "core/variant/global_constants.h"
#include "core/variant/variant_call.h"
#include "core/base/memory.h"
#include "core/base/mutex.h"
#include "core/templates/pool_vector.h"
#include "core/string/string_name.h"

void register_core_types() {
	// The locks of the object registry and the resource cache come first.
	ObjectDB::setup();
	ResourceCache::setup();

	// Then the pooled-array table: nothing after may hold a pool array without it.
	MemoryPool::setup();
	if (!_global_mutex) {
		_global_mutex = Mutex::create();
	}

	// Before any name is interned.
	StringName::setup();

	register_global_constants();
	register_variant_methods();

	// After the global constants and the built-in type methods, before any class.
	if (!CoreStringNames::singleton) {
		CoreStringNames::singleton = memnew(CoreStringNames);
	}

	// The class registry's lock before any class registers.
	ClassDB::init();

	// The order matters: a registration first registers the ancestors not yet
	// known, and the resource extensions follow from which class comes first.
	ClassDB::register_class<Object>();
	ClassDB::register_class<Reference>();
	ClassDB::register_class<WeakRef>();
	ClassDB::register_class<Resource>();
	ClassDB::register_virtual_class<Script>();
	ClassDB::register_class<FuncRef>();
	ClassDB::register_class<UndoRedo>();
	ClassDB::register_class<RandomNumberGenerator>();
	ClassDB::register_class<MainLoop>();
	ClassDB::register_class<AStar>();
	ClassDB::register_class<AStar2D>();
	ClassDB::register_class<Expression>();

	ClassDB::register_virtual_class<InputEvent>();
	ClassDB::register_virtual_class<InputEventWithModifiers>();
	ClassDB::register_class<InputEventKey>();
	ClassDB::register_virtual_class<InputEventMouse>();
	ClassDB::register_class<InputEventMouseButton>();
	ClassDB::register_class<InputEventMouseMotion>();
	ClassDB::register_class<InputEventJoypadButton>();
	ClassDB::register_class<InputEventJoypadMotion>();
	ClassDB::register_class<InputEventScreenDrag>();
	ClassDB::register_class<InputEventScreenTouch>();
	ClassDB::register_class<InputEventAction>();
	ClassDB::register_virtual_class<InputEventGesture>();
	ClassDB::register_class<InputEventMagnifyGesture>();
	ClassDB::register_class<InputEventPanGesture>();
	ClassDB::register_class<InputEventMIDI>();

	// Scripts see Input but cannot create one; the action map they may.
	ClassDB::register_virtual_class<Input>();
	ClassDB::register_class<InputMap>();
}

void unregister_core_types() {
	// Default values may hold objects: they go before the leak check.
	ResourceCache::clear();
	// The global script classes hold names; they go with the languages.
	ScriptServer::clear_global_classes();
	ClassDB::cleanup_defaults();
	ObjectDB::cleanup();
	ClassDB::cleanup();

	// After the class registry and the resource cache are torn down.
	if (CoreStringNames::singleton) {
		memdelete(CoreStringNames::singleton);
		CoreStringNames::singleton = nullptr;
	}

	unregister_variant_methods();
	unregister_global_constants();

	// After every other holder of names is gone.
	StringName::cleanup();

	if (_global_mutex) {
		Mutex *m = _global_mutex;
		_global_mutex = nullptr;
		memdelete(m);
	}
	MemoryPool::cleanup();
}
