/*
 * Brings the engine core up and takes it down through three entry points. register_core_types sets
 * up the base tables, installs the hooks by which lower layers reach settings, translations and
 * codecs, registers classes and format handlers, and creates the wrapper objects.
 * register_core_singletons follows it, registers the classes of those wrappers and publishes them
 * by name in Engine. unregister_core_types joins the script threads first and then dismantles
 * objects, formats, classes and names. File-level pointers carry the objects from set-up to
 * teardown.
 */
#include "core/register_core_types.h"

#include "core/base/memory.h"
#include "core/base/mutex.h"
#include "core/bind/core_bind.h"
#include "core/classes/a_star.h"
#include "core/classes/a_star_2d.h"
#include "core/classes/expression.h"
#include "core/classes/expression_value_bytes.h"
#include "core/classes/image.h"
#include "core/classes/random_number_generator.h"
#include "core/classes/triangle_mesh.h"
#include "core/config/project_settings.h"
#include "core/config/translation.h"
#include "core/config/translation_server.h"
#include "core/os/input_map.h"
#include "core/io/compression.h"
#include "core/io/config_file.h"
#include "core/io/crypto.h"
#include "core/io/dtls_server.h"
#include "core/io/hashing_context.h"
#include "core/io/http_client.h"
#include "core/io/image_loader.h"
#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/io/multiplayer_api.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/io/packed_data_container.h"
#include "core/io/packet_peer.h"
#include "core/io/pck_packer.h"
#include "core/io/packet_peer_dtls.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/config/translation_loader_po.h"
#include "core/io/udp_server.h"
#include "core/io/xml_parser.h"
#include "core/object/class_db.h"
#include "core/object/func_ref.h"
#include "core/object/resource.h"
#include "core/object/script_language.h"
#include "core/object/undo_redo.h"
#include "core/os/engine.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/string/core_string_names.h"
#include "core/string/string_name.h"
#include "core/templates/pool_vector.h"
#include "core/variant/global_constants.h"
#include "core/variant/variant_call.h"
#include "core/variant/variant_parser.h"

// The core format objects, kept alive between registration and teardown
// (the registries hold references of their own). They are held from the
// heap, not by statics: a process that ends through exit() before teardown
// (every early end of set-up) destroys its statics after the object
// database's tables, and a static's last reference would free its object
// into them. Left to the process's end, the objects are simply not freed.
struct CoreFormats {
	Ref<TranslationLoaderPO> po;
	Ref<ResourceFormatSaverBinary> saver_binary;
	Ref<ResourceFormatLoaderBinary> loader_binary;
	Ref<ResourceFormatImporter> importer;
	Ref<ResourceFormatLoaderImage> image;
	Ref<ResourceFormatSaverCrypto> saver_crypto;
	Ref<ResourceFormatLoaderCrypto> loader_crypto;
};
static CoreFormats *core_formats = nullptr; // from registration to teardown

// Resource("path") in value text read without a resolver: no type hint, cache used.
static RES _load_resource_path(const String &p_path) {
	return ResourceLoader::load(p_path);
}

// The path is localized before the test, so the answer depends on its localized form and not on
// how the value text spelled it.
static bool _is_game_path(const String &p_path) {
	return ResourceLoader::is_path_trusted(ResourceLoader::localize(p_path));
}

// The resource loader's ways up to the settings, the translations and the OS.
static String _loader_localize_path(const String &p_path) {
	// Without project settings there is nothing to localize against, and the path goes back
	// unchanged.
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->localize_path(p_path) : p_path;
}

static String _loader_get_locale() {
	const TranslationServer *translations = TranslationServer::get_singleton();
	return translations ? translations->get_locale() : String();
}

static bool _loader_has_feature(const String &p_feature) {
	OS *os = OS::get_singleton();
	return os && os->has_feature(p_feature);
}

// Writes r_value only when the setting exists. On false the caller's variable keeps what it held,
// so a default put there beforehand survives.
static bool _loader_get_setting(const String &p_name, Variant &r_value) {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting(p_name)) {
		return false;
	}
	r_value = settings->get_setting(p_name);
	return true;
}

