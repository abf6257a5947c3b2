/*
 * Turns source text into a usable script by passing it to the language's library and copying the
 * returned manifest into lookup tables, then creates instances from the result. A script must be
 * bound with init and given its text before reload can do its work; instancing through _new
 * further requires that the last reload succeeded. The set of owners is shared with the instances,
 * so it is read and changed only under the language's lock, which is held just for that access and
 * not across calls into the library.
 */
#include "modules/qvnative/pluginscript/pluginscript_script.h"

#include "core/io/file_access.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "modules/qvnative/pluginscript/pluginscript_instance.h"
#include "modules/qvnative/pluginscript/pluginscript_language.h"

#include <cstring>

namespace {

const char *const ps_script_source = "modules/qvnative/pluginscript/pluginscript_script";

void ps_script_report(const char *p_function, const char *p_error, const String &p_message = String()) {
	_err_print_error(p_function, ps_script_source, __LINE__, p_error, p_message);
}

// A value of the manifest, which packs them without alignment: its bytes
// are moved to aligned storage, copied out and the library's value destroyed.
template <class T>
T ps_take_packed(const void *p_bytes) {
	alignas(T) uint8_t view[sizeof(T)];
	memcpy(view, p_bytes, sizeof(T));
	T *value = reinterpret_cast<T *>(view);
	T out = *value;
	value->~T();
	return out;
}

// The manifest's values, taken over by the engine in one go.
struct PluginScriptManifest {
	quoven_pluginscript_script_data *data = nullptr;
	StringName name;
	bool is_tool = false;
	StringName base;
	Dictionary member_lines;
	Array methods;
	Array signals;
	Array properties;

	// Every engine value is taken here, whatever the library reported, so an early return from
	// reload still releases them through this struct's destructor.
	explicit PluginScriptManifest(const quoven_pluginscript_script_manifest &p_manifest) :
			data(p_manifest.data),
			name(ps_take_packed<StringName>(&p_manifest.name)),
			is_tool(p_manifest.is_tool),
			base(ps_take_packed<StringName>(&p_manifest.base)),
			member_lines(ps_take_packed<Dictionary>(&p_manifest.member_lines)),
			methods(ps_take_packed<Array>(&p_manifest.methods)),
			signals(ps_take_packed<Array>(&p_manifest.signals)),
			properties(ps_take_packed<Array>(&p_manifest.properties)) {}
};

// A missing key and a nil value both give 0; {"rpc_mode": 2} gives 2.
int ps_mode(const Dictionary &p_dict, const char *p_key) {
	const Variant v = p_dict.has(p_key) ? p_dict[p_key] : Variant();
	return v.get_type() == Variant::NIL ? 0 : int(v);
}

} // namespace

// The description is pointed to, not copied, so the language must outlive the script.
void PluginScript::init(PluginScriptLanguage *p_language) {
	language = p_language;
	desc = &p_language->get_desc().script_desc;
}

PluginScript::~PluginScript() {
	// Both are null in a script that was never bound, and data stays null until a reload succeeds.
	if (desc && data) {
		desc->finish(data);
	}
}

void PluginScript::_remove_instance(Object *p_owner) {
	language->lock_instances();
	instances.erase(p_owner);
	language->unlock_instances();
}

Ref<Script> PluginScript::get_base_script() const {
	// A base that is some other kind of script gives null here, although get_instance_base_type
	// still follows it.
	return Object::cast_to<PluginScript>(ref_base_parent.ptr()) ? ref_base_parent : Ref<Script>();
}

StringName PluginScript::get_instance_base_type() const {
	// The native class is found by walking up the chain. If this script's base is a script that
	// itself extends Reference, native_parent is empty here and the base answers "Reference". An
	// empty name means that no native class was named along the way.
	if (native_parent != StringName()) {
		return native_parent;
	}
	return ref_base_parent.is_valid() ? ref_base_parent->get_instance_base_type() : StringName();
}

ScriptInstance *PluginScript::create_instance(const Variant **p_args, int p_argcount, Object *p_owner, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	PluginScriptInstance *instance = memnew(PluginScriptInstance);
	// The instance is attached to the owner and recorded only after its init succeeds, so a
	// failure leaves the owner as it was and only the instance has to be deleted.
	if (!instance->init(this, p_owner)) {
		r_error.error = Variant::CallError::CALL_NULL_INSTANCE;
		memdelete(instance);
		ps_script_report("create_instance", "Method failed. Returning: __null");
		return nullptr;
	}
	p_owner->set_script_instance(instance);
	language->lock_instances();
	instances.insert(p_owner);
	language->unlock_instances();
	// Arguments are not passed on: they raise a warning, and the instance is still returned.
	if (p_argcount > 0) {
		_err_print_error("create_instance", ps_script_source, __LINE__, "PluginScript doesn't support arguments in the constructor", "", ERROR_TYPE_WARNING);
	}
	return instance;
}

