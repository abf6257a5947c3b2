// Texts of failed dynamic calls, and vformat.

#include "core/object/resource.h"
#include "core/variant/variant.h"

// Turns the result of a dynamic call into a readable message, and formats text with up to five
// values. The message joins the class, the script's file name if it has one, the method and the
// reason; CALL_OK returns early without that prefix.
String Variant::get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const Variant::CallError &ce) {
	String err_text;

	if (ce.error == Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE) {
		// Zero-based, so index 0 is shown as argument 1.
		int errorarg = ce.arg_index;
		if (p_argptrs) {
			err_text = "Cannot convert argument " + itos(errorarg + 1) + " from " + Variant::get_type_name(p_argptrs[errorarg]->get_type()) + " to " + Variant::get_type_name((Variant::Type)ce.expected_type) + ".";
		} else {
			err_text = "Cannot convert argument " + itos(errorarg + 1) + " from [missing argptr, type unknown] to " + Variant::get_type_name((Variant::Type)ce.expected_type) + ".";
		}
	} else if (ce.error == Variant::CallError::CALL_TOO_MANY_ARGUMENTS || ce.error == Variant::CallError::CALL_TOO_FEW_ARGUMENTS) {
		// For a wrong count arg_index holds the number of arguments expected, not a position.
		err_text = "Method expected " + itos(ce.arg_index) + " arguments, but called with " + itos(p_argcount) + ".";
	} else if (ce.error == Variant::CallError::CALL_METHOD_NOT_FOUND) {
		err_text = "Method not found.";
	} else if (ce.error == Variant::CallError::CALL_NULL_INSTANCE) {
		err_text = "Instance is null";
	} else if (ce.error == Variant::CallError::CALL_OK) {
		return "Call OK";
	}

	String class_name = p_base->get_class();
	Resource *script = Object::cast_to<Resource>(p_base->get_script());
	if (script && script->get_path().is_resource_file()) {
		class_name += "(" + script->get_path().get_file() + ")";
	}
	return "'" + class_name + "::" + String(p_method) + "': " + err_text;
}

String vformat(const String &p_text, const Variant &p1, const Variant &p2, const Variant &p3, const Variant &p4, const Variant &p5) {
	Array args;
	const Variant *values[] = { &p1, &p2, &p3, &p4, &p5 };
	for (const Variant *v : values) {
		// A Nil can therefore not be formatted itself: with p1 Nil and p2 set to 5, args stays
		// empty.
		if (v->get_type() == Variant::NIL) {
			break; // the list ends at the first Nil
		}
		args.push_back(*v);
	}

	bool error = false;
	String fmt = p_text.sprintf(args, &error);

	// A format that does not fit its values gives an empty string, never a partly formatted one.
	ERR_FAIL_COND_V(error, String());

	return fmt;
}
