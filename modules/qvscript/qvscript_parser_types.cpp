// Static types between declarations: what a written type name denotes,
// whether a value of one type may be stored where another is declared, the
// result type of an operator, and what a name after a base type denotes.

#include "modules/qvscript/qvscript_parser.h"

#include "modules/qvscript/qvscript.h"

#include "core/base/error_macros.h"
#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/object/reference.h"

// Turns written type names into type records and answers the parser's questions about those
// records. A record's kind decides which field counts: a class node for source being parsed, a
// script object for a loaded script, an engine class name or a built-in type. A dotted name is
// settled part by part, each in the scope of the one before. Compatibility, member and function
// lookups climb a base chain that may pass from class nodes to loaded scripts and on to an engine
// class. Names must be resolved before records are compared, and a record without has_type means
// nothing is known, so comparisons let it pass.
typedef QVScriptParser::DataType DT;

// The test goes by the class name the object reports, not by a C++ cast, so a script that passes
// may still fail a cast to QVScript. The lookups below therefore cast separately and handle a null
// result. A null reference gives false.
static bool _is_ours(const Ref<Script> &p_script) {
	return p_script.is_valid() && p_script->get_class_name() == StringName("QVScript");
}

bool QVScriptParser::_is_qvscript(const Ref<Script> &p_script) {
	return _is_ours(p_script);
}

// The engine class name of a script object itself ("QVScript" for ours).
static StringName _script_class(const Ref<Script> &p_script) {
	return p_script.is_valid() ? p_script->get_class_name() : StringName();
}

// A record of a loaded script: QVSCRIPT for ours, SCRIPT for another kind.
static void _set_script(DT &r_type, const Ref<Script> &p_script) {
	// Just the kind and the script are written. The caller sets has_type beforehand, and a
	// class_type left from an earlier part of a dotted name stays in the record, where the new
	// kind says it no longer counts.
	r_type.kind = _is_ours(p_script) ? DT::QVSCRIPT : DT::SCRIPT;
	r_type.script_type = p_script;
}

// The path of an autoload named p_name, "" when there is none. The setting
// may mark a singleton with a leading "*" and may leave out "res://".
Vector<String> QVScriptParser::_autoload_paths(const StringName &p_name) {
	Vector<String> paths;
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return paths;
	}
	List<PropertyInfo> props;
	ps->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		String s = E->get().name;
		// Settings are named "autoload/Name", so slice 1 is the autoload's own name. The
		// comparison is on the whole slice: "autoload/Foo" matches Foo but not Fo.
		if (!s.begins_with("autoload/") || s.get_slice("/", 1) != String(p_name)) {
			continue;
		}
		String path = ps->get(s);
		if (path.begins_with("*")) {
			path = path.right(1);
		}
		if (!path.begins_with("res://")) {
			path = "res://" + path;
		}
		paths.push_back(path);
	}
	return paths;
}

String QVScriptParser::_autoload_path(const StringName &p_name) {
	const Vector<String> paths = _autoload_paths(p_name);
	return paths.empty() ? String() : paths[0];
}

// Engine class names that exist only with a leading underscore are
// registered under that name.
static StringName _engine_name(const StringName &p_name) {
	// The underscored name is returned without checking that it exists, so the result may name no
	// class at all. Callers that need a real class must ask ClassDB again, as _get_member_type
	// does.
	return ClassDB::class_exists(p_name) ? p_name : StringName("_" + String(p_name));
}

