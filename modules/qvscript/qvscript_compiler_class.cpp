// Class compilation: one QVScript per class of a file, the class level of
// every class first (base, member slots, constants, signals), then the
// function bodies.

#include "modules/qvscript/qvscript_compiler.h"

#include "core/object/class_db.h"

// Three passes run over the class tree of one script. compile() first has _make_scripts build or
// reuse a QVScript object for each inner class, so later passes can resolve any class of the file
// by name. _parse_class_level then fills in base, member slots, constants and signals, and may
// jump ahead to an outer or base class that must be ready first. Last, _parse_class_blocks hands
// the functions to _parse_function and marks each class valid. The sets parsed_classes and
// parsing_classes are shared by the recursive calls of the second pass, to skip finished classes
// and to detect cycles.
typedef QVScriptParser P;

// An unresolved kind or a class that cannot be located yields an untyped result after a printed
// error, so the compile itself is not stopped here.
QVScriptDataType QVScriptCompiler::_qvtype_from_datatype(const P::DataType &p_datatype, QVScript *p_owner) const {
	if (!p_datatype.has_type) {
		return QVScriptDataType();
	}
	QVScriptDataType result;
	result.has_type = true;
	switch (p_datatype.kind) {
		case P::DataType::BUILTIN:
			result.kind = QVScriptDataType::BUILTIN;
			result.builtin_type = p_datatype.builtin_type;
			break;
		case P::DataType::NATIVE:
			result.kind = QVScriptDataType::NATIVE;
			result.native_type = p_datatype.native_type;
			break;
		case P::DataType::SCRIPT:
		case P::DataType::QVSCRIPT:
			result.kind = p_datatype.kind == P::DataType::SCRIPT ? QVScriptDataType::SCRIPT : QVScriptDataType::QVSCRIPT;
			result.script_type = p_datatype.script_type.ptr();
			// With no script object the engine base stays an empty name instead of dereferencing
			// null.
			result.native_type = result.script_type ? result.script_type->get_instance_base_type() : StringName();
			break;
		case P::DataType::CLASS: {
			// A class of this file: find its script through the class names
			// from the outermost class inward.
			result.kind = QVScriptDataType::QVSCRIPT;
			// The outermost class has no owner and is left out, since main_script stands for it.
			// For class B inside class A of the file, the list becomes A, B and the walk goes
			// main_script, A, B. The outermost class itself gives an empty list and so
			// main_script.
			List<StringName> names;
			const P::ClassNode *cn = p_datatype.class_type;
			while (cn && cn->owner) {
				names.push_front(cn->name);
				cn = cn->owner;
			}
			QVScript *script = main_script;
			// A name that is not found sets script to null, which ends the loop and leads to the
			// error below.
			for (const List<StringName>::Element *E = names.front(); E && script; E = E->next()) {
				const Map<StringName, Ref<QVScript>>::Element *S = script->subclasses.find(E->get());
				script = S ? S->value().ptr() : nullptr;
			}
			if (!script) {
				ERR_PRINT("Parser bug: Cannot locate datatype class.");
				return QVScriptDataType();
			}
			result.script_type = script;
			result.native_type = script->get_instance_base_type();
			break;
		}
		default:
			ERR_PRINT("Parser bug: converting unresolved type.");
			return QVScriptDataType();
	}
	// The owner outlives the types of its own members and functions; a
	// strong reference to itself would keep it alive forever. A script type
	// can name the owner by its class name or, through a constant of
	// another script, as a SCRIPT or QVSCRIPT type.
	if (result.script_type && result.script_type != p_owner) {
		result.script_type_ref = Ref<Script>(result.script_type);
	}
	return result;
}

// Describes a member to the outside as a property. A script type is shown as an object of its
// engine base class, because class_name here takes an engine class and not a script.
static PropertyInfo _property_of_type(const QVScriptDataType &p_type, const StringName &p_name) {
	PropertyInfo prop;
	prop.name = p_name;
	prop.usage = PROPERTY_USAGE_DEFAULT;
	if (!p_type.has_type) {
		// Type NIL alone would read as "no value"; the flag says that the property takes a value
		// of any type.
		prop.usage |= PROPERTY_USAGE_NIL_IS_VARIANT;
		return prop;
	}
	switch (p_type.kind) {
		case QVScriptDataType::BUILTIN:
			prop.type = p_type.builtin_type;
			break;
		case QVScriptDataType::NATIVE:
			prop.type = Variant::OBJECT;
			prop.class_name = p_type.native_type;
			break;
		case QVScriptDataType::SCRIPT:
		case QVScriptDataType::QVSCRIPT:
			prop.type = Variant::OBJECT;
			prop.class_name = p_type.script_type ? p_type.script_type->get_instance_base_type() : StringName();
			break;
		default:
			break;
	}
	return prop;
}