ScriptInstance *PluginScript::instance_create(Object *p_this) {
	const StringName base = get_instance_base_type();
	// The owner must be of the script's native base class or derive from it; a script without a
	// native base accepts any object.
	if (base != StringName() && !ClassDB::is_parent_class(p_this->get_class_name(), base)) {
		ps_script_report("instance_create", "Method failed. Returning: __null",
				"Script inherits from native type '" + String(base) + "', so it can't be instanced in object of type: '" + p_this->get_class() + "'");
		return nullptr;
	}
	Variant::CallError err;
	return create_instance(nullptr, 0, p_this, err);
}

bool PluginScript::instance_has(const Object *p_this) const {
	// A script bound to no language has no instances, and no lock to take
	// (taking it would go through null).
	if (!language) {
		return false;
	}
	language->lock_instances();
	const bool has = instances.has(const_cast<Object *>(p_this));
	language->unlock_instances();
	return has;
}

Variant PluginScript::_new(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	if (!valid) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	const StringName base = get_instance_base_type();
	// Without a native base the new object is a Reference, so it is counted and needs no manual
	// freeing.
	Object *owner = base == StringName() ? memnew(Reference) : ClassDB::instance(base);
	if (!owner) {
		r_error.error = Variant::CallError::CALL_NULL_INSTANCE;
		return Variant();
	}
	Reference *r = Object::cast_to<Reference>(owner);
	// The reference is taken before the instance is created, so the owner stays alive during the
	// call and is freed with ref on failure. An owner that is not a Reference has no such count
	// and is deleted by hand below; on success its caller has to free it.
	Ref<Reference> ref;
	if (r) {
		ref = Ref<Reference>(r);
	}
	if (!create_instance(p_args, p_argcount, owner, r_error)) {
		if (!r) {
			memdelete(owner);
		}
		return Variant();
	}
	if (r) {
		return ref;
	}
	return owner;
}

void PluginScript::set_source_code(const String &p_code) {
	// Only the text changes: the tables, valid and data keep describing the previous source until
	// the next reload.
	if (source != p_code) {
		source = p_code;
	}
}

Error PluginScript::reload(bool p_keep_state) {
	if (!language) {
		ps_script_report("reload", "Condition \"!_language\" is true. Returned: ERR_UNCONFIGURED");
		return ERR_UNCONFIGURED;
	}
	language->lock_instances();
	const bool in_use = !instances.empty();
	language->unlock_instances();
	// Without p_keep_state a script with live instances is refused before anything is changed, so
	// it stays usable as it was.
	if (!p_keep_state && in_use) {
		ps_script_report("reload", "Condition \"!p_keep_state && _instances.size()\" is true. Returned: ERR_ALREADY_IN_USE");
		return ERR_ALREADY_IN_USE;
	}
	// Cleared first and set again only once the base is resolved, so every failure below leaves
	// can_instance() false. Clearing data after finish keeps the destructor from finishing it
	// twice.
	valid = false;
	if (data) {
		desc->finish(data);
		data = nullptr;
	}
	int err = OK;
	// The library receives the addresses of path and source, so path is the one from
	// load_source_code, not the resource path given to set_path.
	const PluginScriptManifest manifest(desc->init(language->data, reinterpret_cast<const quoven_string *>(&path), reinterpret_cast<const quoven_string *>(&source), &err));
	if (err != OK) {
		return (Error)err;
	}
	if (manifest.base != StringName()) {
		// The name is tried as a native class first; only when no such class exists is it loaded
		// as the path of a script resource.
		if (ClassDB::class_exists(manifest.base)) {
			native_parent = manifest.base;
		} else {
			Ref<Script> base = ResourceLoader::load(String(manifest.base));
			if (base.is_null()) {
				ps_script_report("reload", "Method failed. Returning: ERR_PARSE_ERROR");
				return ERR_PARSE_ERROR;
			}
			ref_base_parent = base;
		}
	}
	valid = true;
	data = manifest.data;
	name = manifest.name;
	tool = manifest.is_tool;

	const Array keys = manifest.member_lines.keys();
	for (int i = 0; i < keys.size(); i++) {
		member_lines[StringName(keys[i])] = manifest.member_lines[keys[i]];
	}
	// Entries are keyed by name, so a later entry with the same name, from this manifest or a
	// later reload, replaces the earlier one.
	for (int i = 0; i < manifest.methods.size(); i++) {
		const Dictionary d = manifest.methods[i];
		const MethodInfo m = MethodInfo::from_dict(d);
		methods_info[m.name] = m;
		methods_rpc_mode[m.name] = ps_mode(d, "rpc_mode");
	}
	for (int i = 0; i < manifest.signals.size(); i++) {
		const MethodInfo m = MethodInfo::from_dict(manifest.signals[i]);
		signals_info[m.name] = m;
	}
	for (int i = 0; i < manifest.properties.size(); i++) {
		const Dictionary d = manifest.properties[i];
		const PropertyInfo p = PropertyInfo::from_dict(d);
		properties_info[p.name] = p;
		// A property without a default is stored with nil, so each listed name has an entry in all
		// three property tables.
		properties_default_values[p.name] = d.has("default_value") ? d["default_value"] : Variant();
		variables_rset_mode[p.name] = ps_mode(d, "rset_mode");
	}
	return OK;
}

