#include "core/register_core_types.h"

#include "core/object/class_db.h"
#include "core/string/core_string_names.h"
#include "core/object/func_ref.h"
#include "core/classes/a_star.h"
#include "core/classes/a_star_2d.h"
#include "core/classes/expression.h"
#include "core/classes/expression_value_bytes.h"
#include "core/variant/variant_call.h"
#include "core/input_map.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/classes/random_number_generator.h"
#include "core/classes/triangle_mesh.h"
#include "core/io/config_file.h"
#include "core/io/compression.h"
#include "core/io/marshalls.h"
#include "core/io/pck_packer.h"
#include "core/io/packed_data_container.h"
#include "core/io/xml_parser.h"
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

// PoolByteArray.compress and decompress reach the io layer's codecs
// through these; a mode number from a script is checked before it becomes a
// Compression::Mode.
static bool _compression_mode_valid(int p_mode) {
	return p_mode >= Compression::MODE_FASTLZ && p_mode <= Compression::MODE_GZIP;
}

static int _pool_max_compressed_size(int p_src_size, int p_mode) {
	return _compression_mode_valid(p_mode) ? Compression::get_max_compressed_buffer_size(p_src_size, (Compression::Mode)p_mode) : -1;
}

static int _pool_compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, int p_mode) {
	return _compression_mode_valid(p_mode) ? Compression::compress(p_dst, p_src, p_src_size, (Compression::Mode)p_mode) : -1;
}

static int _pool_decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, int p_mode) {
	return _compression_mode_valid(p_mode) ? Compression::decompress(p_dst, p_dst_max_size, p_src, p_src_size, (Compression::Mode)p_mode) : -1;
}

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
	ClassDB::register_class<TriangleMesh>();
	ClassDB::register_class<PCKPacker>();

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

	ClassDB::register_class<EncodedObjectAsID>();
	// var2bytes and bytes2var of expressions use the binary value encoding.
	ExpressionValueBytes::encode = encode_variant;
	ExpressionValueBytes::decode = decode_variant;
	VariantCompressionHooks compression;
	compression.get_max_compressed_buffer_size = _pool_max_compressed_size;
	compression.compress = _pool_compress;
	compression.decompress = _pool_decompress;
	set_variant_compression_hooks(compression);
	ClassDB::register_class<ConfigFile>();
	ClassDB::register_class<XMLParser>();
	ClassDB::register_class<PackedDataContainer>();
	ClassDB::register_virtual_class<PackedDataContainerRef>();
}

void unregister_core_types() {
	set_variant_compression_hooks(VariantCompressionHooks());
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