// Compiles one class without its function bodies, then its inner classes. It may be entered for a
// class out of file order, through the outer-class and base-class calls below, so callers check
// parsed_classes before they call it. The script objects must already exist from _make_scripts.
Error QVScriptCompiler::_parse_class_level(QVScript *p_script, const P::ClassNode *p_class, bool p_keep_state) {
	parsing_classes.insert(p_script);

	if (p_class->owner && p_class->owner->owner) {
		// An inner class of an inner class: its outer class level first.
		if (!parsed_classes.has(p_script->outer_script)) {
			// An inner class A that extends its own inner class B ends here: A is in progress and
			// asks for B, and B needs A finished first.
			if (parsing_classes.has(p_script->outer_script)) {
				_set_error("Cyclic class reference for '" + String(p_class->name) + "'.", p_class);
				return ERR_PARSE_ERROR;
			}
			Error err = _parse_class_level(p_script->outer_script, p_class->owner, p_keep_state);
			if (err) {
				return err;
			}
		}
	}

	p_script->native = Ref<QVScriptNativeClass>();
	// The old base's count goes down while base still holds its reference; releasing that first
	// could free the object base_ptr points to.
	if (p_script->base_ptr) {
		p_script->base_ptr->derived_count--;
	}
	p_script->base = Ref<QVScript>();
	p_script->base_ptr = nullptr;
	p_script->members.clear();
	p_script->constants.clear();
	// An inner class recompiled by a reload may have calls running or
	// suspended in its old functions: they stay alive until the script goes,
	// and the suspended calls are dropped, as for the outermost class.
	{
		std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
		QVScriptFunctionState::_orphan_all(p_script->pending_func_states, true);
	}
	for (Map<StringName, QVScriptFunction *>::Element *E = p_script->member_functions.front(); E; E = E->next()) {
		// Ownership moves to the retired list, so clearing the map next drops only the pointers
		// and frees no function.
		p_script->retired_functions.push_back(E->value());
	}
	p_script->member_functions.clear();
	p_script->member_indices.clear();
	p_script->member_info.clear();
	p_script->_signals.clear();
	p_script->initializer = nullptr;
	p_script->tool = p_class->is_tool;
	p_script->name = p_class->name;

	Ref<QVScriptNativeClass> native;
	const QVScriptDataType base_type = _qvtype_from_datatype(p_class->base_type);
	switch (base_type.kind) {
		case QVScriptDataType::NATIVE: {
			QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
			// The global map gives the position of the engine class in the global array, where its
			// wrapper object is kept.
			const Map<StringName, int>::Element *E = lang->get_global_map().find(base_type.native_type);
			if (E) {
				native = lang->get_global_array()[E->value()];
			}
			ERR_FAIL_COND_V(native.is_null(), ERR_BUG);
			p_script->native = native;
			break;
		}
		case QVScriptDataType::QVSCRIPT: {
			Ref<QVScript> base = Ref<Script>(base_type.script_type);
			if (base.is_null() && base_type.script_type) {
				base = Ref<QVScript>(Object::cast_to<QVScript>(base_type.script_type));
			}
			if (base.is_null()) {
				_set_error("Parser bug: invalid inheritance.", p_class);
				return ERR_BUG;
			}
			p_script->base = base;
			p_script->base_ptr = base.ptr();
			// Paired with the decrement at the start of this method, so a script compiled again is
			// counted once by its base.
			base->derived_count++;
			// A base from this same file may come later in the tree. Its class level has to be
			// complete before its member_indices are copied below, or the inherited slots would be
			// missing.
			if (p_class->base_type.kind == P::DataType::CLASS && !parsed_classes.has(base.ptr())) {
				// Reached when, for example, A extends B and B extends A: compiling A asks for B,
				// which asks for A while A is still in progress.
				if (parsing_classes.has(base.ptr())) {
					_set_error("Cyclic class reference for '" + String(p_class->name) + "'.", p_class);
					return ERR_PARSE_ERROR;
				}
				Error err = _parse_class_level(base.ptr(), p_class->base_type.class_type, p_keep_state);
				if (err) {
					return err;
				}
			}
			// Inherited members keep the slot numbers they have in the base, so code compiled for
			// the base also works on instances of this class.
			p_script->member_indices = base->member_indices;
			break;
		}
		default:
			_set_error("Parser bug: invalid inheritance.", p_class);
			return ERR_BUG;
	}

	for (int i = 0; i < p_class->members.size(); i++) {
		const P::ClassNode::Member &m = p_class->members[i];
		const StringName name = m.identifier;
		QVScript::MemberInfo minfo;
		// The next free slot, read before this member is added. With a base that has two members
		// in slots 0 and 1, the first member here gets 2.
		minfo.index = p_script->member_indices.size();
		minfo.setter = m.setter;
		minfo.getter = m.getter;
		minfo.rpc_mode = m.rpc_mode;
		minfo.data_type = _qvtype_from_datatype(m.data_type, p_script);

		PropertyInfo prop_info = _property_of_type(minfo.data_type, name);
		const PropertyInfo &export_info = m.export_info;
		// An exported member without a declared type takes the type found for its export; a
		// declared type wins over it. The usage flags are replaced in both branches.
		if (export_info.type != Variant::NIL) {
			if (!minfo.data_type.has_type) {
				prop_info.type = export_info.type;
				prop_info.class_name = export_info.class_name;
			}
			prop_info.hint = export_info.hint;
			prop_info.hint_string = export_info.hint_string;
			prop_info.usage = export_info.usage;
		} else {
			prop_info.usage = PROPERTY_USAGE_SCRIPT_VARIABLE;
		}
		p_script->member_info[name] = prop_info;
		p_script->member_indices[name] = minfo;
		p_script->members.insert(name);
	}

	for (const Map<StringName, P::ClassNode::Constant>::Element *E = p_class->constants.front(); E; E = E->next()) {
		const StringName &name = E->key();
		if (E->value().expression->kind != P::Node::NODE_CONSTANT) {
			// The report keeps its established words: the node's kind is its "type".
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"E->get().expression->type != QVScriptParser::Node::TYPE_CONSTANT\" is true. Continuing.");
			// The constant is left out and the rest of the class still compiles.
			continue;
		}
		p_script->constants.insert(name, static_cast<const P::ConstantNode *>(E->value().expression)->value);
	}

	for (int i = 0; i < p_class->signals.size(); i++) {
		const StringName name = p_class->signals[i].name;
		// The walk begins at this script, so a signal declared twice in one class is caught as
		// well as one repeated from a base.
		for (QVScript *c = p_script; c; c = c->base_ptr) {
			if (c->_signals.has(name)) {
				_set_error("Signal '" + String(name) + "' redefined (in current or parent class)", p_class);
				return ERR_ALREADY_EXISTS;
			}
		}
		if (native.is_valid() && ClassDB::has_signal(native->get_name(), name)) {
			_set_error("Signal '" + String(name) + "' redefined (original in native class '" + String(native->get_name()) + "')", p_class);
			return ERR_ALREADY_EXISTS;
		}
		p_script->_signals[name] = p_class->signals[i].arguments;
	}
	// Counts inherited slots too, as member_indices began as a copy of the base's.
	p_script->member_count = p_script->member_indices.size();

	// Marked as done before the inner classes are visited, so an inner class that extends this one
	// finds it complete and reports no cycle.
	parsed_classes.insert(p_script);
	parsing_classes.erase(p_script);

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const StringName name = p_class->subclasses[i]->name;
		Ref<QVScript> &subclass = p_script->subclasses[name];
		QVScript *subclass_ptr = subclass.ptr();
		// One still in progress is no cycle: it is an inner class whose
		// class level asked for this outer one first, and it goes on when
		// this returns.
		if (!parsed_classes.has(subclass_ptr) && !parsing_classes.has(subclass_ptr)) {
			Error err = _parse_class_level(subclass_ptr, p_class->subclasses[i], p_keep_state);
			if (err) {
				return err;
			}
		}
		p_script->constants.insert(name, Variant(subclass)); // inner classes are constants too
	}
	return OK;
}