// The wrappers look their singletons up at the time of each call, not here. That is why the hooks
// can go in early in register_core_types, before settings or translations exist, and still find
// them later.
static void _install_loader_hooks() {
	ResourceLoaderHooks hooks;
	hooks.localize_path = _loader_localize_path;
	hooks.get_locale = _loader_get_locale;
	hooks.get_language_code = TranslationServer::get_language_code;
	hooks.has_feature = _loader_has_feature;
	hooks.get_setting = _loader_get_setting;
	ResourceLoader::set_hooks(hooks);
}

static IP *ip = nullptr; // the host-name resolver; null when the platform offers none

// The platform name in HTTP requests' default User-Agent.
static String _http_platform_name() {
	OS *os = OS::get_singleton();
	return os ? os->get_name() : String("X11");
}

// The objects behind the script-visible core singletons, owned here.
static _Geometry *_geometry = nullptr;
static _ResourceLoader *_resource_loader = nullptr;
static _ResourceSaver *_resource_saver = nullptr;
static _OS *_os = nullptr;
static _Engine *_engine = nullptr;
static _ClassDB *_classdb = nullptr;
static _Marshalls *_marshalls = nullptr;
static _JSON *_json = nullptr;

// PoolByteArray.compress and decompress reach the io layer's codecs
// through these; the codecs report a mode they do not know themselves.
static int _pool_max_compressed_size(int p_src_size, int p_mode) {
	return Compression::get_max_compressed_buffer_size(p_src_size, (Compression::Mode)p_mode);
}

static int _pool_compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, int p_mode) {
	return Compression::compress(p_dst, p_src, p_src_size, (Compression::Mode)p_mode);
}

static int _pool_decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, int p_mode) {
	return Compression::decompress(p_dst, p_dst_max_size, p_src, p_src_size, (Compression::Mode)p_mode);
}

// The value layer's ways down to the io layer's encodings and codecs.
static void _install_value_hooks() {
	// var2bytes and bytes2var of expressions use the binary value encoding.
	ExpressionValueBytes::encode = encode_variant;
	ExpressionValueBytes::decode = decode_variant;
	VariantCompressionHooks compression;
	compression.get_max_compressed_buffer_size = _pool_max_compressed_size;
	compression.compress = _pool_compress;
	compression.decompress = _pool_decompress;
	set_variant_compression_hooks(compression);
	// Key names in the older input event text form.
	VariantParser::set_key_code_lookup(key_code_lookup);
	VariantParser::set_resource_path_loader(_load_resource_path);
	VariantParser::set_game_path_test(_is_game_path);
}

typedef void (*RegisterFunc)();

// The core classes, in registration order.
static const RegisterFunc core_classes_before_crypto_formats[] = {
	&ClassDB::register_class<Object>,
	&ClassDB::register_virtual_class<Script>,
	&ClassDB::register_class<Reference>,
	&ClassDB::register_class<WeakRef>,
	&ClassDB::register_class<Resource>,
	&ClassDB::register_class<Image>,
	&ClassDB::register_virtual_class<InputEvent>,
	&ClassDB::register_virtual_class<InputEventWithModifiers>,
	&ClassDB::register_class<InputEventKey>,
	&ClassDB::register_virtual_class<InputEventMouse>,
	&ClassDB::register_class<InputEventMouseButton>,
	&ClassDB::register_class<InputEventMouseMotion>,
	&ClassDB::register_class<InputEventJoypadButton>,
	&ClassDB::register_class<InputEventJoypadMotion>,
	&ClassDB::register_class<InputEventScreenDrag>,
	&ClassDB::register_class<InputEventScreenTouch>,
	&ClassDB::register_class<InputEventAction>,
	&ClassDB::register_virtual_class<InputEventGesture>,
	&ClassDB::register_class<InputEventMagnifyGesture>,
	&ClassDB::register_class<InputEventPanGesture>,
	&ClassDB::register_class<InputEventMIDI>,
	&ClassDB::register_class<FuncRef>,
	&ClassDB::register_virtual_class<StreamPeer>,
	&ClassDB::register_class<StreamPeerBuffer>,
	&ClassDB::register_class<StreamPeerTCP>,
	&ClassDB::register_class<TCP_Server>,
	&ClassDB::register_class<PacketPeerUDP>,
	&ClassDB::register_class<UDPServer>,
	&ClassDB::register_custom_instance_class<PacketPeerDTLS>,
	&ClassDB::register_custom_instance_class<DTLSServer>,
	&ClassDB::register_class<HashingContext>,
	&ClassDB::register_custom_instance_class<X509Certificate>,
	&ClassDB::register_custom_instance_class<CryptoKey>,
	&ClassDB::register_custom_instance_class<Crypto>,
	&ClassDB::register_custom_instance_class<StreamPeerSSL>,
};