// First part of a written type: a global class or an autoload. True when
// the part was settled (found, or an error recorded and r_result cleared).
bool QVScriptParser::_resolve_script_part(const StringName &p_name, int p_line, DataType &r_result) {
	// The caller must have set has_type on r_result. A true return with has_type still set means
	// the part was found; a true return with it cleared means an error was recorded. False leaves
	// r_result untouched, and the name is then looked up in the current class.
	String path;
	String not_loaded, not_valid;
	if (ScriptServer::is_global_class(p_name)) {
		path = ScriptServer::get_global_class_path(p_name);
		// The name denotes the file now being parsed. Its class node is used in place of a load,
		// because loading the script here would ask for the very file whose parse has not
		// finished.
		if (path == self_path) {
			r_result.kind = DataType::CLASS;
			r_result.class_type = static_cast<ClassNode *>(head);
			return true;
		}
		not_loaded = "The class \"" + String(p_name) + "\" was found in global scope, but its script couldn't be loaded.";
		not_valid = "The class \"" + String(p_name) + "\" couldn't be fully loaded (script error or cyclic dependency).";
	} else {
		path = _autoload_path(p_name);
		if (path == "") {
			return false;
		}
		not_loaded = "Couldn't fully load singleton script '" + String(p_name) + "' (possible cyclic reference or parse error).";
		not_valid = "Class '" + String(p_name) + "' could not be fully loaded (script error or cyclic inheritance).";
	}
	Ref<Script> script = ResourceLoader::load(path);
	// Validity is asked only of scripts of this language. A script of another kind is accepted as
	// soon as it loads. The two messages tell a failed load from a script that loaded but did not
	// compile.
	if (script.is_null() || (_is_ours(script) && !script->is_valid())) {
		_set_error(script.is_null() ? not_loaded : not_valid, p_line);
		r_result = DataType();
	} else {
		_set_script(r_result, script);
	}
	return true;
}

DT QVScriptParser::_resolve_type(const DataType &p_source, int p_line) {
	// Untyped and already resolved records come back unchanged, so resolving a record a second
	// time does no harm.
	if (!p_source.has_type || p_source.kind != DataType::UNRESOLVED) {
		return p_source;
	}
	// Until it is resolved, a record keeps the written name in native_type. "Outer.Inner" gives
	// two parts: the first is searched from the current class and sets result to Outer, the second
	// is searched inside Outer. Empty pieces are dropped.
	Vector<String> parts = String(p_source.native_type).split(".", false);
	DataType result;
	result.has_type = true;
	for (int i = 0; i < parts.size(); i++) {
		StringName name = parts[i];
		// A copy of what the earlier parts resolved to. The search reads base and may move it
		// along the inheritance chain, while result changes only on a match, so after a miss it
		// still describes the previous part for the error text.
		DataType base = result;
		bool found = false;
		// Global classes and autoloads are tried before anything declared in the current class,
		// and only for the first part. A later part belongs to the scope the earlier ones
		// selected.
		if (i == 0 && _resolve_script_part(name, p_line, result)) {
			// The error is already recorded. Returning an untyped record keeps later compatibility
			// checks from reporting the same mistake again.
			if (!result.has_type) {
				return DataType();
			}
			continue;
		}
		ClassNode *p = nullptr;
		if (i == 0) {
			p = current_class;
		} else if (base.kind == DataType::CLASS) {
			p = base.class_type;
		}
		// At each class the order is: its constants, then the class itself and its outer classes
		// with their inner classes, then its base class. The nearest declaration therefore wins
		// over an inherited one.
		while (p && !found) {
			if (p->constants.has(name)) {
				Node *expr = p->constants[name].expression;
				// Constant expressions must have been reduced to constant nodes before types are
				// resolved, since the value is read straight from the node below.
				if (expr->kind != Node::NODE_CONSTANT) {
					_set_error("Parser bug: unresolved constant.", p_line);
					_err_print_error("_resolve_type", QVSCRIPT_PARSER_FILE, __LINE__, "Method failed. Returning: result");
					return result;
				}
				Ref<Script> script = static_cast<ConstantNode *>(expr)->value;
				if (script.is_valid()) {
					_set_script(result, script);
					found = true;
				}
				// A constant of this name ends the walk even when its value is not a script: it
				// hides classes of the same name further out or in the bases.
				break;
			}
			for (ClassNode *o = p; o && !found; o = o->owner) {
				if (o->name == name) {
					result.kind = DataType::CLASS;
					result.class_type = o;
					found = true;
					break;
				}
				for (int j = 0; j < o->subclasses.size(); j++) {
					// The class p was already compared by name when the loop started with o equal
					// to p, so it is skipped when met again among its owner's inner classes.
					if (o->subclasses[j] != p && o->subclasses[j]->name == name) {
						result.kind = DataType::CLASS;
						result.class_type = o->subclasses[j];
						found = true;
						break;
					}
				}
			}
			if (found) {
				break;
			}
			if (p->base_type.kind == DataType::CLASS) {
				p = p->base_type.class_type;
			} else {
				// The chain of class nodes ends here. Handing the last base record to base lets
				// the script search below continue with a loaded parent script; an engine base
				// finds nothing there.
				base = p->base_type;
				break;
			}
		}
		if (!found && (base.kind == DataType::SCRIPT || base.kind == DataType::QVSCRIPT)) {
			Ref<Script> scr = base.script_type;
			if (scr.is_null()) {
				_err_print_error("_resolve_type", QVSCRIPT_PARSER_FILE, __LINE__, "Condition \"scr.is_null()\" is true. Returned: result");
				return result;
			}
			// A loaded script has no class nodes to search, so its inner types are reached through
			// constants that hold scripts, first its own and then those of its base scripts.
			for (; scr.is_valid() && !found; scr = scr->get_base_script()) {
				Map<StringName, Variant> constants;
				scr->get_constants(&constants);
				if (constants.has(name)) {
					Ref<Script> script = constants[name];
					if (script.is_valid()) {
						_set_script(result, script);
						found = true;
					}
				}
			}
		}
		if (!found) {
			// For completion an unknown part is passed over and the next one is searched from the
			// last resolved type, so half-written names still yield something and no error.
			if (for_completion) {
				continue;
			}
			String base_text = i == 0 ? String("self") : result.to_string();
			_set_error("The identifier \"" + String(name) + "\" isn't a valid type (not a script or class), or couldn't be found on base \"" + base_text + "\".", p_line);
			return DataType();
		}
	}
	return result;
}

