/*
 * Implements nodes that read engine state or test an object. Each node holds its settings, and
 * instance() copies or resolves them into a runtime object, so a later edit of the node does not
 * reach instances already made. The runtime step() writes output port 0 and returns the sequence
 * port to follow. Setters call ports_changed_notify() because the settings show up in port names,
 * hints or captions. The _validate_property() overrides build the editor's choice lists from what
 * the engine and the project settings hold at that moment.
 */
#include "modules/visual_script/visual_script_engine_nodes.h"

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "core/os/input.h"
#include "modules/visual_script/visual_script_function_call.h"
#include "modules/visual_script/visual_script_property_nodes.h"

namespace {

// Goes with a class name in the hint string: the base type on the cast's output port, "Object" on
// the base_type property.
const PropertyHint VS_ENGINE_HINT_TYPE_NAME = PropertyHint(24);

// Shared by instance() and the type guess. Gives null when there is no engine yet, and both
// callers accept that.
Object *vs_engine_singleton_object(const String &p_name) {
	Engine *engine = Engine::get_singleton();
	return engine ? engine->get_singleton_object(p_name) : nullptr;
}

class VisualScriptNodeInstanceEngineSingleton : public VisualScriptNodeInstance {
public:
	Object *singleton = nullptr; // resolved once; singletons live as long as the engine

	// A singleton that was not found is output as a null object, with no error raised here.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = Variant(singleton);
		return 0;
	}
};

// Reads the state of one action anew at every step. Action and mode are copies of the node's
// settings.
class VisualScriptNodeInstanceInputAction : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	StringName action;
	int mode = VisualScriptInputAction::MODE_PRESSED;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// Without an Input object nothing counts as pressed: the pressed and both "just" modes
		// give false, while released, being the plain opposite of pressed, gives true.
		Input *input = Input::get_singleton();
		bool pressed = input && input->is_action_pressed(action);
		switch (mode) {
			case VisualScriptInputAction::MODE_PRESSED:
				*p_outputs[0] = pressed;
				break;
			case VisualScriptInputAction::MODE_RELEASED:
				*p_outputs[0] = !pressed;
				break;
			case VisualScriptInputAction::MODE_JUST_PRESSED:
				*p_outputs[0] = input && input->is_action_just_pressed(action);
				break;
			case VisualScriptInputAction::MODE_JUST_RELEASED:
				*p_outputs[0] = input && input->is_action_just_released(action);
				break;
			// A mode outside the enum writes nothing, so the output slot keeps what it held.
			default:
				break;
		}
		return 0;
	}
};

// Tests an object and branches: 0 follows the "yes" port and 1 the "no" port. The object is passed
// on only when the test succeeds.
class VisualScriptNodeInstanceTypeCast : public VisualScriptNodeInstance {
public:
	// Consulted only while script is empty; a script path takes precedence over the class.
	StringName base_type;
	String script;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// A freed object counts as none.
		Object *obj = visual_script_live_object(*p_inputs[0]);
		*p_outputs[0] = Variant();
		// The output was set to Nil just before, so no path that fails the test leaves an earlier
		// value in the slot.
		if (!obj) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = "Instance is null";
			return 0;
		}
		if (script == String()) {
			// An object of exactly base_type passes too, not just one of a derived class.
			if (ClassDB::is_parent_class(obj->get_class_name(), base_type)) {
				*p_outputs[0] = *p_inputs[0];
				return 0;
			}
			return 1;
		}
		// An object without a script cannot match. The wanted script is looked up in the cache and
		// not loaded during a step, so a path that no loaded resource holds takes the "no" port.
		Ref<Script> obj_script = Ref<Script>(Object::cast_to<Script>(obj->get_script()));
		if (obj_script.is_null() || !ResourceCache::has(script)) {
			return 1;
		}
		// Holding the reference keeps the resource alive while its raw pointer is compared below.
		Ref<Resource> cached = ResourceCache::get_ref(script);
		Script *wanted = Object::cast_to<Script>(cached.ptr());
		if (!wanted) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = "Script path is not a script: " + script;
			return 1;
		}
		// Walks from the object's script up through its base scripts and compares by identity. If
		// the object runs C, which extends B, and B is wanted, the first turn fails on C and the
		// second matches B.
		for (Ref<Script> s = obj_script; s.is_valid(); s = s->get_base_script()) {
			if (s.ptr() == wanted) {
				*p_outputs[0] = *p_inputs[0];
				return 0;
			}
		}
		return 1;
	}
};

