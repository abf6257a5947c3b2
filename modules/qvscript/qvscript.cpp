// The script resource, its instances and the engine-class proxy.

#include "modules/qvscript/qvscript.h"

#include "core/io/file_access.h"
#include "core/io/file_access_encrypted.h"
#include "core/object/class_db.h"
#include "core/object/notification_frame.h"
#include "modules/qvscript/qvscript_compiler.h"
#include "modules/qvscript/qvscript_parser.h"
#include "modules/qvscript/qvscript_tokenizer_buffer.h"
#include "modules/qvscript/script_encryption_key.h"

#include <algorithm>
#include <climits>
#include <vector>

// ---------------------------------------------------------------------------
// Engine-class proxy.

QVScriptNativeClass::QVScriptNativeClass(const StringName &p_name) :
		name(p_name) {
}

bool QVScriptNativeClass::_get(const StringName &p_name, Variant &r_ret) const {
	bool ok = false;
	const int v = ClassDB::get_integer_constant(name, p_name, &ok);
	if (ok) {
		r_ret = v;
	}
	return ok;
}

Object *QVScriptNativeClass::instance() {
	return ClassDB::instance(name);
}

Variant QVScriptNativeClass::_new() {
	Object *o = instance();
	ERR_FAIL_COND_V(!o, Variant());
	Reference *ref = Object::cast_to<Reference>(o);
	if (ref) {
		return Ref<Reference>(ref);
	}
	return o;
}

void QVScriptNativeClass::_bind_methods() {
	ClassDB::bind_method("new", &QVScriptNativeClass::_new);
}

// ---------------------------------------------------------------------------
// Script resource.

QVScript::QVScript() :
		script_list(this) {
	self_variant = Variant((Object *)this); // uncounted: a script must not hold itself
	if (QVScriptLanguage::get_singleton()) {
		QVScriptLanguage::get_singleton()->add_script(&script_list);
	}
}

void QVScript::_clear() {
	for (Map<StringName, QVScriptFunction *>::Element *E = member_functions.front(); E; E = E->next()) {
		memdelete(E->value());
	}
	member_functions.clear();
	for (List<QVScriptFunction *>::Element *E = retired_functions.front(); E; E = E->next()) {
		memdelete(E->get());
	}
	retired_functions.clear();
	initializer = nullptr;
}

QVScript::~QVScript() {
	QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
	if (lang) {
		std::lock_guard<std::recursive_mutex> guard(lang->lock);
		QVScriptFunctionState::_orphan_all(pending_func_states, true);
		lang->remove_script(&script_list);
		lang->bump_reload_generation();
	}
	_clear();
	if (base_ptr) {
		base_ptr->derived_count--;
	}
	// Inner classes still held elsewhere are found again by a later compile.
	// Which ones outlive this script is known only once both tables holding
	// them let go (a count read before counts the constants' own reference):
	// an inner class dying here must leave no entry, or it would replace a
	// live one of the same name in the orphan table.
	std::vector<std::pair<ObjectID, String>> inner;
	for (Map<StringName, Ref<QVScript>>::Element *E = subclasses.front(); E; E = E->next()) {
		E->value()->outer_script = nullptr;
		inner.push_back(std::make_pair(E->value()->get_instance_id(), E->value()->fully_qualified_name));
	}
	subclasses.clear();
	constants.clear();
	if (lang) {
		for (size_t i = 0; i < inner.size(); i++) {
			if (ObjectDB::get_instance(inner[i].first)) {
				lang->add_orphan_subclass(inner[i].second, inner[i].first);
			}
		}
	}
}

QVScriptFunction *QVScript::find_function(const StringName &p_name) const {
	for (const QVScript *s = this; s; s = s->base_ptr) {
		const Map<StringName, QVScriptFunction *>::Element *E = s->member_functions.find(p_name);
		if (E) {
			return E->value();
		}
	}
	return nullptr;
}

bool QVScript::find_base_constant(const StringName &p_name, Variant &r_value) const {
	for (const QVScript *s = this; s; s = s->base_ptr) {
		const Map<StringName, Variant>::Element *E = s->constants.find(p_name);
		if (E) {
			r_value = E->value();
			return true;
		}
	}
	return false;
}

bool QVScript::can_instance() const {
	return valid;
}

Ref<Script> QVScript::get_base_script() const {
	return base_ptr ? Ref<Script>(base_ptr) : Ref<Script>();
}

