#ifndef QV_RICH_TEXT_EFFECT_H
#define QV_RICH_TEXT_EFFECT_H

// Per-character effects of rich text. A RichTextEffect is a resource whose
// script implements "_process_custom_fx"; the label hands it one
// CharFXTransform per character, the script changes it, and the label draws
// the character as the transform then says.

#include "core/math/color.h"
#include "core/math/vector2.h"
#include "core/object/reference.h"
#include "core/object/resource.h"
#include "core/variant/dictionary.h"

class CharFXTransform : public Reference {
	QVCLASS(CharFXTransform, Reference);

protected:
	static void _bind_methods();

public:
	uint64_t relative_index = 0; // within the text item
	uint64_t absolute_index = 0; // in the label's running character count
	bool visibility = true;
	Point2 offset; // from the laid-out place, in pixels
	Color color = Color(0, 0, 0, 1);
	int32_t character = 0; // code drawn
	float elapsed_time = 0.0f; // seconds the effect item has run
	Dictionary environment; // shared, not copied: effects keep state here

	uint64_t get_relative_index() { return relative_index; }
	void set_relative_index(uint64_t p_index) { relative_index = p_index; }
	uint64_t get_absolute_index() { return absolute_index; }
	void set_absolute_index(uint64_t p_index) { absolute_index = p_index; }
	float get_elapsed_time() { return elapsed_time; }
	void set_elapsed_time(float p_time) { elapsed_time = p_time; }
	bool is_visible() { return visibility; }
	void set_visibility(bool p_visible) { visibility = p_visible; }
	Point2 get_offset() { return offset; }
	void set_offset(Point2 p_offset) { offset = p_offset; }
	Color get_color() { return color; }
	void set_color(Color p_color) { color = p_color; }
	Dictionary get_environment() { return environment; }
	void set_environment(Dictionary p_environment) { environment = p_environment; }
	int get_character() { return character; }
	void set_character(int p_character) { character = p_character; }
};

class RichTextEffect : public Resource {
	QVCLASS(RichTextEffect, Resource);

public:
	String get_save_class() const override { return "RichTextEffect"; }

	// Runs the script's "_process_custom_fx" on the transform; false when
	// there is no script, no such method, or the answer is not the bool true.
	bool _process_effect_impl(Ref<CharFXTransform> p_cfx);
	// The tag word that opens this effect: the script's "bbcode" member, else
	// its file name without folder and extension; nil without a script.
	Variant get_identifier() const;
};

#endif // QV_RICH_TEXT_EFFECT_H
