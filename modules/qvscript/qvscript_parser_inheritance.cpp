// Inheritance resolution: what each class's extends clause names, as the
// base type every later lookup of ancestors reads.

#include "modules/qvscript/qvscript_parser.h"

#include "modules/qvscript/qvscript.h"

#include "core/base/error_macros.h"
#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"

// A loaded resource as a script of this language, or null. Until the
// language's script resource exists no resource is one, so every base
// script fails to load with the message of its road.
static Ref<Script> _as_qvscript(const Ref<Resource> &p_res) {
	// The conversion gives null for a resource that isn't a script, so callers need a single null
	// test for a failed load, a wrong kind of resource and another language.
	Ref<Script> script = p_res;
	if (script.is_valid() && script->get_class_name() == StringName("QVScript")) {
		return script;
	}
	return Ref<Script>();
}

// Whether the language's table of global names (engine classes under their
// script-facing names, global constants, singletons) holds a name.
static bool _is_global_name(const StringName &p_name) {
	const QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
	// Without a language instance no name counts as global.
	return lang && lang->get_global_map().has(p_name);
}

// A class is resolved before its subclasses, and the walk stops at the first error. A base that
// already has a type is kept, so a repeated call does no lookup again.
void QVScriptParser::_determine_inheritance(ClassNode *p_class, bool p_recursive) {
	if (!p_class->base_type.has_type && !_resolve_base(p_class)) {
		return;
	}
	if (p_recursive) {
		for (int i = 0; i < p_class->subclasses.size() && !error_set; i++) {
			_determine_inheritance(p_class->subclasses[i], true);
		}
	}
}

// Fills base_type only on success. On failure it has reported an error and left has_type false. An
// explicit path is loaded directly; otherwise the names are searched by _resolve_base_by_name.
bool QVScriptParser::_resolve_base(ClassNode *p_class) {
	DataType &base = p_class->base_type;
	if (!p_class->has_extends) {
		base.has_type = true;
		base.kind = DataType::NATIVE;
		base.native_type = "Reference";
		return true;
	}
	Ref<Script> script;
	ClassNode *found_class = nullptr;
	StringName native;
	if (p_class->extends_path != StringName()) {
		String path = p_class->extends_path;
		if (!path.is_abs_path()) {
			if (base_path == "" || base_path.is_rel_path()) {
				_set_error("Couldn't resolve relative path for the parent class: " + path, p_class->line);
				return false;
			}
			path = base_path.plus_file(path).simplify_path();
		}
		script = _as_qvscript(ResourceLoader::load(path));
		if (script.is_null()) {
			_set_error("Couldn't load the base class: " + path, p_class->line);
			return false;
		}
		if (!script->is_valid()) {
			_set_error("Script isn't fully loaded (cyclic preload?): " + path, p_class->line);
			return false;
		}
		// «extends 'path'.Inner.Deep»: the inner-class scripts of the file.
		for (int i = 0; i < p_class->extends_names.size(); i++) {
			const QVScript *outer = Object::cast_to<QVScript>(script.ptr());
			// Each name goes one level down from the script found by the one before: Inner is
			// searched in the file's script, then Deep in Inner's.
			const Map<StringName, Ref<QVScript>>::Element *inner = outer ? outer->get_subclasses().find(p_class->extends_names[i]) : nullptr;
			if (!inner) {
				_set_error("Couldn't find the subclass: " + String(p_class->extends_names[i]), p_class->line);
				return false;
			}
			script = inner->value();
		}
	} else if (!_resolve_base_by_name(p_class, script, found_class, native)) {
		return false;
	}

	base.has_type = true;
	if (script.is_valid()) {
		base.kind = DataType::QVSCRIPT;
		base.script_type = script;
		// The engine class at the root of the script is kept next to it, so it can be read without
		// walking the script's ancestors.
		base.native_type = script->get_instance_base_type();
	} else if (found_class) {
		base.kind = DataType::CLASS;
		base.class_type = found_class;
	} else if (native != StringName()) {
		base.kind = DataType::NATIVE;
		base.native_type = native;
	} else {
		base.has_type = false;
		_set_error("Couldn't determine inheritance.", p_class->line);
		return false;
	}
	return true;
}