// Needs the class level of the whole file done. Inner classes come after the functions of their
// outer class, and the first error stops the walk.
Error QVScriptCompiler::_parse_class_blocks(QVScript *p_script, const P::ClassNode *p_class, bool p_keep_state) {
	const QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
	bool has_initializer = false;
	bool has_ready = false;
	for (int i = 0; i < p_class->functions.size(); i++) {
		const StringName &name = p_class->functions[i]->name;
		has_initializer = has_initializer || name == lang->strings._init;
		has_ready = has_ready || name == lang->strings._ready;
		Error err = _parse_function(p_script, p_class, p_class->functions[i]);
		if (err) {
			return err;
		}
	}
	for (int i = 0; i < p_class->static_functions.size(); i++) {
		Error err = _parse_function(p_script, p_class, p_class->static_functions[i]);
		if (err) {
			return err;
		}
	}
	if (!has_initializer) {
		// A null function node asks for the initializer of a class that declares no _init; it is
		// compiled even when the class has no functions at all.
		Error err = _parse_function(p_script, p_class, nullptr);
		if (err) {
			return err;
		}
	}
	// Without a _ready function, one is made only if there are statements to run at that point.
	if (!has_ready && p_class->ready_initializer && p_class->ready_initializer->statements.size()) {
		Error err = _parse_function(p_script, p_class, nullptr, true);
		if (err) {
			return err;
		}
	}

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const StringName name = p_class->subclasses[i]->name;
		QVScript *subclass = p_script->subclasses[name].ptr();
		Error err = _parse_class_blocks(subclass, p_class->subclasses[i], p_keep_state);
		if (err) {
			return err;
		}
	}
	// Reached only after the functions and inner classes have compiled, so an error in an inner
	// class leaves this line unreached for its outer classes too.
	p_script->valid = true;
	return OK;
}

