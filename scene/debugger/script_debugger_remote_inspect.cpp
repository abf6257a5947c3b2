// The remote debugger's view into live objects: a snapshot of an object's
// script members, constants and editor-visible properties for the tool,
// property writes coming back from it, and the named variables of a
// stopped frame.

#include "scene/debugger/script_debugger_remote.h"

#include "core/io/marshalls.h"
#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/property_info.h"
#include "core/templates/map.h"
#include "core/templates/pair.h"
#include "core/templates/set.h"

namespace {

// Hints the tool knows beyond the class-facing ones.
const PropertyHint INSPECT_HINT_OBJECT_ID = PropertyHint(23); // the value is an instance id
const PropertyHint INSPECT_HINT_OBJECT_TOO_BIG = PropertyHint(34); // the value was left out

typedef Pair<PropertyInfo, Variant> InspectRecord;

InspectRecord _inspect_record(Variant::Type p_type, const String &p_name, const Variant &p_value) {
	return InspectRecord(PropertyInfo(p_type, p_name, PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT), p_value);
}

// A constant as the tool shows it: objects as their instance ids, which
// the tool can ask about in turn; those carry no script prefix.
InspectRecord _inspect_constant(const StringName &p_name, const Variant &p_value, const String &p_prefix) {
	if (p_value.get_type() == Variant::OBJECT) {
		const PropertyInfo info(Variant::INT, "Constants/" + String(p_name), INSPECT_HINT_OBJECT_ID, "Object", PROPERTY_USAGE_DEFAULT);
		return InspectRecord(info, int64_t(p_value.get_object_instance_id()));
	}
	return _inspect_record(p_value.get_type(), "Constants/" + p_prefix + String(p_name), p_value);
}

// The script's members and constants and those of its bases, keyed by the
// script's address so the order is that of the scripts in memory.
struct InspectScriptData {
	Map<const Script *, Set<StringName>> members;
	Map<const Script *, Map<StringName, Variant>> constants;

	explicit InspectScriptData(Ref<Script> p_script) {
		for (; p_script.is_valid(); p_script = p_script->get_base_script()) {
			const Script *key = p_script.ptr();
			if (members.has(key)) {
				break; // a base chain that comes round again
			}
			p_script->get_members(&members[key]);
			p_script->get_constants(&constants[key]);
		}
	}
};

// Members of a base script carry its file name so equal names stay apart.
String _inspect_prefix(const Script *p_script, const Script *p_own) {
	return p_script == p_own ? String() : p_script->get_path().get_file() + "/";
}

void _inspect_script_records(ScriptInstance *p_instance, List<InspectRecord> &r_records) {
	const Ref<Script> own = p_instance->get_script();
	if (own.is_null()) {
		return;
	}
	const InspectScriptData data(own);
	for (const auto *E = data.members.front(); E; E = E->next()) {
		const String prefix = _inspect_prefix(E->key(), own.ptr());
		for (const auto *M = E->value().front(); M; M = M->next()) {
			Variant value;
			if (p_instance->get(M->get(), value)) {
				r_records.push_back(_inspect_record(value.get_type(), "Members/" + prefix + String(M->get()), value));
			}
		}
	}
	for (const auto *E = data.constants.front(); E; E = E->next()) {
		const String prefix = _inspect_prefix(E->key(), own.ptr());
		for (const auto *C = E->value().front(); C; C = C->next()) {
			r_records.push_back(_inspect_constant(C->key(), C->value(), prefix));
		}
	}
}

// A method of p_class as the engine binds it, run on p_object. The tree's
// classes live above the debugger, so their methods are reached through
// the class database; Object::call would run a script's method of the same
// name in their place.
Variant _call_engine_method(Object *p_object, const StringName &p_class, const StringName &p_method) {
	MethodBind *method = ClassDB::get_method(p_class, p_method);
	ERR_FAIL_COND_V(!method, Variant());
	Variant::CallError error;
	return method->call(p_object, nullptr, 0, error);
}

// The entries that lead the list: a node's path, or an inspected script's
// own constants (last key first, as each is put in front).
void _inspect_head_records(Object *p_object, List<InspectRecord> &r_records) {
	if (p_object->is_class("Node")) {
		if (bool(_call_engine_method(p_object, "Node", "is_inside_tree"))) {
			r_records.push_front(_inspect_record(Variant::NODE_PATH, "Node/path", _call_engine_method(p_object, "Node", "get_path")));
		} else {
			r_records.push_front(_inspect_record(Variant::STRING, "Node/path", "[Orphan]"));
		}
	} else if (Script *script = Object::cast_to<Script>(p_object)) {
		Map<StringName, Variant> constants;
		script->get_constants(&constants);
		for (const auto *C = constants.front(); C; C = C->next()) {
			r_records.push_front(_inspect_constant(C->key(), C->value(), String()));
		}
	}
}

// One property entry of the reply: name, type, hint, hint string, usage,
// value; a value past p_limit goes as Nil with the too-big hint.
Array _inspect_entry(const InspectRecord &p_record, int p_limit) {
	const PropertyInfo &info = p_record.first;
	const Variant &value = p_record.second;
	// The value may hold the resource counted or as a plain object (the
	// "script" property does); both go by path.
	const Resource *resource = value.get_type() == Variant::OBJECT && !value.is_invalid_object() ? Object::cast_to<Resource>((Object *)value) : nullptr;
	Array entry;
	entry.push_back(info.name);
	entry.push_back(int(info.type));
	// A value the encoder refuses (reported) cannot travel either: kept in
	// the reply, it would make the whole reply fail to encode, and the tool
	// would get none of the object's properties.
	int len = 0;
	if (encode_variant(value, nullptr, len, false) != OK || len > p_limit) {
		entry.push_back(int(INSPECT_HINT_OBJECT_TOO_BIG));
		entry.push_back(String());
		entry.push_back(info.usage);
		entry.push_back(Variant());
		return entry;
	}
	entry.push_back(int(info.hint));
	entry.push_back(info.hint_string);
	entry.push_back(info.usage);
	// Resources go by path: the tool opens its own copy.
	entry.push_back(resource ? Variant(resource->get_path()) : value);
	return entry;
}

} // namespace