bool QVScriptParser::_is_type_compatible(const DataType &p_container, const DataType &p_expression, bool p_allow_implicit_conversion) const {
	// An untyped side accepts everything, because its value is known only when the script runs.
	// The same answer is given when checking is off or the parse serves completion.
	if (!check_types || for_completion || !p_container.has_type || !p_expression.has_type) {
		return true;
	}
	// Neither side may still be a bare written name here: there is nothing to compare yet. Such a
	// record is reported as an internal error and counts as incompatible.
	if (p_container.kind == DataType::UNRESOLVED) {
		_err_print_error("_is_type_compatible", QVSCRIPT_PARSER_FILE, __LINE__, "Condition \"p_container.kind == DataType::UNRESOLVED\" is true. Returned: false");
		return false;
	}
	if (p_expression.kind == DataType::UNRESOLVED) {
		_err_print_error("_is_type_compatible", QVSCRIPT_PARSER_FILE, __LINE__, "Condition \"p_expression.kind == DataType::UNRESOLVED\" is true. Returned: false");
		return false;
	}
	if (p_container.kind == DataType::BUILTIN && p_expression.kind == DataType::BUILTIN) {
		if (p_container.builtin_type == p_expression.builtin_type) {
			return true;
		}
		// Equal types have already passed. Different ones match only through a strict conversion,
		// from the expression's type to the container's, and only where the caller allows it. An
		// int stored in a float variable passes with the flag and fails without it.
		return p_allow_implicit_conversion && Variant::can_convert_strict(p_expression.builtin_type, p_container.builtin_type);
	}
	// The expression is some kind of object from here on. Among built-in containers only the
	// general OBJECT type can hold it.
	if (p_container.kind == DataType::BUILTIN) {
		return p_container.builtin_type == Variant::OBJECT;
	}
	// The container is an object type, so the one built-in value it takes is null.
	if (p_expression.kind == DataType::BUILTIN) {
		return p_expression.builtin_type == Variant::NIL;
	}

	// Both are object types: the expression's engine class, script and
	// class node.
	StringName expr_native;
	Ref<Script> expr_script;
	ClassNode *expr_class = nullptr;
	switch (p_expression.kind) {
		case DataType::NATIVE:
			// An expression known only by its engine class cannot be shown to carry a particular
			// script, so script and class containers refuse it.
			if (p_container.kind != DataType::NATIVE) {
				return false;
			}
			// A meta type is the class used as a value, not an instance of it. Its engine class is
			// then that of the wrapper object, not the class it names.
			expr_native = p_expression.is_meta_type ? StringName("QVScriptNativeClass") : p_expression.native_type;
			break;
		case DataType::SCRIPT:
		case DataType::QVSCRIPT:
			// A loaded script's bases are scripts, never class nodes of the file being parsed, so
			// no walk from it could reach the container's class node.
			if (p_container.kind == DataType::CLASS) {
				return false;
			}
			if (p_expression.is_meta_type) {
				expr_native = _script_class(p_expression.script_type);
			} else {
				expr_script = p_expression.script_type;
				expr_native = expr_script.is_valid() ? expr_script->get_instance_base_type() : StringName();
			}
			break;
		case DataType::CLASS: {
			if (p_expression.is_meta_type) {
				expr_native = "QVScript";
				break;
			}
			expr_class = p_expression.class_type;
			// Climb to the last base that is still a class node. Its own base record is a loaded
			// script or an engine class and supplies both values, so an inner class extending
			// another inner class is judged by what the outermost of them extends.
			ClassNode *root = expr_class;
			while (root && root->base_type.kind == DataType::CLASS && root->base_type.class_type) {
				root = root->base_type.class_type;
			}
			if (root) {
				expr_native = root->base_type.native_type;
				expr_script = root->base_type.script_type;
			}
		} break;
		default:
			return false;
	}
	// Applied once for every kind of expression, so the inheritance tests below compare registered
	// names. Container names get the same treatment where they are used.
	expr_native = _engine_name(expr_native);

	switch (p_container.kind) {
		case DataType::NATIVE: {
			if (p_container.is_meta_type) {
				return ClassDB::is_parent_class(expr_native, "QVScriptNativeClass");
			}
			return ClassDB::is_parent_class(expr_native, _engine_name(p_container.native_type));
		}
		case DataType::SCRIPT:
		case DataType::QVSCRIPT: {
			if (p_container.is_meta_type) {
				return ClassDB::is_parent_class(expr_native, "QVScript");
			}
			// The file being parsed can appear both as a class node and as an already loaded
			// script. The two never compare equal as pointers, so they are matched by path. The
			// container's CLASS case does the same the other way round.
			if (expr_class == head && p_container.script_type.is_valid() && p_container.script_type->get_path() == self_path) {
				return true;
			}
			// Scripts are compared by identity along the base chain, starting with the
			// expression's own. A derived script fits a container of its base, while a base does
			// not fit a container of a derived one.
			for (Ref<Script> s = expr_script; s.is_valid(); s = s->get_base_script()) {
				if (s == p_container.script_type) {
					return true;
				}
			}
			return false;
		}
		case DataType::CLASS: {
			if (p_container.is_meta_type) {
				return ClassDB::is_parent_class(expr_native, "QVScript");
			}
			if (p_container.class_type == head && expr_script.is_valid() && expr_script->get_path() == self_path) {
				return true;
			}
			// The same climb over class nodes. It stops at the first base that is not a class
			// node, since the container is one.
			for (ClassNode *c = expr_class; c; c = c->base_type.kind == DataType::CLASS ? c->base_type.class_type : nullptr) {
				if (c == p_container.class_type) {
					return true;
				}
			}
			return false;
		}
		default:
			return false;
	}
}