MethodInfo PluginScript::get_method_info(const StringName &p_method) const {
	const auto *E = methods_info.find(p_method);
	return E ? E->value() : MethodInfo();
}

ScriptLanguage *PluginScript::get_language() const {
	return language;
}

void PluginScript::get_script_signal_list(List<MethodInfo> *r_signals) const {
	for (const auto *E = signals_info.front(); E; E = E->next()) {
		r_signals->push_back(E->value());
	}
}

void PluginScript::get_script_method_list(List<MethodInfo> *r_methods) const {
	for (const auto *E = methods_info.front(); E; E = E->next()) {
		r_methods->push_back(E->value());
	}
}

void PluginScript::get_script_property_list(List<PropertyInfo> *r_properties) const {
	for (const auto *E = properties_info.front(); E; E = E->next()) {
		r_properties->push_back(E->value());
	}
}

int PluginScript::get_rpc_mode(const StringName &p_method) const {
	const auto *E = methods_rpc_mode.find(p_method);
	// 0 is returned both for an unknown method and for one listed without a mode.
	return E ? E->value() : 0;
}

int PluginScript::get_rset_mode(const StringName &p_variable) const {
	const auto *E = variables_rset_mode.find(p_variable);
	return E ? E->value() : 0;
}

const PropertyInfo *PluginScript::get_property_info(const StringName &p_name) const {
	const auto *E = properties_info.find(p_name);
	// The pointer leads into the script's own table, so it must not be kept beyond the script's
	// life; a reload can overwrite what it points to.
	return E ? &E->value() : nullptr;
}

Error PluginScript::load_source_code(const String &p_path) {
	Error err = OK;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (err) {
		ps_script_report("load_source_code", "Condition \"err\" is true. Returned: err");
		return err;
	}
	const uint64_t len = f->get_len();
	Vector<uint8_t> bytes;
	// One byte more than the file is reserved for the terminator: a 5-byte file gets 6 bytes and a
	// zero at index 5. An empty file gets 1 byte, reads 0 of 0 and loads as empty text.
	bytes.resize(len <= 0x7fffffff ? len + 1 : 1);
	// A file past what one read can take counts as a short read.
	const uint64_t r = len <= 0x7fffffff ? (uint64_t)f->get_buffer(bytes.ptrw(), (int)len) : 0;
	memdelete(f);
	if (r != len) {
		ps_script_report("load_source_code", "Condition \"r != len\" is true. Returned: ERR_CANT_OPEN");
		return ERR_CANT_OPEN;
	}
	bytes.write[len] = 0;
	String text;
	if (text.parse_utf8((const char *)bytes.ptr())) {
		ps_script_report("load_source_code", "Method failed. Returning: ERR_INVALID_DATA");
		return ERR_INVALID_DATA;
	}
	// Stored only after reading and decoding have both succeeded, so a failed load keeps the
	// previous source and path.
	source = text;
	path = p_path;
	return OK;
}

void PluginScript::_bind_methods() {
	// Bound as a vararg method because _new takes its arguments as an array and a count.
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "new", &PluginScript::_new, MethodInfo("new"));
}