StringName QVScript::get_instance_base_type() const {
	if (native.is_valid()) {
		return native->get_name();
	}
	if (base.is_valid() && base->is_valid()) {
		return base->get_instance_base_type();
	}
	return StringName();
}

ScriptLanguage *QVScript::get_language() const {
	return QVScriptLanguage::get_singleton();
}

int QVScript::get_instance_count() const {
	std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
	return instances.size();
}

QVScriptInstance *QVScript::_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_ref_counted, Variant::CallError &r_error) {
	QVScriptInstance *instance = memnew(QVScriptInstance);
	instance->base_ref = p_is_ref_counted;
	instance->members.resize(member_count);
	instance->script = Ref<QVScript>(this);
	instance->owner = p_owner;
	// The owner must know its instance before "_init" runs: the
	// initializer may call methods on self.
	p_owner->set_script_instance(instance);
	{
		std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
		instances.insert(p_owner);
	}
	_init_instance(instance, p_args, p_argcount, r_error);
	if (r_error.error != Variant::CallError::CALL_OK) {
		// The instance leaves without its script, so its teardown does not
		// touch the set: the owner (which may be freed next) leaves it here.
		instance->script = Ref<QVScript>();
		p_owner->set_script_instance(nullptr);
		{
			std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
			instances.erase(p_owner);
		}
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"r_error.error != Variant::CallError::CALL_OK\" is true. Returned: __null");
		return nullptr;
	}
	return instance;
}

void QVScript::_init_instance(QVScriptInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	if (!initializer) {
		return;
	}
	initializer->call(p_instance, p_args, p_argcount, r_error);
}

ScriptInstance *QVScript::instance_create(Object *p_this) {
	const QVScript *top = this;
	while (top->base_ptr) {
		top = top->base_ptr;
	}
	if (top->native.is_valid() && !ClassDB::is_parent_class(p_this->get_class_name(), top->native->get_name())) {
		if (ScriptDebugger::get_singleton()) {
			QVScriptLanguage::get_singleton()->debug_break_parse(get_path(), 1, "Script inherits from native type '" + String(top->native->get_name()) + "', so it can't be instanced in object of type: '" + p_this->get_class() + "'");
		}
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed. Returning: __null");
		return nullptr;
	}
	Variant::CallError unchecked_error;
	return _create_instance(nullptr, 0, p_this, Object::cast_to<Reference>(p_this) != nullptr, unchecked_error);
}

bool QVScript::instance_has(const Object *p_this) const {
	std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
	return instances.has(const_cast<Object *>(p_this));
}

Variant QVScript::_new(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!valid) {
		// The compile already said why; the caller learns it from the error.
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	r_error.error = Variant::CallError::CALL_OK;
	const QVScript *_baseptr = this;
	while (_baseptr->base_ptr) {
		_baseptr = _baseptr->base_ptr;
	}
	ERR_FAIL_COND_V(_baseptr->native.is_null(), Variant());
	Object *owner = ClassDB::instance(_baseptr->native->get_name());
	ERR_FAIL_COND_V(!owner, Variant());
	Reference *r = Object::cast_to<Reference>(owner);
	Ref<Reference> ref;
	if (r) {
		ref = Ref<Reference>(r); // held before "_init" so that self may be counted
	}
	// Made while the object lives: an "_init" that frees its own object
	// leaves a value that reads as freed, not a pointer to read through.
	const Variant plain = r ? Variant() : Variant(owner);
	QVScriptInstance *instance = _create_instance(p_args, p_argcount, owner, r != nullptr, r_error);
	if (!instance) {
		if (ref.is_null()) {
			memdelete(owner);
		}
		return Variant();
	}
	if (ref.is_valid()) {
		return ref;
	}
	return plain;
}

Variant QVScript::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	QVScriptFunction *f = find_function(p_method);
	if (f) {
		if (!f->is_static()) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!E->get()->is_static()\" is true. Returned: Variant()");
			return Variant();
		}
		return f->call(nullptr, p_args, p_argcount, r_error);
	}
	return Script::call(p_method, p_args, p_argcount, r_error);
}

bool QVScript::has_source_code() const {
	return source != "";
}

String QVScript::get_source_code() const {
	return source;
}

void QVScript::set_source_code(const String &p_code) {
	if (source == p_code) {
		return;
	}
	source = p_code;
}

bool QVScript::has_method(const StringName &p_method) const {
	return member_functions.has(p_method);
}

