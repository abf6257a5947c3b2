#ifndef QV_VISUAL_SCRIPT_LISTS_H
#define QV_VISUAL_SCRIPT_LISTS_H

// Visual script nodes whose value ports are two editable lists (name and
// type each), with edit flags saying which may change, and the node that
// gathers its inputs into an array.

#include "modules/visual_script/visual_script.h"

class VisualScriptLists : public VisualScriptNode {
	QVCLASS(VisualScriptLists, VisualScriptNode);

public:
	// Counts written through the properties (from files and scripts) are
	// refused beyond this, so a huge one cannot exhaust memory; the editor's
	// range ends far below it.
	static const int MAX_PORTS = 65535;

	struct Port {
		String name;
		Variant::Type type = Variant::NIL; // Nil: any value
	};

protected:
	Vector<Port> inputports;
	Vector<Port> outputports;
	// 1: outputs may be added and removed; 8: inputs; 15 (all four low bits):
	// names may be changed; 16: types may be changed.
	uint32_t edit_flags = 0;
	bool sequenced = false;

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	virtual bool is_output_port_editable() const { return edit_flags & 1; }
	virtual bool is_output_port_name_editable() const { return (edit_flags & 15) == 15; }
	virtual bool is_output_port_type_editable() const { return edit_flags & 16; }
	virtual bool is_input_port_editable() const { return edit_flags & 8; }
	virtual bool is_input_port_name_editable() const { return (edit_flags & 15) == 15; }
	virtual bool is_input_port_type_editable() const { return edit_flags & 16; }

	int get_output_sequence_port_count() const override { return sequenced ? 1 : 0; }
	bool has_input_sequence_port() const override { return sequenced; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return inputports.size(); }
	int get_output_value_port_count() const override { return outputports.size(); }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;

	void add_input_data_port(int p_type, const String &p_name, int p_index = -1);
	void set_input_data_port_type(int p_idx, int p_type);
	void set_input_data_port_name(int p_idx, const String &p_name);
	void remove_input_data_port(int p_argidx);
	void add_output_data_port(int p_type, const String &p_name, int p_index = -1);
	void set_output_data_port_type(int p_idx, int p_type);
	void set_output_data_port_name(int p_idx, const String &p_name);
	void remove_output_data_port(int p_argidx);

	VisualScriptLists() {}
};

DECLARE_RELOCATABLE(VisualScriptLists::Port); // a String and a type

class VisualScriptComposeArray : public VisualScriptLists {
	QVCLASS(VisualScriptComposeArray, VisualScriptLists);

public:
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::ARRAY, "out"); }
	String get_caption() const override { return "Compose Array"; }
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	VisualScriptComposeArray() { edit_flags = 8; }
};

void register_visual_script_list_nodes();

#endif // QV_VISUAL_SCRIPT_LISTS_H
