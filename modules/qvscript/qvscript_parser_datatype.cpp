// The static type record: its text, equality and the records made from
// values and property descriptions; the default value of a type.

#include "modules/qvscript/qvscript_parser.h"

#include "modules/qvscript/qvscript.h"

#include "core/base/error_macros.h"
#include "core/object/object.h"
#include "core/object/resource.h"

typedef QVScriptParser::DataType DT;

String DT::to_string() const {
	if (!has_type) {
		return "var";
	}
	switch (kind) {
		case BUILTIN:
			return builtin_type == Variant::NIL ? String("null") : Variant::get_type_name(builtin_type);
		case NATIVE:
			return is_meta_type ? String("QVScriptNativeClass") : String(native_type);
		case QVSCRIPT:
		case SCRIPT: {
			// A QVScript shows the name its compiler recorded: the
			// class_name of a file's top class, or an inner class's name.
			const QVScript *qv = kind == QVSCRIPT ? Object::cast_to<QVScript>(script_type.ptr()) : nullptr;
			if (qv && qv->get_script_class_name() != "") {
				return qv->get_script_class_name();
			}
			if (is_meta_type) {
				return script_type.is_valid() ? String(script_type->get_class_name()) : String();
			}
			if (script_type.is_valid()) {
				if (script_type->get_name() != "") {
					return script_type->get_name();
				}
				String file = script_type->get_path().get_file();
				if (file != "") {
					return file;
				}
			}
			return native_type;
		}
		case CLASS:
			ERR_FAIL_COND_V(!class_type, String());
			if (is_meta_type) {
				return "QVScript";
			}
			return class_type->name == StringName() ? String("self") : String(class_type->name);
		default:
			return "Unresolved";
	}
}

bool DT::operator==(const DataType &p_other) const {
	if (!has_type || !p_other.has_type) {
		return true;
	}
	if (kind != p_other.kind) {
		return false;
	}
	switch (kind) {
		case BUILTIN:
			return builtin_type == p_other.builtin_type;
		case NATIVE:
			return native_type == p_other.native_type;
		case SCRIPT:
		case QVSCRIPT:
			return script_type == p_other.script_type;
		case CLASS:
			return class_type == p_other.class_type;
		default:
			return false;
	}
}

DT QVScriptParser::_type_from_variant(const Variant &p_value) const {
	DataType result;
	result.has_type = true;
	result.is_constant = true;
	result.kind = DataType::BUILTIN;
	result.builtin_type = p_value.get_type();
	if (result.builtin_type != Variant::OBJECT) {
		return result;
	}
	Object *obj = p_value;
	if (!obj) {
		return DataType();
	}
	result.native_type = obj->get_class_name();
	Ref<Script> scr = p_value;
	if (scr.is_valid()) {
		result.is_meta_type = true;
	} else {
		scr = obj->get_script();
	}
	if (scr.is_valid()) {
		result.script_type = scr;
		// The language's own script class arrives with the compiler; until
		// then every script is a SCRIPT record.
		result.kind = scr->get_class_name() == StringName("QVScript") ? DataType::QVSCRIPT : DataType::SCRIPT;
		result.native_type = scr->get_instance_base_type();
	} else {
		result.kind = DataType::NATIVE;
	}
	return result;
}

DT QVScriptParser::_type_from_property(const PropertyInfo &p_property, bool p_nil_is_variant) const {
	DataType ret;
	if (p_property.type == Variant::NIL && (p_nil_is_variant || (p_property.usage & 524288))) {
		return ret;
	}
	ret.has_type = true;
	ret.builtin_type = p_property.type;
	if (p_property.type == Variant::OBJECT) {
		ret.kind = DataType::NATIVE;
		ret.native_type = p_property.class_name == StringName() ? StringName("Object") : p_property.class_name;
	} else {
		ret.kind = DataType::BUILTIN;
	}
	return ret;
}

// A new node for the initial value of a declaration without one. Arrays and
// dictionaries get literal nodes, so that every run builds a fresh one
// instead of sharing one constant container.
QVScriptParser::Node *QVScriptParser::_get_default_value_for_type(const DataType &p_type, int p_line) {
	Node *result;
	if (p_type.has_type && p_type.kind == DataType::BUILTIN && p_type.builtin_type == Variant::ARRAY) {
		result = alloc_node<ArrayNode>();
	} else if (p_type.has_type && p_type.kind == DataType::BUILTIN && p_type.builtin_type == Variant::DICTIONARY) {
		result = alloc_node<DictionaryNode>();
	} else {
		ConstantNode *c = alloc_node<ConstantNode>();
		if (p_type.has_type && p_type.kind == DataType::BUILTIN && p_type.builtin_type != Variant::NIL && p_type.builtin_type != Variant::OBJECT) {
			Variant::CallError err;
			c->value = Variant::construct(p_type.builtin_type, nullptr, 0, err);
		}
		result = c;
	}
	result->line = p_line;
	return result;
}
