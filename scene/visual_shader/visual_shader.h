#ifndef QV_VISUAL_SHADER_H
#define QV_VISUAL_SHADER_H

// VisualShader: a Shader whose source text is generated from node graphs,
// one per shader function (vertex, fragment, light). Each graph holds
// VisualShaderNode resources by id (id 0 is always the function's output
// node, added nodes take ids from 2 up) and a list of connections from
// output ports to input ports.
//
// Every edit queues one deferred "_update_shader" (a burst of edits between
// two flushes of the message queue regenerates once); readers of the Shader
// base (get_code, get_rid, get_param_list) regenerate first when the text is
// out of date. Generation walks each function from its output node, so only
// nodes the output depends on write code.
//
// The graph is stored as properties ("mode", "modes/<group>",
// "flags/<name>", "nodes/<function>/<id>/...", "nodes/<function>/connections").
// connect_nodes refuses a connection that would close a cycle;
// connect_nodes_forced (the one loading uses) refuses only one that names a
// missing node. A cycle that reaches a graph that way makes the generation
// end with a report (ERR_CYCLIC_LINK) and leave the text as it was.
//
// Edited, loaded and generated on one thread at a time; no lock.

#include "core/math/vector2.h"
#include "core/string/string_builder.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/vmap.h"
#include "scene/resources/shader.h"

class VisualShaderNode;

class VisualShader : public Shader {
	QVCLASS(VisualShader, Shader);

public:
	enum Type : int {
		TYPE_VERTEX,
		TYPE_FRAGMENT,
		TYPE_LIGHT,
		TYPE_MAX
	};

	enum {
		NODE_ID_INVALID = -1,
		NODE_ID_OUTPUT = 0,
	};

	struct Connection {
		int from_node = 0;
		int from_port = 0;
		int to_node = 0;
		int to_port = 0;
	};

	// A default texture a node asks for: a Texture, or a CubeMap (which is
	// not a Texture and reaches the server by its RID).
	struct DefaultTextureParam {
		StringName name;
		Ref<Resource> param;
	};

	// One end of a connection: node in the low half, port in the high half.
	struct ConnectionKey {
		uint64_t key = 0;
		ConnectionKey() {}
		ConnectionKey(int p_node, int p_port) :
				key(uint64_t(uint32_t(p_node)) | (uint64_t(uint32_t(p_port)) << 32)) {}
		bool operator<(const ConnectionKey &p_other) const { return key < p_other.key; }
	};

	// Render-mode groups: names of a mode that begin with a prefix form one
	// enum; the rest are flags. Ends with a row whose prefix is null.
	struct RenderModeEnums {
		Shader::Mode mode;
		const char *string;
	};
	static const RenderModeEnums render_mode_enums[];

private:
	struct Node {
		Ref<VisualShaderNode> node;
		Vector2 position;
	};

	struct TypeGraph {
		Map<int, Node> nodes; // always holds NODE_ID_OUTPUT
		List<Connection> connections; // in order of creation
	};

	// What one regeneration gathers while it writes the functions.
	struct WriteContext;

	TypeGraph graphs[TYPE_MAX];
	Shader::Mode shader_mode = Shader::MODE_SPATIAL; // always one of the three modes
	mutable String generated_code; // the text of the last complete generation
	Vector2 graph_offset;
	HashMap<String, int> modes; // render-mode group -> chosen option; absent is option 0
	Set<StringName> flags; // render-mode flags switched on
	mutable bool code_dirty = true; // the generated text is out of date

	String validate_uniform_name(const String &p_name, const Ref<VisualShaderNode> &p_uniform) const;
	bool _creates_cycle(const TypeGraph &p_graph, int p_from_node, int p_to_node) const;
	// Appends the record and updates the port bookkeeping of both ends.
	void _append_connection(TypeGraph &p_graph, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	// Removes the record and updates the ends still in the graph.
	void _drop_connection(TypeGraph &p_graph, List<Connection>::Element *p_connection);
	// Writes p_node_id after the nodes that feed it, each node once.
	Error _write_node(WriteContext &p_ctx, int p_node_id) const;
	// Writes one node whose sources are written: its textures, global code
	// and statements.
	void _write_node_code(WriteContext &p_ctx, int p_node_id, const Ref<VisualShaderNode> &p_node, int p_input_count) const;
	String _render_mode_line() const;
	Array _get_node_connections(Type p_type) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void add_node(Type p_type, const Ref<VisualShaderNode> &p_node, const Vector2 &p_position, int p_id);
	void remove_node(Type p_type, int p_id);
	Ref<VisualShaderNode> get_node(Type p_type, int p_id) const;
	Vector<int> get_node_list(Type p_type) const;
	int get_valid_node_id(Type p_type) const;
	void set_node_position(Type p_type, int p_id, const Vector2 &p_position);
	Vector2 get_node_position(Type p_type, int p_id) const;

	bool is_port_types_compatible(int p_a, int p_b) const;
	Error connect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	void connect_nodes_forced(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	void disconnect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	bool is_node_connection(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const;
	void get_node_connections(Type p_type, List<Connection> *r_connections) const;
	void _input_type_changed(Type p_type, int p_id);

	// Takes the number as scripts and files give it: only the three modes
	// are accepted, anything else is refused with a report.
	void set_mode(int p_mode);
	Mode get_mode() const override { return shader_mode; }
	bool is_text_shader() const override { return false; }

	void set_graph_offset(const Vector2 &p_offset) { graph_offset = p_offset; }
	Vector2 get_graph_offset() const { return graph_offset; }

	void _queue_update();
	void _update_shader() const override;

	VisualShader();
	~VisualShader() override;
};

template <>
struct is_relocatable<VisualShader::DefaultTextureParam> : std::true_type {}; // a name and a reference

#endif // QV_VISUAL_SHADER_H
