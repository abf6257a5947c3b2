#include "core/register_core_types.h"

#include "core/object/class_db.h"
#include "core/string/core_string_names.h"
#include "core/object/func_ref.h"
#include "core/classes/random_number_generator.h"
#include "core/io/pck_packer.h"
#include "core/object/resource.h"
#include "core/object/script_language.h"
#include "core/object/undo_redo.h"
#include "core/os/main_loop.h"
#include "core/variant/global_constants.h"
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
	ClassDB::register_class<PCKPacker>();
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