template <class T>
Ref<VisualScriptNode> vs_create_engine_node(const String &p_name) {
	Ref<T> node;
	node.instance();
	return node;
}

} // namespace

// ---------------------------------------------------------------------------
// Engine singletons

VisualScriptNodeInstance *VisualScriptEngineSingleton::instance(VisualScriptInstance *p_instance) {
	// The name is resolved here, once, so stepping needs no lookup.
	VisualScriptNodeInstanceEngineSingleton *instance = memnew(VisualScriptNodeInstanceEngineSingleton);
	instance->singleton = vs_engine_singleton_object(singleton);
	return instance;
}

// Looks at the actual singleton to learn its class and script. If it cannot be found, the guess is
// just "some object".
VisualScriptNode::TypeGuess VisualScriptEngineSingleton::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess tg;
	tg.type = Variant::OBJECT;
	Object *obj = vs_engine_singleton_object(singleton);
	if (obj) {
		tg.class_name = obj->get_class();
		tg.script = Ref<Script>(Object::cast_to<Script>(obj->get_script()));
	}
	return tg;
}

// The name is also the name of the output port, hence the notification. It is sent even when the
// name stays the same.
void VisualScriptEngineSingleton::set_singleton(const String &p_string) {
	singleton = p_string;
	ports_changed_notify();
}

void VisualScriptEngineSingleton::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "constant") {
		return;
	}
	// These names are left out of the offered list only; set_singleton() still accepts them.
	static const char *const hidden[] = { "VS", "PS", "PS2D", "AS", "TS", "SS", "SS2D" };
	List<Engine::Singleton> singletons;
	if (Engine::get_singleton()) {
		Engine::get_singleton()->get_singletons(&singletons);
	}
	String cc;
	for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		bool skip = false;
		for (const char *h : hidden) {
			skip = skip || String(E->get().name) == h;
		}
		if (skip) {
			continue;
		}
		// The separator goes in front of each name but the first, so skipped entries leave no
		// empty choice behind.
		if (cc != String()) {
			cc += ",";
		}
		cc += String(E->get().name);
	}
	p_property.hint = PROPERTY_HINT_ENUM;
	p_property.hint_string = cc;
}

void VisualScriptEngineSingleton::_bind_methods() {
	ClassDB::bind_method("set_singleton", &VisualScriptEngineSingleton::set_singleton);
	ClassDB::bind_method("get_singleton", &VisualScriptEngineSingleton::get_singleton);
	// _validate_property() recognises the property by the name "constant", so the two must change
	// together.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "constant"), "set_singleton", "get_singleton");
}

// ---------------------------------------------------------------------------
// Input actions

PropertyInfo VisualScriptInputAction::get_output_value_port_info(int p_idx) const {
	// Indexed by Mode, so the order must follow the enum. The range check is needed because
	// set_action_mode() stores any number.
	static const char *const names[MODE_COUNT] = { "pressed", "not pressed", "just pressed", "just released" };
	return PropertyInfo(Variant::BOOL, mode >= 0 && mode < MODE_COUNT ? names[mode] : "");
}

// Setting the same name again returns early, which spares the graph a needless ports notification.
// The other setters that compare first do so to the same effect.
void VisualScriptInputAction::set_action_name(const StringName &p_name) {
	if (name == p_name) {
		return;
	}
	name = p_name;
	ports_changed_notify();
}

void VisualScriptInputAction::set_action_mode(int p_mode) {
	if (mode == p_mode) {
		return;
	}
	mode = p_mode;
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptInputAction::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceInputAction *instance = memnew(VisualScriptNodeInstanceInputAction);
	instance->instance = p_instance;
	instance->action = name;
	instance->mode = mode;
	return instance;
}