// Runs after the crypto saver and loader have been added, so the crypto classes at the end of the
// first table are registered by the time those two are created. A class that a format handler
// depends on belongs in the first table.
static const RegisterFunc core_classes_after_crypto_formats[] = {
	&ClassDB::register_virtual_class<IP>,
	&ClassDB::register_virtual_class<PacketPeer>,
	&ClassDB::register_class<PacketPeerStream>,
	&ClassDB::register_virtual_class<NetworkedMultiplayerPeer>,
	&ClassDB::register_class<MultiplayerAPI>,
	&ClassDB::register_class<MainLoop>,
	&ClassDB::register_class<Translation>,
	&ClassDB::register_class<PHashTranslation>,
	&ClassDB::register_class<UndoRedo>,
	&ClassDB::register_class<HTTPClient>,
	&ClassDB::register_class<TriangleMesh>,
	&ClassDB::register_virtual_class<ResourceInteractiveLoader>,
	&ClassDB::register_class<ResourceFormatLoader>,
	&ClassDB::register_class<ResourceFormatSaver>,
	&ClassDB::register_class<_File>,
	&ClassDB::register_class<_Directory>,
	&ClassDB::register_class<_Thread>,
	&ClassDB::register_class<_Mutex>,
	&ClassDB::register_class<_Semaphore>,
	&ClassDB::register_class<XMLParser>,
	&ClassDB::register_class<ConfigFile>,
	&ClassDB::register_class<PCKPacker>,
	&ClassDB::register_class<PackedDataContainer>,
	&ClassDB::register_virtual_class<PackedDataContainerRef>,
	&ClassDB::register_class<AStar>,
	&ClassDB::register_class<AStar2D>,
	&ClassDB::register_class<EncodedObjectAsID>,
	&ClassDB::register_class<RandomNumberGenerator>,
	&ClassDB::register_class<JSONParseResult>,
	&ClassDB::register_virtual_class<ResourceImporter>,
};

// Creates the loader inside the caller's reference and then registers it. The caller has to keep
// that reference, because _remove_loader uses the same object to take it out of the registry.
template <class T>
static void _add_loader(Ref<T> &r_keep) {
	r_keep.instance();
	ResourceLoader::add_resource_format_loader(r_keep);
}

// The saver counterpart of _add_loader; _remove_saver later needs the kept reference.
template <class T>
static void _add_saver(Ref<T> &r_keep) {
	r_keep.instance();
	ResourceSaver::add_resource_format_saver(r_keep);
}