// On success one of the three outputs is set. The search order is global script classes,
// autoloads, the enclosing classes of this file and last the names of the engine, so a project's
// own name hides an engine one.
bool QVScriptParser::_resolve_base_by_name(ClassNode *p_class, Ref<Script> &r_script, ClassNode *&r_found, StringName &r_native) {
	const Vector<StringName> &names = p_class->extends_names;
	if (names.empty()) {
		_set_error("Parser bug: undecidable inheritance.", p_class->line);
		_err_print_error("_determine_inheritance", "modules/qvscript/qvscript_parser", __LINE__, "Method failed.");
		return false;
	}
	StringName name = names[0];
	int next = 1;
	// The search starts at the owner, so a class can't name its own inner classes as its base. A
	// top-level class has no owner and skips the scope walk.
	ClassNode *scope = p_class->owner;

	if (ScriptServer::is_global_class(name)) {
		r_script = _as_qvscript(ResourceLoader::load(ScriptServer::get_global_class_path(name)));
		if (r_script.is_null()) {
			_set_error("The class \"" + String(name) + "\" couldn't be fully loaded (script error or cyclic dependency).", p_class->line);
			return false;
		}
		// The name is settled, so the scope walk below is skipped; remaining names are looked up
		// in the script.
		scope = nullptr;
	} else if (ProjectSettings::get_singleton()) {
		List<PropertyInfo> props;
		ProjectSettings::get_singleton()->get_property_list(&props);
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			String s = E->get().name;
			if (!s.begins_with("autoload/") || s.get_slice("/", 1) != String(name)) {
				continue;
			}
			String path = ProjectSettings::get_singleton()->get(s);
			if (path.begins_with("*")) {
				path = path.right(1);
			}
			if (!path.begins_with("res://")) {
				path = "res://" + path;
			}
			r_script = _as_qvscript(ResourceLoader::load(path));
			if (r_script.is_null()) {
				_set_error("Class '" + String(name) + "' could not be fully loaded (script error or cyclic inheritance).", p_class->line);
				return false;
			}
			scope = nullptr;
		}
	}

	while (scope) {
		ClassNode *found = nullptr;
		for (int i = 0; i < scope->subclasses.size(); i++) {
			if (scope->subclasses[i]->name == name) {
				found = scope->subclasses[i];
				break;
			}
		}
		if (found) {
			// Follows the bases resolved so far. If A extends B and B extends A, A is resolved
			// first, as B has no base yet; for B the walk then goes from A to B and stops with the
			// error. Links are set only after this test, so the walk ends.
			for (ClassNode *c = found;; c = c->base_type.class_type) {
				if (c == p_class) {
					_set_error("Cyclic inheritance.", p_class->line);
					return false;
				}
				if (!c->base_type.has_type || c->base_type.kind != DataType::CLASS) {
					break;
				}
			}
			if (next < names.size()) {
				name = names[next++];
				scope = found;
				continue;
			}
			r_found = found;
			break;
		}
		if (scope->constants.has(name)) {
			Node *expr = scope->constants[name].expression;
			// The constant must already be reduced to a plain value, because the script is taken
			// from that value and no expression is evaluated here.
			if (expr->kind != Node::NODE_CONSTANT) {
				_set_error("Couldn't resolve the constant \"" + String(name) + "\".", p_class->line);
				return false;
			}
			r_script = _as_qvscript(static_cast<ConstantNode *>(expr)->value);
			if (r_script.is_null()) {
				_set_error("Constant isn't a class: " + String(name), p_class->line);
				return false;
			}
			break;
		}
		scope = scope->owner;
	}

	if (r_script.is_valid()) {
		String ident = name;
		// next points at the first name not yet used. For A.B.C with A a script, B is read from
		// A's constants and C from B's; ident grows along for the messages.
		for (int i = next; i < names.size(); i++) {
			ident += "." + String(names[i]);
			Map<StringName, Variant> constants;
			r_script->get_constants(&constants);
			if (!constants.has(names[i])) {
				_set_error("Couldn't find the subclass: " + ident, p_class->line);
				return false;
			}
			r_script = _as_qvscript(constants[names[i]]);
			if (r_script.is_null()) {
				_set_error("Constant isn't a class: " + ident, p_class->line);
				return false;
			}
		}
		r_found = nullptr;
		return true;
	}
	if (r_found) {
		return true;
	}
	// Engine classes are accepted only as a single name, so a longer one that matched nothing ends
	// here.
	if (names.size() > 1) {
		_set_error("Invalid inheritance (unknown class + subclasses).", p_class->line);
		return false;
	}
	if (_is_global_name(name)) {
		r_native = name;
		return true;
	}
	_set_error("Unknown class: \"" + String(name) + "\"", p_class->line);
	return false;
}