// The operator is run on sample values of the operand types: numbers as 1
// (so division has a non-zero divisor), a String as "%s" (so "%" formats),
// objects as a fresh Reference.
DT QVScriptParser::_get_operation_type(Variant::Operator p_op, const DataType &p_a, const DataType &p_b, bool &r_valid) const {
	// With an untyped operand the operator may turn out valid when the script runs, so the answer
	// is valid with an unknown result type.
	if (!p_a.has_type || !p_b.has_type) {
		r_valid = true;
		return DataType();
	}
	// Engine classes, scripts and class nodes all count as plain objects here; which class they
	// are does not affect the answer.
	Variant::Type types[2] = {
		p_a.kind == DataType::BUILTIN ? p_a.builtin_type : Variant::OBJECT,
		p_b.kind == DataType::BUILTIN ? p_b.builtin_type : Variant::OBJECT,
	};
	Variant samples[2];
	Ref<Reference> refs[2];
	for (int i = 0; i < 2; i++) {
		if (types[i] == Variant::OBJECT) {
			refs[i].instance();
			samples[i] = refs[i];
			continue;
		}
		Variant::CallError err;
		samples[i] = Variant::construct(types[i], nullptr, 0, err);
		// A type that cannot be built without arguments offers no sample, and the operator is
		// reported as invalid for it.
		if (err.error != Variant::CallError::CALL_OK) {
			r_valid = false;
			return DataType();
		}
		if (types[i] == Variant::INT || types[i] == Variant::REAL) {
			Variant one;
			bool valid;
			// Adding 1 to the default zero keeps the operand's own type: an int 0 becomes 1, a
			// float 0.0 becomes 1.0. Assigning a plain 1 would turn the float sample into an int
			// and give the wrong result type.
			Variant::evaluate(Variant::OP_ADD, samples[i], 1, one, valid);
			samples[i] = one;
		}
	}
	// An Array sample has no elements, so a "%s" would find no value to fill it and a valid format
	// would be refused. The text is left without a placeholder in that case.
	if (types[0] == Variant::STRING && types[1] != Variant::ARRAY) {
		samples[0] = "%s";
	}
	Variant res;
	// The result's type is the answer: an int sample divided by a float sample is 1 / 1.0, which
	// gives a float. Only the type is kept, the computed value is dropped.
	Variant::evaluate(p_op, samples[0], samples[1], res, r_valid);
	return r_valid ? _type_from_variant(res) : DataType();
}