// Creates the objects for the whole tree before any class level is compiled, since types and bases
// refer to classes that may be declared later.
void QVScriptCompiler::_make_scripts(QVScript *p_script, const P::ClassNode *p_class, bool p_keep_state) {
	Map<StringName, Ref<QVScript>> old_subclasses;
	if (p_keep_state) {
		old_subclasses = p_script->subclasses;
	}
	p_script->subclasses.clear();

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const P::ClassNode *subclass_class = p_class->subclasses[i];
		const StringName name = subclass_class->name;
		// Nesting shows in the name: class B inside class A becomes path::A::B.
		const String fully_qualified_name = p_script->fully_qualified_name + "::" + String(name);

		Ref<QVScript> subclass;
		// Keeping the object from the last compile lets references held elsewhere go on pointing
		// to the current class. Failing that, an orphan kept under the same full name is taken,
		// and only then is a new object made.
		if (old_subclasses.has(name)) {
			subclass = old_subclasses[name];
		} else {
			subclass = QVScriptLanguage::get_singleton()->take_orphan_subclass(fully_qualified_name);
			if (subclass.is_null()) {
				subclass.instance();
			}
		}
		subclass->outer_script = p_script;
		subclass->fully_qualified_name = fully_qualified_name;
		subclass->path = p_script->path;
		p_script->subclasses.insert(name, subclass);
		// Deeper levels get false, so for them the old map is not consulted and the choice is
		// between an orphan and a new object.
		_make_scripts(subclass.ptr(), subclass_class, false);
	}
}

Error QVScriptCompiler::compile(const QVScriptParser *p_parser, QVScript *p_script, bool p_keep_state) {
	err_line = -1;
	err_column = -1;
	error = "";
	parser = p_parser;
	main_script = p_script;
	const P::Node *root = parser->get_parse_tree();
	if (!root || root->kind != P::Node::NODE_CLASS) {
		// The report keeps its established words: the head's kind is its "type".
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"root->type != QVScriptParser::Node::TYPE_CLASS\" is true. Returned: ERR_INVALID_DATA");
		return ERR_INVALID_DATA;
	}

	source = p_script->_compile_path();
	// Set before _make_scripts, which builds the names of the inner classes from it.
	p_script->fully_qualified_name = p_script->path;

	_make_scripts(p_script, static_cast<const P::ClassNode *>(root), p_keep_state);
	p_script->outer_script = nullptr;
	Error err = _parse_class_level(p_script, static_cast<const P::ClassNode *>(root), p_keep_state);
	if (err) {
		return err;
	}
	return _parse_class_blocks(p_script, static_cast<const P::ClassNode *>(root), p_keep_state);
}