void ScriptDebuggerRemote::_send_object_id(ObjectID p_id) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj) {
		return;
	}
	List<InspectRecord> records;
	if (ScriptInstance *si = obj->get_script_instance()) {
		_inspect_script_records(si, records);
	}
	_inspect_head_records(obj, records);

	List<PropertyInfo> own;
	obj->get_property_list(&own, true);
	for (const List<PropertyInfo>::Element *E = own.front(); E; E = E->next()) {
		if (E->get().usage & (PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CATEGORY)) {
			records.push_back(InspectRecord(E->get(), obj->get(E->get().name)));
		}
	}

	const int limit = packet_stream->get_output_buffer_max_size();
	Array entries;
	for (const List<InspectRecord>::Element *E = records.front(); E; E = E->next()) {
		entries.push_back(_inspect_entry(E->get(), limit));
	}
	Array values;
	values.push_back(int64_t(p_id));
	values.push_back(obj->get_class());
	values.push_back(entries);
	_put_message("message:inspect_object", values);
}

void ScriptDebuggerRemote::_set_object_property(ObjectID p_id, const String &p_property, const Variant &p_value) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj) {
		return;
	}
	// "Members/[file/]name" names the member itself.
	String name = p_property;
	if (p_property.begins_with("Members/")) {
		const Vector<String> pieces = p_property.split("/");
		name = pieces[pieces.size() - 1];
	}
	obj->set(name, p_value);
}

void ScriptDebuggerRemote::_put_variable(const String &p_name, const Variant &p_value) {
	_put_value(p_name);
	// A freed object has no id worth showing.
	const Variant value = p_value.get_type() == Variant::OBJECT && p_value.is_invalid_object() ? Variant() : p_value;
	// Measured whole, as the tool would need it to show the object.
	int len = 0;
	const Error err = encode_variant(value, nullptr, len, true);
	if (err != OK) {
		ERR_PRINT("Failed to encode variant.");
	}
	_put_value(len > packet_stream->get_output_buffer_max_size() ? Variant() : value);
}