// Compiled scripts describe their members' and functions' types in the
// runtime form; the checker reads them back as static types.
QVScriptParser::DataType QVScriptParser::_type_from_qvtype(const QVScriptDataType &p_qvtype) const {
	DataType result;
	if (!p_qvtype.has_type) {
		return result;
	}
	result.has_type = true;
	// All three descriptions are copied whatever the kind is; the kind set below tells readers
	// which one to use.
	result.builtin_type = p_qvtype.builtin_type;
	result.native_type = p_qvtype.native_type;
	result.script_type = Ref<Script>(p_qvtype.script_type);
	switch (p_qvtype.kind) {
		case QVScriptDataType::BUILTIN:
			result.kind = DataType::BUILTIN;
			break;
		case QVScriptDataType::NATIVE:
			result.kind = DataType::NATIVE;
			break;
		case QVScriptDataType::SCRIPT:
			result.kind = DataType::SCRIPT;
			break;
		case QVScriptDataType::QVSCRIPT:
			result.kind = DataType::QVSCRIPT;
			break;
		case QVScriptDataType::UNINITIALIZED:
			_err_print_error("_type_from_qvtype", QVSCRIPT_PARSER_FILE, __LINE__, "Uninitialized datatype. Please report a bug.");
			// The record keeps has_type set, so _is_type_compatible reports it and refuses it
			// instead of letting it pass as untyped.
			result.kind = DataType::UNRESOLVED;
			break;
	}
	return result;
}