// The description of a declared type in a method's signature: a Nil that
// stands for any value when nothing is declared.
static PropertyInfo _type_description(const QVScriptDataType &p_type) {
	PropertyInfo info;
	if (!p_type.has_type) {
		info.usage |= PROPERTY_USAGE_NIL_IS_VARIANT;
		return info;
	}
	switch (p_type.kind) {
		case QVScriptDataType::BUILTIN:
			info.type = p_type.builtin_type;
			break;
		case QVScriptDataType::NATIVE:
			info.type = Variant::OBJECT;
			info.class_name = p_type.native_type;
			break;
		case QVScriptDataType::SCRIPT:
		case QVScriptDataType::QVSCRIPT:
			info.type = Variant::OBJECT;
			info.class_name = p_type.script_type ? p_type.script_type->get_instance_base_type() : StringName();
			break;
		default:
			break;
	}
	return info;
}

MethodInfo QVScript::get_method_info(const StringName &p_method) const {
	const Map<StringName, QVScriptFunction *>::Element *E = member_functions.find(p_method);
	if (!E) {
		return MethodInfo();
	}
	const QVScriptFunction *func = E->value();
	MethodInfo mi;
	mi.name = p_method;
	// Compiled functions keep no argument names.
	for (int i = 0; i < func->get_argument_count(); i++) {
		mi.arguments.push_back(_type_description(func->get_argument_type(i)));
	}
	mi.return_value = _type_description(func->get_return_type());
	return mi;
}

bool QVScript::has_script_signal(const StringName &p_signal) const {
	for (const QVScript *s = this; s; s = s->base_ptr) {
		if (s->_signals.has(p_signal)) {
			return true;
		}
	}
	return false;
}

void QVScript::get_script_signal_list(List<MethodInfo> *r_signals) const {
	for (const Map<StringName, Vector<StringName>>::Element *E = _signals.front(); E; E = E->next()) {
		MethodInfo mi;
		mi.name = E->key();
		for (int i = 0; i < E->value().size(); i++) {
			PropertyInfo arg;
			arg.name = E->value()[i];
			mi.arguments.push_back(arg);
		}
		r_signals->push_back(mi);
	}
	if (base_ptr) {
		base_ptr->get_script_signal_list(r_signals);
	}
}

bool QVScript::get_property_default_value(const StringName &p_property, Variant &r_value) const {
	for (const QVScript *s = this; s; s = s->base_ptr) {
		const Map<StringName, Variant>::Element *E = s->member_default_values.find(p_property);
		if (E) {
			r_value = E->value();
			return true;
		}
	}
	return false;
}

void QVScript::get_script_method_list(List<MethodInfo> *p_list) const {
	for (const QVScript *s = this; s; s = s->base_ptr) {
		for (const Map<StringName, QVScriptFunction *>::Element *E = s->member_functions.front(); E; E = E->next()) {
			p_list->push_back(s->get_method_info(E->key()));
		}
	}
}

void QVScript::get_script_property_list(List<PropertyInfo> *p_list) const {
	List<const QVScript *> chain;
	for (const QVScript *s = this; s; s = s->base_ptr) {
		chain.push_front(s);
	}
	for (const List<const QVScript *>::Element *C = chain.front(); C; C = C->next()) {
		const QVScript *sptr = C->get();
		// In slot order, which is declaration order.
		std::vector<PropertyInfo> props;
		for (const Map<StringName, PropertyInfo>::Element *E = sptr->member_info.front(); E; E = E->next()) {
			ERR_CONTINUE(!sptr->member_indices.has(E->key()));
			props.push_back(E->value());
		}
		struct BySlot {
			const QVScript *script;
			bool operator()(const PropertyInfo &a, const PropertyInfo &b) const {
				return script->member_indices[a.name].index < script->member_indices[b.name].index;
			}
		};
		BySlot order{ sptr };
		std::sort(props.begin(), props.end(), order);
		for (size_t i = 0; i < props.size(); i++) {
			p_list->push_back(props[i]);
		}
	}
}

int QVScript::get_member_line(const StringName &p_member) const {
	return -1;
}

void QVScript::get_constants(Map<StringName, Variant> *p_constants) {
	if (!p_constants) {
		return;
	}
	for (Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
		(*p_constants)[E->key()] = E->value();
	}
}

void QVScript::get_members(Set<StringName> *p_members) {
	if (!p_members) {
		return;
	}
	for (Set<StringName>::Element *E = members.front(); E; E = E->next()) {
		p_members->insert(E->get());
	}
}

void QVScript::set_load_path(const String &p_path) {
	load_path = p_path;
	path = p_path;
}

