#ifndef QV_VISUAL_SCRIPT_CONSTRUCTORS_H
#define QV_VISUAL_SCRIPT_CONSTRUCTORS_H

// Visual script nodes that build a built-in value from its parts (one node
// type per constructor of every type) and split one into its members.

#include "modules/visual_script/visual_script.h"

class VisualScriptConstructor : public VisualScriptNode {
	QVCLASS(VisualScriptConstructor, VisualScriptNode);

	Variant::Type type = Variant::NIL;
	MethodInfo constructor; // its arguments are the input ports

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return constructor.arguments.size(); }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(type, "value"); }
	String get_caption() const override { return "Construct " + Variant::get_type_name(type); }
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Any number is stored and read back as it was; one that names no type
	// is refused when the node runs (Variant::construct reports it).
	void set_constructor_type(int p_type);
	Variant::Type get_constructor_type() const { return type; }
	void set_constructor(const Dictionary &p_info);
	Dictionary get_constructor() const { return constructor; }

	VisualScriptConstructor() {}
};

class VisualScriptDeconstruct : public VisualScriptNode {
	QVCLASS(VisualScriptDeconstruct, VisualScriptNode);

public:
	struct Element {
		StringName name;
		Variant::Type type = Variant::NIL;
	};

private:
	Vector<Element> elements; // one output port each
	Variant::Type type = Variant::NIL;

	void _update_elements();
	void _set_elem_cache(const Array &p_elements);
	Array _get_elem_cache() const;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return elements.size(); }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(type, "value"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Deconstruct " + Variant::get_type_name(type); }
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_deconstruct_type(int p_type);
	Variant::Type get_deconstruct_type() const { return type; }

	VisualScriptDeconstruct() {}
};

DECLARE_RELOCATABLE(VisualScriptDeconstruct::Element); // a StringName and a type

// The node of a "functions/constructors/..." name, from the table made at registration.
Ref<VisualScriptNode> create_constructor_node(const String &p_name);

void register_visual_script_constructor_nodes();
void unregister_visual_script_constructor_nodes();

#endif // QV_VISUAL_SCRIPT_CONSTRUCTORS_H