// Has to run before register_core_singletons, which reads the wrapper objects created at the end
// of this function. The order inside matters too: tables and locks come first, then hooks, then
// classes and formats that rely on them.
void register_core_types() {
	ObjectDB::setup();
	ResourceCache::setup();
	MemoryPool::setup();
	// An existing mutex is kept, since replacing it would leave its current users locking a
	// different one. Teardown deletes it in either case.
	if (!_global_mutex) {
		_global_mutex = Mutex::create();
	}
	// The name table has to stand before CoreStringNames and the class registrations below, which
	// create names in it.
	StringName::setup();
	ResourceLoader::initialize();
	_install_loader_hooks();
	// The main loop reaches the script threads through this pointer. Teardown joins the threads
	// itself and then clears it.
	MainLoop::wait_for_script_threads = &_Thread::finish_all;

	register_global_constants();
	register_variant_methods();
	_install_value_hooks();

	if (!CoreStringNames::singleton) {
		CoreStringNames::singleton = memnew(CoreStringNames);
	}

	// Start-up makes the class registry's lock first; programs that start
	// here (tests, tools) get it now.
	ClassDB::init();

	// The holder comes first because the calls below create their objects directly in its fields.
	core_formats = memnew(CoreFormats);
	_add_loader(core_formats->po);
	_add_saver(core_formats->saver_binary);
	_add_loader(core_formats->loader_binary);
	_add_loader(core_formats->importer);
	_add_loader(core_formats->image);

	for (RegisterFunc register_class : core_classes_before_crypto_formats) {
		register_class();
	}

	// X509Certificate and CryptoKey are registered by now, through the first table.
	_add_saver(core_formats->saver_crypto);
	_add_loader(core_formats->loader_crypto);

	for (RegisterFunc register_class : core_classes_after_crypto_formats) {
		register_class();
	}

	// A null result needs no handling here, since _delete skips it at teardown.
	ip = IP::create();
	HTTPClient::platform_name_func = &_http_platform_name;

	// These wrappers are created before their own classes are registered, which happens in
	// register_core_singletons. Teardown deletes them ahead of the format handlers and the class
	// registry.
	_geometry = memnew(_Geometry);
	_resource_loader = memnew(_ResourceLoader);
	_resource_saver = memnew(_ResourceSaver);
	_os = memnew(_OS);
	_engine = memnew(_Engine);
	_classdb = memnew(_ClassDB);
	_marshalls = memnew(_Marshalls);
	_json = memnew(_JSON);
}

// Registers the singleton classes, then publishes the instances. Project settings, the translation
// server, input and the input map have to exist before the call: their pointers are read once into
// the table below, so an instance made later is not picked up.
void register_core_singletons() {
	static const RegisterFunc singleton_classes[] = {
		&ClassDB::register_class<ProjectSettings>,
		&ClassDB::register_virtual_class<IP>,
		&ClassDB::register_class<_Geometry>,
		&ClassDB::register_class<_ResourceLoader>,
		&ClassDB::register_class<_ResourceSaver>,
		&ClassDB::register_class<_OS>,
		&ClassDB::register_class<_Engine>,
		&ClassDB::register_class<_ClassDB>,
		&ClassDB::register_class<_Marshalls>,
		&ClassDB::register_class<TranslationServer>,
		&ClassDB::register_virtual_class<Input>,
		&ClassDB::register_class<InputMap>,
		&ClassDB::register_class<_JSON>,
		&ClassDB::register_class<Expression>,
	};
	for (RegisterFunc register_class : singleton_classes) {
		register_class();
	}

	Engine *engine = Engine::get_singleton();
	if (!engine) {
		return; // a program without an Engine only wants the classes
	}
	// The left side is the name under which Engine publishes the object. "OS" and "Engine" stand
	// for the wrappers _OS and _Engine, not for the OS and Engine objects used in this file.
	// Engine receives plain pointers, so the wrapper entries must not be used once
	// unregister_core_types has deleted the objects.
	const Engine::Singleton singletons[] = {
		{ "ProjectSettings", ProjectSettings::get_singleton() },
		{ "IP", IP::get_singleton() },
		{ "Geometry", _Geometry::singleton },
		{ "ResourceLoader", _ResourceLoader::singleton },
		{ "ResourceSaver", _ResourceSaver::singleton },
		{ "OS", _OS::singleton },
		{ "Engine", _Engine::singleton },
		{ "ClassDB", _classdb },
		{ "Marshalls", _Marshalls::singleton },
		{ "TranslationServer", TranslationServer::get_singleton() },
		{ "Input", Input::get_singleton() },
		{ "InputMap", InputMap::get_singleton() },
		{ "JSON", _JSON::singleton },
	};
	for (const Engine::Singleton &singleton : singletons) {
		engine->add_singleton(singleton);
	}
}