void QVScript::enter_cache_after_load(const String &p_path) {
	load_path = "";
	set_path(p_path);
}

void QVScript::_set_subclass_path(const String &p_path) {
	for (Map<StringName, Ref<QVScript>>::Element *E = subclasses.front(); E; E = E->next()) {
		E->value()->path = p_path;
		E->value()->_set_subclass_path(p_path);
	}
}

bool QVScript::_get(const StringName &p_name, Variant &r_ret) const {
	for (const QVScript *s = this; s; s = s->base_ptr) {
		const Map<StringName, Variant>::Element *E = s->constants.find(p_name);
		if (E) {
			r_ret = E->value();
			return true;
		}
		const Map<StringName, Ref<QVScript>>::Element *S = subclasses.find(p_name);
		if (S) {
			r_ret = S->value();
			return true;
		}
	}
	if (p_name == QVScriptLanguage::get_singleton()->strings._script_source) {
		r_ret = get_source_code();
		return true;
	}
	return false;
}

bool QVScript::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == QVScriptLanguage::get_singleton()->strings._script_source) {
		// The source is taken whatever the compile makes of it; a compile
		// that fails (or is refused while instances live) says so itself.
		set_source_code(p_value);
		reload();
		return true;
	}
	return false;
}

void QVScript::_get_property_list(List<PropertyInfo> *p_properties) const {
	// Stored, and kept out of the lists an editor shows (1048576).
	p_properties->push_back(PropertyInfo(Variant::STRING, "script/source", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576));
}

void QVScript::_bind_methods() {
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "new", &QVScript::_new, MethodInfo("new"));
	ClassDB::bind_method("get_as_byte_code", &QVScript::get_as_byte_code);
}

// ---------------------------------------------------------------------------
// Instances.

QVScriptInstance::QVScriptInstance() {}

QVScriptFunction *QVScriptInstance::_find(const StringName &p_method) const {
	return script->find_function(p_method);
}

void QVScriptInstance::_clear_pending() {
	std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
	QVScriptFunctionState::_orphan_all(pending_func_states, false);
}

QVScriptInstance::~QVScriptInstance() {
	QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
	if (lang) {
		std::lock_guard<std::recursive_mutex> guard(lang->lock);
		QVScriptFunctionState::_orphan_all(pending_func_states, false);
		if (script.is_valid() && owner) {
			script->instances.erase(owner);
		}
	}
}

// A method that frees its own object still runs on this instance (and on
// the script's code) when the object goes: the instance lets go of the
// owner as its destructor would (suspended calls orphaned, members released
// now, in the same order), and its memory waits for the last of those
// calls, whose frames see a freed self from here on.
bool QVScriptInstance::outlive_owner() {
	if (QVScriptLanguage::call_depth == 0) {
		return false; // no script call runs on this thread
	}
	if (QVScriptFunction::_freed_owner_instances) {
		QVScriptFunction::_delete_ended_instances(); // a loop of such frees keeps only the ones still running
	}
	if (!QVScriptFunction::_runs_on(this)) {
		return false;
	}
	{
		std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
		QVScriptFunctionState::_orphan_all(pending_func_states, false);
		if (script.is_valid()) {
			script->instances.erase(owner);
		}
	}
	freed_self = Variant(owner); // a plain value: once the owner is gone it reads as freed
	owner = nullptr;
	members.resize(0);
	QVScriptFunction::_keep_freed_owner_instance(this);
	return true;
}

bool QVScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	const Map<StringName, QVScript::MemberInfo>::Element *E = script->member_indices.find(p_name);
	if (E) {
		const QVScript::MemberInfo &member = E->value();
		if (member.setter != StringName()) {
			const Variant *args[1] = { &p_value };
			Variant::CallError err;
			call(member.setter, args, 1, err);
			return true; // a setter that cannot run still counts as the set, unreported
		}
		if (member.index >= members.size()) {
			return false;
		}
		if (!member.data_type.is_type(p_value)) {
			// Another value is converted to the member's type where it can
			// be; the refusal is the caller's to report.
			const Variant *val = &p_value;
			Variant::CallError ce;
			const Variant converted = Variant::construct(member.data_type.builtin_type, &val, 1, ce, true);
			if (ce.error != Variant::CallError::CALL_OK) {
				return false;
			}
			members.write[member.index] = converted;
			return true;
		}
		members.write[member.index] = p_value;
		return true;
	}
	const StringName &set_name = QVScriptLanguage::get_singleton()->strings._set;
	for (QVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		const Map<StringName, QVScriptFunction *>::Element *F = sptr->member_functions.find(set_name);
		if (F) {
			const Variant name = p_name;
			const Variant *args[2] = { &name, &p_value };
			Variant::CallError err;
			Variant ret = F->value()->call(this, args, 2, err);
			if (err.error == Variant::CallError::CALL_OK && ret.get_type() == Variant::BOOL && ret.operator bool()) {
				return true;
			}
		}
	}
	return false;
}

