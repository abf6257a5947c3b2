#include "modules/qvscript/register_types.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "modules/qvscript/qvscript.h"

// The language object, registered with the script server before its init
// fills the global table, and the file loader and saver of scripts. The
// loader and saver are held from the heap, not as static Refs: a process that
// ends without the shutdown would otherwise free them from the exit
// handlers, after the object tables are gone.
static QVScriptLanguage *script_language_qv = nullptr;
static Ref<ResourceFormatLoaderQVScript> *resource_loader_qv = nullptr;
static Ref<ResourceFormatSaverQVScript> *resource_saver_qv = nullptr;

void register_qvscript_types() {
	ClassDB::register_class<QVScript>();
	ClassDB::register_virtual_class<QVScriptFunctionState>();
	// The proxy of an engine class registers itself when the language makes
	// the first one: it is made only with the name of its class, never by
	// the class registry.

	script_language_qv = memnew(QVScriptLanguage);
	ScriptServer::register_language(script_language_qv);

	resource_loader_qv = memnew(Ref<ResourceFormatLoaderQVScript>);
	resource_loader_qv->instance();
	ResourceLoader::add_resource_format_loader(*resource_loader_qv);
	resource_saver_qv = memnew(Ref<ResourceFormatSaverQVScript>);
	resource_saver_qv->instance();
	ResourceSaver::add_resource_format_saver(*resource_saver_qv);
}

void unregister_qvscript_types() {
	ScriptServer::unregister_language(script_language_qv);
	if (script_language_qv) {
		memdelete(script_language_qv);
		script_language_qv = nullptr;
	}
	if (resource_loader_qv) {
		ResourceLoader::remove_resource_format_loader(*resource_loader_qv);
		memdelete(resource_loader_qv);
		resource_loader_qv = nullptr;
	}
	if (resource_saver_qv) {
		ResourceSaver::remove_resource_format_saver(*resource_saver_qv);
		memdelete(resource_saver_qv);
		resource_saver_qv = nullptr;
	}
}