void VisualScriptInputAction::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "action") {
		return;
	}
	p_property.hint = PROPERTY_HINT_ENUM;
	Vector<String> al;
	List<PropertyInfo> pinfo;
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->get_property_list(&pinfo);
	}
	// Input actions are project settings under "input/", so the choices come from the settings
	// list and not from the Input object.
	for (List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!pi.name.begins_with("input/")) {
			continue;
		}
		// Cuts after the first slash: in "input/jump" it is at 5, so the text from 6 on, "jump",
		// is kept. The length asked for exceeds what is left and is cut at the end of the string.
		al.push_back(pi.name.substr(pi.name.find("/") + 1, pi.name.length()));
	}
	// Sorted by name, so the list does not depend on the order of the settings.
	al.sort();
	String actions;
	for (int i = 0; i < al.size(); i++) {
		if (actions != String()) {
			actions += ",";
		}
		actions += al[i];
	}
	p_property.hint_string = actions;
}

void VisualScriptInputAction::_bind_methods() {
	ClassDB::bind_method("set_action_name", &VisualScriptInputAction::set_action_name);
	ClassDB::bind_method("get_action_name", &VisualScriptInputAction::get_action_name);
	ClassDB::bind_method("set_action_mode", &VisualScriptInputAction::set_action_mode);
	ClassDB::bind_method("get_action_mode", &VisualScriptInputAction::get_action_mode);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "action"), "set_action_name", "get_action_name");
	// The choices are matched to values by position, so they must keep the order of the Mode enum:
	// "Released" is second and stores 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Pressed,Released,JustPressed,JustReleased"), "set_action_mode", "get_action_mode");
	const char *cls = get_class_cstr_static();
	ClassDB::bind_integer_constant(cls, "", "MODE_PRESSED", MODE_PRESSED);
	ClassDB::bind_integer_constant(cls, "", "MODE_RELEASED", MODE_RELEASED);
	ClassDB::bind_integer_constant(cls, "", "MODE_JUST_PRESSED", MODE_JUST_PRESSED);
	ClassDB::bind_integer_constant(cls, "", "MODE_JUST_RELEASED", MODE_JUST_RELEASED);
}

// ---------------------------------------------------------------------------
// Type cast

PropertyInfo VisualScriptTypeCast::get_output_value_port_info(int p_idx) const {
	// The port's hint names base_type even when a script is set.
	return PropertyInfo(Variant::OBJECT, "", VS_ENGINE_HINT_TYPE_NAME, base_type);
}

String VisualScriptTypeCast::get_text() const {
	if (script != String()) {
		return "Is " + script.get_file() + "?";
	}
	return "Is " + String(base_type) + "?";
}

// Unlike a step, this loads the script if need be. A path that fails to load or holds another kind
// of resource leaves the guess without a script.
VisualScriptNode::TypeGuess VisualScriptTypeCast::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess tg;
	tg.type = Variant::OBJECT;
	if (script != String()) {
		RES res = ResourceLoader::load(script);
		tg.script = Ref<Script>(Object::cast_to<Script>(res.ptr()));
	}
	return tg;
}

void VisualScriptTypeCast::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptTypeCast::set_base_script(const String &p_path) {
	if (script == p_path) {
		return;
	}
	script = p_path;
	ports_changed_notify();
}

// Both settings are copied; the runtime object keeps no pointer to the node.
VisualScriptNodeInstance *VisualScriptTypeCast::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceTypeCast *instance = memnew(VisualScriptNodeInstanceTypeCast);
	instance->base_type = base_type;
	instance->script = script;
	return instance;
}

void VisualScriptTypeCast::_bind_methods() {
	ClassDB::bind_method("set_base_type", &VisualScriptTypeCast::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptTypeCast::get_base_type);
	ClassDB::bind_method("set_base_script", &VisualScriptTypeCast::set_base_script);
	ClassDB::bind_method("get_base_script", &VisualScriptTypeCast::get_base_script);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", VS_ENGINE_HINT_TYPE_NAME, "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_script", PROPERTY_HINT_FILE, visual_script_script_file_hint()), "set_base_script", "get_base_script");
}

// The language singleton must exist by now. The names registered here are the keys under which the
// nodes are created.
void register_visual_script_engine_nodes() {
	VisualScriptLanguage *lang = VisualScriptLanguage::singleton;
	lang->add_register_func("data/engine_singleton", &vs_create_engine_node<VisualScriptEngineSingleton>);
	lang->add_register_func("data/action", &vs_create_engine_node<VisualScriptInputAction>);
	lang->add_register_func("flow_control/type_cast", &vs_create_engine_node<VisualScriptTypeCast>);
}