bool QVScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	const QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
	const Map<StringName, QVScript::MemberInfo>::Element *E = script->member_indices.find(p_name);
	if (E) {
		if (E->value().getter != StringName()) {
			Variant::CallError err;
			r_ret = const_cast<QVScriptInstance *>(this)->call(E->value().getter, nullptr, 0, err);
			if (err.error == Variant::CallError::CALL_OK) {
				return true;
			}
		}
		if (E->value().index < members.size()) {
			r_ret = members[E->value().index];
			return true;
		}
	}
	Variant constant;
	if (script->find_base_constant(p_name, constant)) {
		r_ret = constant;
		return true;
	}
	for (const QVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		const Map<StringName, QVScriptFunction *>::Element *F = sptr->member_functions.find(lang->strings._get);
		if (F) {
			const Variant name = p_name;
			const Variant *args[1] = { &name };
			Variant::CallError err;
			Variant ret = F->value()->call(const_cast<QVScriptInstance *>(this), args, 1, err);
			if (err.error == Variant::CallError::CALL_OK && ret.get_type() != Variant::NIL) {
				r_ret = ret;
				return true;
			}
		}
	}
	return false;
}

Variant::Type QVScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	for (const QVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		const Map<StringName, PropertyInfo>::Element *E = sptr->member_info.find(p_name);
		if (E) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return E->value().type;
		}
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return Variant::NIL;
}

// The members of the whole chain, base first, then what each script's own
// "_get_property_list" adds, the instance's own script first. A script's
// entries never hide a base's: every script of the chain is asked. A result
// that is not an array leaves the caller's list as it was.
void QVScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	List<PropertyInfo> props;
	script->get_script_property_list(&props);
	const StringName &gpl = QVScriptLanguage::get_singleton()->strings._get_property_list;
	for (const QVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		const Map<StringName, QVScriptFunction *>::Element *F = sptr->member_functions.find(gpl);
		if (!F) {
			continue;
		}
		Variant::CallError err;
		Variant ret = F->value()->call(const_cast<QVScriptInstance *>(this), nullptr, 0, err);
		if (err.error != Variant::CallError::CALL_OK) {
			continue;
		}
		ERR_FAIL_COND(ret.get_type() != Variant::ARRAY);
		const Array arr = ret;
		for (int i = 0; i < arr.size(); i++) {
			const Dictionary d = arr[i];
			ERR_CONTINUE(!d.has("name"));
			ERR_CONTINUE(!d.has("type"));
			// Checked as the number the script gave: a value outside the
			// enumeration is never held as one.
			const int64_t type = d["type"];
			if (unlikely(type < 0 || type >= Variant::VARIANT_MAX)) {
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"pinfo.type < 0 || pinfo.type >= Variant::VARIANT_MAX\" is true. Continuing.");
				continue;
			}
			PropertyInfo pinfo;
			pinfo.type = Variant::Type(type);
			pinfo.name = d["name"];
			ERR_CONTINUE(pinfo.name == "");
			if (d.has("hint")) {
				pinfo.hint = PropertyHint(int(d["hint"]));
			}
			if (d.has("hint_string")) {
				pinfo.hint_string = d["hint_string"];
			}
			if (d.has("usage")) {
				pinfo.usage = d["usage"];
			}
			props.push_back(pinfo);
		}
	}
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		p_properties->push_back(E->get());
	}
}

// An instance lists every function of its chain as a script call: by
// position ("arg0", "arg1", ...), with no types.
void QVScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	for (const QVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		for (const Map<StringName, QVScriptFunction *>::Element *E = sptr->member_functions.front(); E; E = E->next()) {
			MethodInfo mi;
			mi.name = E->key();
			mi.flags |= METHOD_FLAG_FROM_SCRIPT;
			for (int i = 0; i < E->value()->get_argument_count(); i++) {
				mi.arguments.push_back(PropertyInfo(Variant::NIL, "arg" + itos(i)));
			}
			p_list->push_back(mi);
		}
	}
}

