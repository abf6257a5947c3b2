// The connections of the visual shader's graphs: the compatibility rule,
// checked and forced connects, disconnects and the nodes' port bookkeeping.

#include "scene/visual_shader/visual_shader.h"

#include "scene/visual_shader/visual_shader_node.h"

#include <vector>

bool VisualShader::is_port_types_compatible(int p_a, int p_b) const {
	return MAX(0, p_a - 2) == MAX(0, p_b - 2);
}

bool VisualShader::_creates_cycle(const TypeGraph &p_graph, int p_from_node, int p_to_node) const {
	// from -> to closes a cycle when "from" is reachable from "to". The links
	// are grouped by their source once per call: scanning the whole list for
	// each node reached made one connect cost nodes times links, and a
	// script building a chain from the output back cubic time.
	HashMap<int, std::vector<int>> next;
	for (const List<Connection>::Element *E = p_graph.connections.front(); E; E = E->next()) {
		next[E->get().from_node].push_back(E->get().to_node);
	}
	std::vector<int> pending = { p_to_node };
	Set<int> seen;
	seen.insert(p_to_node);
	while (!pending.empty()) {
		const int at = pending.back();
		pending.pop_back();
		if (at == p_from_node) {
			return true;
		}
		const std::vector<int> *outs = next.find_value(at);
		if (!outs) {
			continue;
		}
		for (const int to : *outs) {
			if (!seen.has(to)) {
				seen.insert(to);
				pending.push_back(to);
			}
		}
	}
	return false;
}

void VisualShader::_append_connection(TypeGraph &p_graph, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	Connection c;
	c.from_node = p_from_node;
	c.from_port = p_from_port;
	c.to_node = p_to_node;
	c.to_port = p_to_port;
	p_graph.connections.push_back(c);
	p_graph.nodes[p_from_node].node->output_port_connections[p_from_port]++;
	p_graph.nodes[p_to_node].node->input_port_connected[p_to_port] = true;
}

void VisualShader::_drop_connection(TypeGraph &p_graph, List<Connection>::Element *p_connection) {
	const Connection c = p_connection->get();
	p_graph.connections.erase(p_connection);
	if (p_graph.nodes.has(c.to_node)) {
		p_graph.nodes[c.to_node].node->input_port_connected[c.to_port] = false;
	}
	if (p_graph.nodes.has(c.from_node)) {
		p_graph.nodes[c.from_node].node->output_port_connections[c.from_port]--;
	}
}

Error VisualShader::connect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	ERR_FAIL_INDEX_V(p_type, TYPE_MAX, ERR_CANT_CONNECT);
	TypeGraph *g = &graphs[p_type];

	ERR_FAIL_COND_V(!g->nodes.has(p_from_node), ERR_INVALID_PARAMETER);
	ERR_FAIL_INDEX_V(p_from_port, g->nodes[p_from_node].node->get_output_port_count(), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!g->nodes.has(p_to_node), ERR_INVALID_PARAMETER);
	ERR_FAIL_INDEX_V(p_to_port, g->nodes[p_to_node].node->get_input_port_count(), ERR_INVALID_PARAMETER);

	const VisualShaderNode::PortType from_port_type = g->nodes[p_from_node].node->get_output_port_type(p_from_port);
	const VisualShaderNode::PortType to_port_type = g->nodes[p_to_node].node->get_input_port_type(p_to_port);
	ERR_FAIL_COND_V(!is_port_types_compatible(from_port_type, to_port_type), ERR_INVALID_PARAMETER);

	for (const List<Connection>::Element *E = g->connections.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (c.from_node == p_from_node && c.from_port == p_from_port && c.to_node == p_to_node && c.to_port == p_to_port) {
			ERR_FAIL_V(ERR_ALREADY_EXISTS);
		}
	}
	// Generation follows inputs depth-first; a graph must stay acyclic.
	ERR_FAIL_COND_V(_creates_cycle(*g, p_from_node, p_to_node), ERR_INVALID_PARAMETER);

	_append_connection(*g, p_from_node, p_from_port, p_to_node, p_to_port);
	_queue_update();
	return OK;
}

void VisualShader::connect_nodes_forced(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	ERR_FAIL_INDEX(p_type, TYPE_MAX);
	TypeGraph *g = &graphs[p_type];
	// Stored graphs come through here, one call per stored link. The nodes a
	// damaged file names must exist: the bookkeeping below would otherwise
	// make a record with no node for the id and write through its null
	// reference. Nothing else is checked. Ports, types and duplicates: a
	// node's ports may not be known yet when its links are read (a uniform
	// reference read before the uniform it names has one output until
	// then), and a port no node has only leaves the generated code failing
	// to compile. Cycles: a walk of the graph per link made loading a file
	// quadratic in its links (a stored graph of 200,000 links stalled the
	// load for most of a minute); a cycle a file or a script makes here is
	// met by the generation walk instead, which ends with a report.
	ERR_FAIL_COND(!g->nodes.has(p_from_node));
	ERR_FAIL_COND(!g->nodes.has(p_to_node));

	_append_connection(*g, p_from_node, p_from_port, p_to_node, p_to_port);
	_queue_update();
}

void VisualShader::disconnect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	ERR_FAIL_INDEX(p_type, TYPE_MAX);
	TypeGraph *g = &graphs[p_type];
	for (List<Connection>::Element *E = g->connections.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (c.from_node == p_from_node && c.from_port == p_from_port && c.to_node == p_to_node && c.to_port == p_to_port) {
			_drop_connection(*g, E);
			_queue_update();
			return;
		}
	}
}

bool VisualShader::is_node_connection(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const {
	ERR_FAIL_INDEX_V(p_type, TYPE_MAX, false);
	for (const List<Connection>::Element *E = graphs[p_type].connections.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (c.from_node == p_from_node && c.from_port == p_from_port && c.to_node == p_to_node && c.to_port == p_to_port) {
			return true;
		}
	}
	return false;
}

void VisualShader::get_node_connections(Type p_type, List<Connection> *r_connections) const {
	ERR_FAIL_INDEX(p_type, TYPE_MAX);
	for (const List<Connection>::Element *E = graphs[p_type].connections.front(); E; E = E->next()) {
		r_connections->push_back(E->get());
	}
}

Array VisualShader::_get_node_connections(Type p_type) const {
	ERR_FAIL_INDEX_V(p_type, TYPE_MAX, Array());
	Array out;
	for (const List<Connection>::Element *E = graphs[p_type].connections.front(); E; E = E->next()) {
		Dictionary d;
		d["from_node"] = E->get().from_node;
		d["from_port"] = E->get().from_port;
		d["to_node"] = E->get().to_node;
		d["to_port"] = E->get().to_port;
		out.push_back(d);
	}
	return out;
}

void VisualShader::_input_type_changed(Type p_type, int p_id) {
	// Bound for the input nodes' signal, so a script may call it with any
	// number: outside the three functions graphs[p_type] would read past
	// the array.
	ERR_FAIL_INDEX(p_type, TYPE_MAX);
	TypeGraph &g = graphs[p_type];
	List<Connection>::Element *E = g.connections.front();
	while (E) {
		List<Connection>::Element *next = E->next();
		if (E->get().from_node == p_id) {
			_drop_connection(g, E);
		}
		E = next;
	}
}