bool QVScriptParser::_get_member_type(const DataType &p_base, const StringName &p_member, DataType &r_member_type, bool *r_is_const) const {
	DataType base = p_base;

	if (base.kind == DataType::CLASS) {
		for (ClassNode *p = base.class_type; p;) {
			const Map<StringName, ClassNode::Constant>::Element *C = p->constants.find(p_member);
			if (C) {
				// This is the one place that writes the flag, and it only ever sets it. The caller
				// must clear it first, and constants found further down in loaded scripts or
				// engine classes leave it as it was.
				if (r_is_const) {
					*r_is_const = true;
				}
				r_member_type = C->value().expression->get_datatype();
				return true;
			}
			if (!base.is_meta_type) {
				for (int i = 0; i < p->members.size(); i++) {
					if (p->members[i].identifier == p_member) {
						r_member_type = p->members[i].data_type;
						// Lookups count uses of a member; the count is
						// bookkeeping, not part of the class's meaning.
						const_cast<ClassNode::Member &>(p->members[i]).usages++;
						return true;
					}
				}
			} else {
				for (int i = 0; i < p->subclasses.size(); i++) {
					if (p->subclasses[i]->name == p_member) {
						DataType t;
						t.has_type = true;
						t.is_constant = true;
						t.is_meta_type = true;
						t.kind = DataType::CLASS;
						t.class_type = p->subclasses[i];
						r_member_type = t;
						return true;
					}
				}
			}
			// Moving base along with p leaves it, after a miss, at the first base that is not a
			// class node. The switch below starts from that record.
			base = p->base_type;
			p = base.kind == DataType::CLASS ? base.class_type : nullptr;
		}
	}

	Ref<Script> qv;
	Ref<Script> scr;
	StringName native;
	switch (base.kind) {
		case DataType::QVSCRIPT:
			qv = base.script_type;
			// A parent script that is missing or failed to compile ends the whole lookup, without
			// trying the engine class behind it.
			if (qv.is_null() || !qv->is_valid()) {
				return false;
			}
			break;
		case DataType::SCRIPT:
			scr = base.script_type;
			break;
		case DataType::NATIVE:
			native = base.native_type;
			break;
		default:
			break;
	}

	// Scripts of this language: their constants and member variables. A
	// compiled script gives its members' declared types; any other script
	// object of this language is typed by its property description. The
	// engine class is the last script's: asked of each level, it walked the
	// rest of the chain again, cubic over a long chain's loading.
	// Every level's member table is asked: a derived script's table holds
	// its bases' members as they were when it was compiled, and a base
	// reloaded since may have more.
	Ref<Script> last_qv;
	while (qv.is_valid()) {
		Map<StringName, Variant> constants;
		qv->get_constants(&constants);
		if (constants.has(p_member)) {
			r_member_type = _type_from_variant(constants[p_member]);
			return true;
		}
		const QVScript *compiled = Object::cast_to<QVScript>(qv.ptr());
		if (compiled && !base.is_meta_type) {
			const Map<StringName, QVScript::MemberInfo>::Element *member = compiled->get_member_indices().find(p_member);
			if (member) {
				r_member_type = _type_from_qvtype(member->value().data_type);
				return true;
			}
		} else if (!base.is_meta_type) {
			// The member set decides whether the name exists; the property list serves only for
			// its type. A member without a matching property is still found, but untyped.
			Set<StringName> members;
			qv->get_members(&members);
			if (members.has(p_member)) {
				DataType t;
				List<PropertyInfo> props;
				qv->get_script_property_list(&props);
				for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
					if (E->get().name == String(p_member)) {
						t = _type_from_property(E->get(), true);
						break;
					}
				}
				r_member_type = t;
				return true;
			}
		}
		last_qv = qv;
		qv = qv->get_base_script();
	}
	if (last_qv.is_valid()) {
		native = last_qv->get_instance_base_type();
	}

	while (scr.is_valid()) {
		Map<StringName, Variant> constants;
		scr->get_constants(&constants);
		if (constants.has(p_member)) {
			r_member_type = _type_from_variant(constants[p_member]);
			return true;
		}
		List<PropertyInfo> props;
		scr->get_script_property_list(&props);
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			// Property lists also carry group and category headings. A heading may share the
			// member's name, so it must not be taken for a property.
			if (E->get().name == String(p_member) && !(E->get().usage & (PROPERTY_USAGE_GROUP | PROPERTY_USAGE_CATEGORY))) {
				r_member_type = _type_from_property(E->get(), true);
				return true;
			}
		}
		base = _type_from_variant(scr);
		native = scr->get_instance_base_type();
		scr = scr->get_base_script();
	}

	// Built-in types end here too, since nothing above gives them an engine class.
	if (native == StringName()) {
		return false;
	}
	native = _engine_name(native);
	if (!ClassDB::class_exists(native)) {
		if (check_types) {
			_err_print_error("_get_member_type", QVSCRIPT_PARSER_FILE, __LINE__, "Method failed. Returning: false");
		}
		return false;
	}

	DataType int_constant;
	int_constant.has_type = true;
	int_constant.is_constant = true;
	int_constant.kind = DataType::BUILTIN;
	int_constant.builtin_type = Variant::INT;

	// An engine property: untyped when a getter computes it.
	auto engine_property = [&](const StringName &p_class) {
		List<PropertyInfo> props;
		ClassDB::get_property_list(p_class, &props);
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name != String(p_member) || (E->get().usage & (PROPERTY_USAGE_GROUP | PROPERTY_USAGE_CATEGORY))) {
				continue;
			}
			r_member_type = ClassDB::get_property_getter(p_class, p_member) != StringName() ? DataType() : _type_from_property(E->get(), true);
			return true;
		}
		return false;
	};

	bool found = false;
	ClassDB::get_integer_constant(native, p_member, &found);
	if (found) {
		r_member_type = int_constant;
		return true;
	}
	// Integer constants belong to the class and were tried for both forms. Properties need an
	// object, so a class used as a value skips them.
	if (!base.is_meta_type && engine_property(native)) {
		return true;
	}
	// A script used as a value is itself an engine object with constants and properties of its
	// own. The test reads p_base because base has moved along the chain by now.
	if (p_base.is_meta_type && (p_base.kind == DataType::SCRIPT || p_base.kind == DataType::QVSCRIPT)) {
		StringName own = _script_class(p_base.script_type);
		if (own != StringName() && ClassDB::class_exists(own)) {
			ClassDB::get_integer_constant(own, p_member, &found);
			if (found) {
				r_member_type = int_constant;
				return true;
			}
			if (engine_property(own)) {
				return true;
			}
		}
	}
	return false;
}