bool QVScriptInstance::has_method(const StringName &p_method) const {
	return _find(p_method) != nullptr;
}

Variant QVScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	QVScriptFunction *f = _find(p_method);
	if (f) {
		return f->call(this, p_args, p_argcount, r_error);
	}
	r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
	return Variant();
}

void QVScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	// A level that frees the owner may take this instance with it: the walk
	// then ends without reading either again.
	NotificationFrame watch(owner, false);
	Variant::CallError err;
	for (QVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		const Map<StringName, QVScriptFunction *>::Element *E = sptr->member_functions.find(p_method);
		if (E) {
			E->value()->call(this, p_args, p_argcount, err);
			if (watch.freed) {
				return;
			}
		}
	}
}

void QVScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Vector<QVScript *> chain;
	for (QVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		chain.push_back(sptr);
	}
	NotificationFrame watch(owner, false); // as in call_multilevel
	Variant::CallError err;
	for (int i = chain.size() - 1; i >= 0; i--) {
		const Map<StringName, QVScriptFunction *>::Element *E = chain[i]->member_functions.find(p_method);
		if (E) {
			E->value()->call(this, p_args, p_argcount, err);
			if (watch.freed) {
				return;
			}
		}
	}
}

void QVScriptInstance::notification(int p_notification) {
	const Variant what = p_notification;
	const Variant *args[1] = { &what };
	const StringName &n = QVScriptLanguage::get_singleton()->strings._notification;
	// A free asked by a level waits for the notification to end, but an
	// owner destroyed outright takes this instance with it: then the walk
	// ends without reading either again.
	const Object *told = owner;
	for (QVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		const Map<StringName, QVScriptFunction *>::Element *E = sptr->member_functions.find(n);
		if (E) {
			Variant::CallError err;
			E->value()->call(this, args, 1, err);
			if (NotificationFrame::freed_while_told(told)) {
				return;
			}
		}
	}
}

String QVScriptInstance::to_string(bool *r_valid) {
	if (has_method(QVScriptLanguage::get_singleton()->strings._to_string)) {
		Variant::CallError ce;
		Variant ret = call(QVScriptLanguage::get_singleton()->strings._to_string, nullptr, 0, ce);
		if (ce.error == Variant::CallError::CALL_OK) {
			if (ret.get_type() != Variant::STRING) {
				if (r_valid) {
					*r_valid = false;
				}
				ERR_FAIL_V(String());
			}
			if (r_valid) {
				*r_valid = true;
			}
			return ret.operator String();
		}
	}
	if (r_valid) {
		*r_valid = false;
	}
	return String();
}

Ref<Script> QVScriptInstance::get_script() const {
	return script;
}

ScriptLanguage *QVScriptInstance::get_language() {
	return QVScriptLanguage::get_singleton();
}

void QVScriptInstance::refcount_incremented() {}

int QVScriptInstance::get_rpc_mode(const StringName &p_method) const {
	for (const QVScript *sc = script.ptr(); sc; sc = sc->base_ptr) {
		const Map<StringName, QVScriptFunction *>::Element *e = sc->member_functions.find(p_method);
		if (e && e->value()->get_rpc_mode() != 0) {
			return e->value()->get_rpc_mode();
		}
	}
	return 0;
}

int QVScriptInstance::get_rset_mode(const StringName &p_variable) const {
	for (const QVScript *sc = script.ptr(); sc; sc = sc->base_ptr) {
		const Map<StringName, QVScript::MemberInfo>::Element *e = sc->member_indices.find(p_variable);
		if (e && e->value().rpc_mode != 0) {
			return e->value().rpc_mode;
		}
	}
	return 0;
}

bool QVScriptInstance::refcount_decremented() {
	return true;
}

// ---------------------------------------------------------------------------
// Compiling and reloading.

// The operation a report names: the road the script took to its code.
static const char *_compile_road(bool p_from_source) {
	return p_from_source ? "QVScript::reload" : "QVScript::load_byte_code";
}

// The same operation as the engine's own failure reports name it.
static const char *_compile_function(bool p_from_source) {
	return p_from_source ? "reload" : "load_byte_code";
}

static void _report_script_error(bool p_from_source, const String &p_kind, const String &p_path, int p_line, const String &p_message) {
	_err_print_error(_compile_road(p_from_source), (p_path == "" ? String("built-in") : p_path).utf8().get_data(), p_line, p_kind + p_message, ERROR_TYPE_SCRIPT);
}

