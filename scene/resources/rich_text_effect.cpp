/*
 * Passes a transform object to the script attached to an effect and reports whether the script
 * answered true. The transform's values are bound as properties, so the script reads its input and
 * leaves its result on that same object. The effect also supplies the identifier it goes by, taken
 * from the script.
 */
#include "scene/resources/rich_text_effect.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"

void CharFXTransform::_bind_methods() {
	ClassDB::bind_method("get_relative_index", &CharFXTransform::get_relative_index);
	ClassDB::bind_method("set_relative_index", &CharFXTransform::set_relative_index);
	ClassDB::bind_method("get_absolute_index", &CharFXTransform::get_absolute_index);
	ClassDB::bind_method("set_absolute_index", &CharFXTransform::set_absolute_index);
	ClassDB::bind_method("get_elapsed_time", &CharFXTransform::get_elapsed_time);
	ClassDB::bind_method("set_elapsed_time", &CharFXTransform::set_elapsed_time);
	ClassDB::bind_method("is_visible", &CharFXTransform::is_visible);
	ClassDB::bind_method("set_visibility", &CharFXTransform::set_visibility);
	ClassDB::bind_method("get_offset", &CharFXTransform::get_offset);
	ClassDB::bind_method("set_offset", &CharFXTransform::set_offset);
	ClassDB::bind_method("get_color", &CharFXTransform::get_color);
	ClassDB::bind_method("set_color", &CharFXTransform::set_color);
	ClassDB::bind_method("get_environment", &CharFXTransform::get_environment);
	ClassDB::bind_method("set_environment", &CharFXTransform::set_environment);
	ClassDB::bind_method("get_character", &CharFXTransform::get_character);
	ClassDB::bind_method("set_character", &CharFXTransform::set_character);

	// Accessors are named by string, so renaming a binding above means changing it here too. Some
	// names differ from their accessors: "visible" is written through set_visibility, and "env"
	// goes through the environment pair.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "relative_index"), "set_relative_index", "get_relative_index");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "absolute_index"), "set_absolute_index", "get_absolute_index");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "elapsed_time"), "set_elapsed_time", "get_elapsed_time");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "visible"), "set_visibility", "is_visible");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "env"), "set_environment", "get_environment");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "character"), "set_character", "get_character");
}

// The reference shares one object with the caller, so what the script changes on it is seen there
// after the call. Without a script the answer is false and the transform stays untouched.
bool RichTextEffect::_process_effect_impl(Ref<CharFXTransform> p_cfx) {
	ScriptInstance *si = get_script_instance();
	if (!si) {
		return false;
	}
	// The wrapper holds the transform for the length of the call.
	Variant v = p_cfx;
	Variant r = si->call("_process_custom_fx", v);
	// Only a real boolean counts: a script that returns the integer 1, or returns nothing, gets
	// false.
	return r.get_type() == Variant::BOOL && bool(r);
}

Variant RichTextEffect::get_identifier() const {
	ScriptInstance *si = get_script_instance();
	if (!si) {
		return Variant();
	}
	Variant name;
	// Once the script has this property its value is returned as it is, whatever its type, with no
	// fall back to the file name.
	if (si->get("bbcode", name)) {
		return name;
	}
	Ref<Script> script = si->get_script();
	return script.is_valid() ? Variant(script->get_path().get_file().get_basename()) : Variant();
}
