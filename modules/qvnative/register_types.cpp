#include "modules/qvnative/register_types.h"

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "modules/qvnative/arvr/arvr_interface_qvnative.h"
#include "modules/qvnative/nativescript/nativescript.h"
#include "modules/qvnative/nativescript/nativescript_format.h"
#include "modules/qvnative/nativescript/nativescript_language.h"
#include "modules/qvnative/pluginscript/pluginscript_language.h"
#include "modules/qvnative/pluginscript/pluginscript_script.h"
#include "modules/qvnative/net/multiplayer_peer_qvnative.h"
#include "modules/qvnative/net/packet_peer_qvnative.h"
#include "modules/qvnative/net/stream_peer_qvnative.h"
#include "modules/qvnative/qvnative.h"
#include "modules/qvnative/videodecoder/video_stream_qvnative.h"
#include "modules/qvnative/qvnative_call_registry.h"
#include "modules/qvnative/qvnative_library_format.h"

namespace {

Ref<QVNativeLibraryResourceLoader> resource_loader_qvnlib;
Ref<QVNativeLibraryResourceSaver> resource_saver_qvnlib;
Vector<Ref<QVNative>> singleton_qvnatives; // started singleton libraries, in start order
NativeScriptLanguage *native_script_language = nullptr;
Ref<ResourceFormatLoaderNativeScript> resource_loader_qvns;
Ref<ResourceFormatSaverNativeScript> resource_saver_qvns;
Ref<ResourceFormatLoaderVideoStreamQVNative> resource_loader_vsqvnative;

Array qvn_setting_list(const char *p_name) {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting(p_name)) {
		return Array();
	}
	return Array(settings->get(p_name));
}

bool qvn_is_disabled(const Array &p_disabled, const String &p_path) {
	for (int i = 0; i < p_disabled.size(); i++) {
		if (p_disabled[i].get_type() == Variant::STRING && String(p_disabled[i]) == p_path) {
			return true;
		}
	}
	return false;
}

void qvn_start_singleton(const String &p_path) {
	Ref<QVNativeLibrary> lib = ResourceLoader::load(p_path);
	Ref<QVNative> native;
	native.instance();
	native->set_library(lib);
	if (!native->initialize()) {
		return;
	}
	void *entry = nullptr;
	const Error err = native->get_symbol(lib->get_symbol_prefix() + "qvnative_singleton", entry, true);
	// A lookup that yields a null address has no entry to call either.
	if (err != OK || !entry) {
		_err_print_error("register_qvnative_types", "modules/qvnative/register_types", __LINE__,
				("No " + lib->get_symbol_prefix() + "qvnative_singleton in \"" + lib->get_current_library_path() + "\" found").utf8().get_data(), "", ERROR_TYPE_ERROR);
		// The library stays open and initialised; it is never terminated.
		return;
	}
	singleton_qvnatives.push_back(native);
	reinterpret_cast<void (*)()>(entry)();
}

void qvn_start_singletons() {
	const Array singletons = qvn_setting_list("qvnative/singletons");
	const Array disabled = qvn_setting_list("qvnative/singletons_disabled");
	for (int i = 0; i < singletons.size(); i++) {
		const String path = singletons[i];
		if (!qvn_is_disabled(disabled, path)) {
			qvn_start_singleton(path);
		}
	}
}

} // namespace

void register_qvnative_types() {
	ClassDB::register_class<QVNativeLibrary>();
	ClassDB::register_class<QVNative>();

	resource_loader_qvnlib.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_qvnlib);
	resource_saver_qvnlib.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_qvnlib);

	QVNativeCallRegistry::singleton = memnew(QVNativeCallRegistry);
	QVNativeCallRegistry::singleton->register_native_call_type("standard_varcall", cb_standard_varcall);

	ClassDB::register_class<MultiplayerPeerQVNative>();
	ClassDB::register_class<PacketPeerQVNative>();
	ClassDB::register_class<StreamPeerQVNative>();
	ClassDB::register_class<ARVRInterfaceQVNative>();
	ClassDB::set_property_default_value("ARVRInterfaceQVNative", "interface_is_initialized", false);
	ClassDB::set_property_default_value("ARVRInterfaceQVNative", "ar_is_anchor_detection_enabled", false);

	native_script_language = memnew(NativeScriptLanguage);
	ClassDB::register_class<NativeScript>();
	native_script_language->language_index = ScriptServer::get_language_count();
	ScriptServer::register_language(native_script_language);
	resource_saver_qvns.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_qvns);
	resource_loader_qvns.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_qvns);
	ClassDB::register_class<PluginScript>();

	// Asked before every other loader, so a library's decoder serves the
	// extensions it registers.
	resource_loader_vsqvnative.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_vsqvnative, true);
	ClassDB::register_class<VideoStreamQVNative>();

	qvn_start_singletons();
}

void unregister_qvnative_types() {
	// A singleton's terminate entry may still drop the scripts and instances
	// of a language it supplied, whose finish runs through that language: the
	// languages go only after the libraries closed. Nothing of a language
	// reads the library after that; its descriptor is a copy, and removing
	// it compares pointers only.
	for (int i = 0; i < singleton_qvnatives.size(); i++) {
		const Ref<QVNative> &native = singleton_qvnatives[i];
		if (native.is_valid() && native->is_initialized()) {
			native->terminate();
		}
	}
	singleton_qvnatives.resize(0);

	ResourceLoader::remove_resource_format_loader(resource_loader_vsqvnative);
	resource_loader_vsqvnative.unref();
	pluginscript_unregister_languages();
	// The script libraries the native script language closes as it goes
	// find no loader left that would make scripts of it.
	ResourceLoader::remove_resource_format_loader(resource_loader_qvns);
	resource_loader_qvns.unref();
	ResourceSaver::remove_resource_format_saver(resource_saver_qvns);
	resource_saver_qvns.unref();
	if (native_script_language) {
		ScriptServer::unregister_language(native_script_language);
		memdelete(native_script_language);
		native_script_language = nullptr;
	}

	// What the holder lists still keep (a load-once library whose start was
	// refused) is released here without terminating it: the library itself
	// stays loaded, and nothing of the module outlives the module.
	QVNativeLibrary::loaded_libraries.clear();

	memdelete(QVNativeCallRegistry::singleton);
	QVNativeCallRegistry::singleton = nullptr;

	ResourceLoader::remove_resource_format_loader(resource_loader_qvnlib);
	resource_loader_qvnlib.unref();
	ResourceSaver::remove_resource_format_saver(resource_saver_qvnlib);
	resource_saver_qvnlib.unref();
}