Error QVScript::_compile(QVScriptParser &p_parser, bool p_keep_state, bool p_from_source) {
	QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
	// A reload that keeps state runs while instances live: they take the new
	// slot table, their values following their names, where arrays left at
	// the old size would let the new code index past their ends.
	Map<StringName, int> old_indices;
	for (const Map<StringName, MemberInfo>::Element *E = member_indices.front(); E; E = E->next()) {
		old_indices[E->key()] = E->value().index;
	}
	// Functions that may be running (a reload from inside a script) stay
	// alive until the script goes; the suspended calls of the old code are
	// dropped.
	{
		std::lock_guard<std::recursive_mutex> guard(lang->lock);
		QVScriptFunctionState::_orphan_all(pending_func_states, true);
	}
	for (Map<StringName, QVScriptFunction *>::Element *E = member_functions.front(); E; E = E->next()) {
		retired_functions.push_back(E->value());
	}
	member_functions.clear();
	initializer = nullptr;
	lang->bump_reload_generation();

	valid = false;
	QVScriptCompiler compiler;
	Error err = compiler.compile(&p_parser, this, p_keep_state);
	if (err) {
		if (p_from_source && ScriptDebugger::get_singleton()) {
			lang->debug_break_parse(_compile_path(), compiler.get_error_line(), "Parser Error: " + compiler.get_error());
		}
		_report_script_error(p_from_source, "Compile Error: ", path, compiler.get_error_line(), compiler.get_error());
		valid = false;
		_err_print_error(_compile_function(p_from_source), __FILE__, __LINE__, "Method failed. Returning: ERR_COMPILATION_FAILED");
		return ERR_COMPILATION_FAILED;
	}
	_refit_instances(old_indices);
	return OK;
}

void QVScript::_refit_instances(const Map<StringName, int> &p_old_indices) {
	std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
	for (Set<Object *>::Element *E = instances.front(); E; E = E->next()) {
		QVScriptInstance *si = static_cast<QVScriptInstance *>(E->get()->get_script_instance());
		if (!si || si->script.ptr() != this) {
			continue;
		}
		const Vector<Variant> old = si->members;
		// A member new to the table starts as Nil, as in a new instance, not
		// as whatever value held its slot before.
		Vector<Variant> refit;
		refit.resize(member_count);
		si->members = refit;
		for (const Map<StringName, MemberInfo>::Element *M = member_indices.front(); M; M = M->next()) {
			const Map<StringName, int>::Element *O = p_old_indices.find(M->key());
			if (O && O->value() < old.size()) {
				si->members.write[M->value().index] = old[O->value()];
			}
		}
	}
}

Error QVScript::reload(bool p_keep_state) {
	bool has_instances;
	{
		std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
		has_instances = !instances.empty();
	}
	ERR_FAIL_COND_V(!p_keep_state && has_instances, ERR_ALREADY_IN_USE);
	const bool derived_live = _extended_by_live_instances();
	String basedir = path;
	if (basedir == "") {
		basedir = _compile_path();
	}
	if (basedir != "") {
		basedir = basedir.get_base_dir();
	}
	if (source.find("%BASE%") != -1) {
		return OK; // a template: compiled once its placeholders are filled
	}
	const bool was_valid = valid;
	valid = false;
	QVScriptParser parser;
	Error err = parser.parse(source, basedir, false, path);
	if (err) {
		if (ScriptDebugger::get_singleton()) {
			QVScriptLanguage::get_singleton()->debug_break_parse(_compile_path(), parser.get_error_line(), "Parser Error: " + parser.get_error());
		}
		_report_script_error(true, "Parse Error: ", path, parser.get_error_line(), parser.get_error());
		_err_print_error(_compile_function(true), __FILE__, __LINE__, "Method failed. Returning: ERR_PARSE_ERROR");
		return ERR_PARSE_ERROR;
	}
	// Scripts that extend this one copied its slot table: with their
	// instances alive, a new base or other member variables here would shift
	// their slots. The same layout (a text saved again, new code) reloads.
	if (derived_live && !_keeps_member_layout(parser)) {
		valid = was_valid;
		ERR_FAIL_V_MSG(ERR_ALREADY_IN_USE, "Cannot reload script '" + path + "' while instances of scripts that extend it exist: its member variables or its base change.");
	}
	return _compile(parser, p_keep_state, true);
}