// On success the argument types are appended to r_arg_types, which is not cleared, so the caller
// passes an empty list. r_base is moved along the chain during the search and does not keep the
// type the caller passed.
bool QVScriptParser::_get_function_signature(DataType &r_base, const StringName &p_function, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_static, bool &r_vararg) const {
	r_static = false;
	r_default_arg_count = 0;

	if (r_base.kind == DataType::CLASS) {
		FunctionNode *callee = nullptr;
		for (ClassNode *p = r_base.class_type; p && !callee;) {
			// Read afresh at each class: only the class used as a value is a
			// meta type; its bases' records are not, and offer every function.
			const bool meta = r_base.is_meta_type;
			for (int i = 0; i < p->static_functions.size(); i++) {
				if (p->static_functions[i]->name == p_function) {
					callee = p->static_functions[i];
					r_static = true;
					break;
				}
			}
			if (!callee && !meta) {
				for (int i = 0; i < p->functions.size(); i++) {
					if (p->functions[i]->name == p_function) {
						callee = p->functions[i];
						break;
					}
				}
			}
			// This happens even at the class that holds the function. After a miss, r_base is the
			// first base that is not a class node, which the script search below goes on from.
			r_base = p->base_type;
			p = r_base.kind == DataType::CLASS ? r_base.class_type : nullptr;
		}
		if (callee) {
			r_return_type = callee->get_datatype();
			for (int i = 0; i < callee->argument_types.size(); i++) {
				r_arg_types.push_back(callee->argument_types[i]);
			}
			// Counts the arguments that may be left out. A function with two arguments, one of
			// which has a default, gives two types and a count of 1, so a call needs at least one.
			r_default_arg_count = callee->default_values.size();
			return true;
		}
	}

	Ref<Script> scr;
	if (r_base.kind == DataType::QVSCRIPT) {
		scr = r_base.script_type;
		if (scr.is_null() || !scr->is_valid()) {
			return false;
		}
	} else if (r_base.kind == DataType::SCRIPT) {
		scr = r_base.script_type;
	}
	// A compiled script of this language gives its functions' declared
	// types, static flag and default count; any other script object of this
	// language is asked whether it has the method, and its methods read as
	// not static (the generic interface does not describe that flag).
	const bool ours = r_base.kind == DataType::QVSCRIPT;
	for (; scr.is_valid(); scr = scr->get_base_script()) {
		const QVScript *compiled = ours ? Object::cast_to<QVScript>(scr.ptr()) : nullptr;
		if (compiled) {
			const Map<StringName, QVScriptFunction *>::Element *F = compiled->get_member_functions().find(p_function);
			if (!F) {
				continue;
			}
			const QVScriptFunction *function = F->value();
			r_static = function->is_static();
			r_default_arg_count = function->get_default_argument_count();
			r_return_type = _type_from_qvtype(function->get_return_type());
			for (int i = 0; i < function->get_argument_count(); i++) {
				r_arg_types.push_back(_type_from_qvtype(function->get_argument_type(i)));
			}
			return true;
		}
		if (ours && !scr->has_method(p_function)) {
			continue;
		}
		MethodInfo mi = scr->get_method_info(p_function);
		// Scripts of another language are not asked whether the method exists. A description that
		// still has the default id is taken as a miss, and the search moves to the base script.
		if (!ours && mi.id == MethodInfo().id) {
			continue;
		}
		r_return_type = _type_from_property(mi.return_value, false);
		r_default_arg_count = mi.default_arguments.size();
		for (const List<PropertyInfo>::Element *E = mi.arguments.front(); E; E = E->next()) {
			r_arg_types.push_back(_type_from_property(E->get(), true));
		}
		return true;
	}
	return false;
}