// Takes the pointer by reference so that the file-level variable itself becomes null. A null
// pointer is skipped, which covers a platform without a resolver as well as a teardown without a
// preceding set-up.
template <class T>
static void _delete(T *&r_object) {
	if (r_object) {
		memdelete(r_object);
		r_object = nullptr;
	}
}

// The registry entry goes first, because removal needs the object that r_kept still points to.
// After the unref the object is freed if no one else holds it.
template <class T>
static void _remove_loader(Ref<T> &r_kept) {
	ResourceLoader::remove_resource_format_loader(r_kept);
	r_kept.unref();
}

// Same order as _remove_loader: out of the registry while the reference is still valid, then
// released.
template <class T>
static void _remove_saver(Ref<T> &r_kept) {
	ResourceSaver::remove_resource_format_saver(r_kept);
	r_kept.unref();
}

// Dismantles in an order that lets a table outlive its users: threads, hooks, wrappers, formats,
// default values, objects, classes, names, and finally the global mutex and the memory pools.
// Moving a step up can leave later steps releasing things into a table that is already gone.
void unregister_core_types() {
	// A program that ends without the start-up's clean-up (tests, tools) still joins its script threads.
	_Thread::finish_all();
	MainLoop::wait_for_script_threads = nullptr;

	// The hooks are emptied before the objects go, so the remaining steps no longer reach the
	// codecs, settings or translations through them.
	set_variant_compression_hooks(VariantCompressionHooks());
	VariantParser::set_key_code_lookup(nullptr);
	VariantParser::set_resource_path_loader(nullptr);
	VariantParser::set_game_path_test(nullptr);
	ResourceLoader::set_hooks(ResourceLoaderHooks());

	_delete(_resource_loader);
	_delete(_resource_saver);
	_delete(_os);
	_delete(_engine);
	_delete(_classdb);
	_delete(_marshalls);
	_delete(_json);
	_delete(_geometry);

	// Null when register_core_types has not run or teardown already has. The references have to be
	// dropped here, while the object database still exists, because freeing an object touches its
	// tables. Once the calls below have emptied the fields, deleting the holder releases nothing
	// more.
	if (core_formats) {
		_remove_loader(core_formats->image);
		_remove_saver(core_formats->saver_binary);
		_remove_loader(core_formats->loader_binary);
		_remove_loader(core_formats->importer);
		_remove_loader(core_formats->po);
		_remove_saver(core_formats->saver_crypto);
		_remove_loader(core_formats->loader_crypto);
		memdelete(core_formats);
		core_formats = nullptr;
	}

	_delete(ip);

	// Comes after the core loaders and savers have been removed, as their removal still goes
	// through the registries.
	ResourceLoader::finalize();

	// The global script classes hold names; they go with the default values.
	ScriptServer::clear_global_classes();
	// Default values can hold references to objects, so they are released ahead of the object
	// database.
	ClassDB::cleanup_defaults();
	ObjectDB::cleanup();

	unregister_variant_methods();
	unregister_global_constants();
	// The class registry is keyed by names and therefore goes while the name table is still up.
	ClassDB::cleanup();
	ResourceCache::clear();

	if (CoreStringNames::singleton) {
		memdelete(CoreStringNames::singleton);
		CoreStringNames::singleton = nullptr;
	}

	// The core names and the class registry are gone by this point. A name released after this
	// call would have no table to return to.
	StringName::cleanup();

	if (_global_mutex) {
		Mutex *m = _global_mutex;
		// The global pointer is cleared before the mutex is deleted, so code that tests
		// _global_mutex from here on finds null and not a dangling pointer.
		_global_mutex = nullptr;
		memdelete(m);
	}
	// The pools were set up ahead of the names and classes, so they go after them.
	MemoryPool::cleanup();
}