bool QVScript::_extended_by_live_instances() const {
	if (derived_count == 0) {
		return false;
	}
	std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
	for (SelfList<QVScript> *S = QVScriptLanguage::get_singleton()->script_list_first(); S; S = S->next()) {
		const QVScript *other = S->self();
		if (other == this || other->instances.empty()) {
			continue;
		}
		for (const QVScript *b = other->base_ptr; b; b = b->base_ptr) {
			if (b == this) {
				return true;
			}
		}
	}
	return false;
}

bool QVScript::_keeps_member_layout(const QVScriptParser &p_parser) const {
	const QVScriptParser::Node *tree = p_parser.get_parse_tree();
	if (!tree || tree->kind != QVScriptParser::Node::NODE_CLASS) {
		return false;
	}
	const QVScriptParser::ClassNode *p_class = static_cast<const QVScriptParser::ClassNode *>(tree);
	const QVScriptParser::DataType &bt = p_class->base_type;
	const bool script_base = bt.kind == QVScriptParser::DataType::SCRIPT || bt.kind == QVScriptParser::DataType::QVSCRIPT;
	if ((script_base ? (const Script *)bt.script_type.ptr() : nullptr) != (const Script *)base_ptr) {
		return false;
	}
	const int inherited = base_ptr ? base_ptr->member_indices.size() : 0;
	if (member_indices.size() - inherited != p_class->members.size()) {
		return false;
	}
	for (int i = 0; i < p_class->members.size(); i++) {
		const Map<StringName, MemberInfo>::Element *E = member_indices.find(p_class->members[i].identifier);
		if (!E || E->value().index != inherited + i) {
			return false;
		}
	}
	return true;
}

Error QVScript::load_source_code(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err, err);
	// A text past what a buffer can index is refused, not read short.
	if (f->get_len() >= uint64_t(INT_MAX)) {
		memdelete(f);
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "File too large to hold in memory: \"" + p_path + "\".");
	}
	const int len = int(f->get_len());
	// One byte more, a zero: the text ends at the first zero byte, and an
	// empty file is the empty text.
	Vector<uint8_t> bytes;
	// A buffer the allocator refuses (reported there) fails as a file that
	// cannot be read, without reading into the null pointer it leaves (only
	// the kernel's refusal to write there made that a short read).
	if (bytes.resize(len + 1) != OK) {
		memdelete(f);
		return ERR_CANT_OPEN;
	}
	const int r = f->get_buffer(bytes.ptrw(), len);
	memdelete(f);
	ERR_FAIL_COND_V(r != len, ERR_CANT_OPEN);
	bytes.write[len] = 0;
	String s;
	if (s.parse_utf8((const char *)bytes.ptr())) {
		ERR_FAIL_V(ERR_INVALID_DATA);
	}
	source = s;
	path = p_path;
	return OK;
}

Error QVScript::load_byte_code(const String &p_path) {
	Error err = OK;
	Vector<uint8_t> bytecode;
	if (p_path.ends_with("qve")) {
		FileAccess *fa = FileAccess::open(p_path, FileAccess::READ);
		ERR_FAIL_COND_V(!fa, ERR_CANT_OPEN);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		// The key is a setting of the build, never in the sources; a build
		// without one has no bytes to give, and the container refuses the
		// empty key as it refuses a wrong one.
		const Vector<uint8_t> key = script_encryption_key();
		err = fae->open_and_parse(fa, key, FileAccessEncrypted::MODE_DECRYPT);
		if (err) {
			fa->close();
			memdelete(fa);
			memdelete(fae);
			ERR_FAIL_COND_V(err, err);
		}
		bytecode.resize(fae->get_len());
		fae->get_buffer(bytecode.ptrw(), bytecode.size());
		fae->close();
		memdelete(fae); // the wrapped file goes with it
	} else {
		// Unreadable: no bytes, refused below.
		bytecode = FileAccess::get_file_as_array(p_path, &err);
	}
	ERR_FAIL_COND_V(bytecode.size() == 0, ERR_PARSE_ERROR);
	path = p_path;
	valid = false;
	QVScriptParser parser;
	err = parser.parse_bytecode(bytecode, p_path.get_base_dir(), _compile_path());
	if (err) {
		_report_script_error(false, "Parse Error: ", p_path, parser.get_error_line(), parser.get_error());
		_err_print_error(_compile_function(false), __FILE__, __LINE__, "Method failed. Returning: ERR_PARSE_ERROR");
		return ERR_PARSE_ERROR;
	}
	return _compile(parser, false, false);
}

Vector<uint8_t> QVScript::get_as_byte_code() const {
	return QVScriptTokenizerBuffer::parse_code_string(source);
}
