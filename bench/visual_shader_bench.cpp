// Generating a visual shader's text from its graph (a chain of 1,000
// scalar operators, and an expression node fed by 200 constants) beside
// glslang's TShader::parse of the GLSL 3.30 fragment stage that the same
// text becomes (the shader_type and render_mode lines dropped, the
// built-ins it reads declared, fragment() as main()). glslang is the parser
// of glslangValidator (Debian glslang-dev/glslang-tools), called in-process
// so that no process start is counted. The aim: generation within a tenth
// of glslang's time.
// Also the load of a stored chain of 10,000 and of 40,000 links, the
// smaller as the larger's reference: the load should grow linearly.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/visual_shader/visual_shader.h"
#include "scene/visual_shader/visual_shader_expression.h"
#include "scene/visual_shader/visual_shader_input.h"
#include "scene/visual_shader/visual_shader_ops.h"
#include "scene/visual_shader/visual_shader_values.h"
#include "servers/visual/shader_types.h"

#include <benchmark/benchmark.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <string>
#include <vector>

namespace {

const int VS_CHAIN_NODES = 1000;
const int VS_FAN_INPUTS = 200;

// time -> op -> op -> ... -> alpha, each op adding its own default.
Ref<VisualShader> chain_graph() {
	Ref<VisualShader> s = memnew(VisualShader);
	s->set_mode(Shader::MODE_CANVAS_ITEM);
	const VisualShader::Type t = VisualShader::TYPE_FRAGMENT;
	Ref<VisualShaderNodeInput> time = memnew(VisualShaderNodeInput);
	s->add_node(t, time, Vector2(), 2);
	time->set_input_name("time");
	int last = 2;
	for (int i = 0; i < VS_CHAIN_NODES; i++) {
		Ref<VisualShaderNodeScalarOp> op = memnew(VisualShaderNodeScalarOp);
		op->set_operator(i % 3 == 0 ? VisualShaderNodeScalarOp::OP_ADD : i % 3 == 1 ? VisualShaderNodeScalarOp::OP_MUL : VisualShaderNodeScalarOp::OP_MAX);
		op->set_input_port_default_value(1, 1.0 + i * 0.001);
		s->add_node(t, op, Vector2(), 3 + i);
		s->connect_nodes(t, last, 0, 3 + i, 0);
		last = 3 + i;
	}
	s->connect_nodes(t, last, 0, 0, 1);
	return s;
}

// 200 constants into the ports of one expression node that sums them.
Ref<VisualShader> fan_in_graph() {
	Ref<VisualShader> s = memnew(VisualShader);
	s->set_mode(Shader::MODE_CANVAS_ITEM);
	const VisualShader::Type t = VisualShader::TYPE_FRAGMENT;
	Ref<VisualShaderNodeExpression> sum = memnew(VisualShaderNodeExpression);
	String expression = "total = 0.0";
	for (int i = 0; i < VS_FAN_INPUTS; i++) {
		sum->add_input_port(i, VisualShaderNode::PORT_TYPE_SCALAR, "v" + itos(i));
		expression += " + v" + itos(i);
	}
	sum->add_output_port(0, VisualShaderNode::PORT_TYPE_SCALAR, "total");
	sum->set_expression(expression + ";");
	s->add_node(t, sum, Vector2(), 2);
	for (int i = 0; i < VS_FAN_INPUTS; i++) {
		Ref<VisualShaderNodeScalarConstant> c = memnew(VisualShaderNodeScalarConstant);
		c->set_constant(i * 0.01f);
		s->add_node(t, c, Vector2(), 3 + i);
		s->connect_nodes(t, 3 + i, 0, 2, i);
	}
	s->connect_nodes(t, 2, 0, 0, 1);
	return s;
}

// The generated canvas_item text as a GLSL 3.30 fragment stage.
std::string as_glsl(const String &p_code) {
	std::string code = p_code.utf8().get_data();
	std::string out = "#version 330 core\nuniform float TIME;\nin vec2 UV;\nout vec4 COLOR;\n";
	size_t at = 0;
	while (at < code.size()) {
		size_t end = code.find('\n', at);
		end = end == std::string::npos ? code.size() : end + 1;
		const std::string line = code.substr(at, end - at);
		if (line.rfind("shader_type", 0) != 0 && line.rfind("render_mode", 0) != 0) {
			out += line == "void fragment() {\n" ? "void main() {\n" : line;
		}
		at = end;
	}
	return out;
}

struct VisualShaderBenchScene {
	BenchScene scene;
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	~VisualShaderBenchScene() {
		if (types) {
			memdelete(types);
		}
	}
};

void run_generation(benchmark::State &state, Ref<VisualShader> (*p_build)()) {
	VisualShaderBenchScene scene;
	{
		Ref<VisualShader> s = p_build();
		int64_t bytes = 0;
		for (auto _ : state) {
			s->_queue_update();
			s->_update_shader();
			bytes = s->get_code().length();
		}
		MessageQueue::get_singleton()->flush();
		state.counters["chars"] = double(bytes);
	}
}

void run_glslang(benchmark::State &state, Ref<VisualShader> (*p_build)()) {
	static const bool initialized = glslang::InitializeProcess();
	(void)initialized;
	std::string glsl;
	{
		VisualShaderBenchScene scene;
		glsl = as_glsl(p_build()->get_code());
		MessageQueue::get_singleton()->flush();
	}
	const char *text = glsl.c_str();
	bool ok = true;
	for (auto _ : state) {
		glslang::TShader shader(EShLangFragment);
		shader.setStrings(&text, 1);
		ok = shader.parse(GetDefaultResources(), 330, false, EShMsgDefault) && ok;
		if (!ok) {
			state.SkipWithError(shader.getInfoLog());
			break;
		}
	}
}

void BM_VisualShader_GenerateChain1000(benchmark::State &state) {
	run_generation(state, chain_graph);
}
BENCHMARK(BM_VisualShader_GenerateChain1000)->Unit(benchmark::kMillisecond);

void BM_Glslang_CompileChain1000(benchmark::State &state) {
	run_glslang(state, chain_graph);
}
BENCHMARK(BM_Glslang_CompileChain1000)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_VisualShader_GenerateChain1000", "BM_Glslang_CompileChain1000");

void BM_VisualShader_GenerateFanIn200(benchmark::State &state) {
	run_generation(state, fan_in_graph);
}
BENCHMARK(BM_VisualShader_GenerateFanIn200)->Unit(benchmark::kMillisecond);

void BM_Glslang_CompileFanIn200(benchmark::State &state) {
	run_glslang(state, fan_in_graph);
}
BENCHMARK(BM_Glslang_CompileFanIn200)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_VisualShader_GenerateFanIn200", "BM_Glslang_CompileFanIn200");

} // namespace

namespace {

// How many links the fragment function holds; then the shader is freed and
// the update it queued is flushed, outside the timed part.
int64_t count_links_and_free(Ref<VisualShader> &r_shader) {
	List<VisualShader::Connection> list;
	r_shader->get_node_connections(VisualShader::TYPE_FRAGMENT, &list);
	r_shader.unref();
	MessageQueue::get_singleton()->flush();
	return list.size();
}

// Loading a stored chain of scalar operators: the properties a resource file
// holds, set in the order the loader sets them (every node, then the
// function's connections as one array of four ints per link). The N row is
// the 4N row's reference, so the ratio printed under the table reads how the
// load grows: near 4 when it stays linear, near 16 when it turns quadratic.
const int VS_LOAD_CHAIN_NODES = 10000;

void run_load_chain(benchmark::State &state, int p_nodes) {
	VisualShaderBenchScene scene;
	PoolVector<int> connections;
	for (int i = 0; i < p_nodes; i++) {
		const int from = 2 + i;
		const int to = i + 1 < p_nodes ? from + 1 : int(VisualShader::NODE_ID_OUTPUT);
		const int to_port = to == VisualShader::NODE_ID_OUTPUT ? 1 : 0; // alpha
		connections.push_back(from);
		connections.push_back(0);
		connections.push_back(to);
		connections.push_back(to_port);
	}
	std::vector<StringName> node_keys;
	for (int i = 0; i < p_nodes; i++) {
		node_keys.push_back("nodes/fragment/" + itos(2 + i) + "/node");
	}
	int64_t links = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::vector<Ref<VisualShaderNode>> nodes;
		nodes.reserve(p_nodes);
		for (int i = 0; i < p_nodes; i++) {
			nodes.push_back(Ref<VisualShaderNode>(memnew(VisualShaderNodeScalarOp)));
		}
		Ref<VisualShader> s = memnew(VisualShader);
		state.ResumeTiming();
		s->set("mode", int(Shader::MODE_CANVAS_ITEM));
		for (int i = 0; i < p_nodes; i++) {
			s->set(node_keys[i], nodes[i]);
		}
		s->set("nodes/fragment/connections", connections);
		state.PauseTiming();
		links = count_links_and_free(s);
		nodes.clear();
		state.ResumeTiming();
	}
	state.counters["links"] = double(links);
	if (links != p_nodes) {
		state.SkipWithError("the stored links did not all load");
	}
}

void BM_VisualShader_LoadChain4N(benchmark::State &state) {
	run_load_chain(state, 4 * VS_LOAD_CHAIN_NODES);
}
BENCHMARK(BM_VisualShader_LoadChain4N)->Unit(benchmark::kMillisecond);

void BM_VisualShader_LoadChainN(benchmark::State &state) {
	run_load_chain(state, VS_LOAD_CHAIN_NODES);
}
BENCHMARK(BM_VisualShader_LoadChainN)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_VisualShader_LoadChain4N", "BM_VisualShader_LoadChainN");

} // namespace

namespace {

// A script building a chain by the checked connect, from the output back:
// each connect's cycle walk reaches every node already linked. The N row is
// the 4N row's reference: near 16 while a connect stays linear in the links
// (the duplicate scan), near 64 when each walk rescans the list per node.
const int VS_CONNECT_CHAIN_NODES = 250;

void run_connect_chain(benchmark::State &state, int p_nodes) {
	VisualShaderBenchScene scene;
	const VisualShader::Type t = VisualShader::TYPE_FRAGMENT;
	int64_t links = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Ref<VisualShader> s = memnew(VisualShader);
		s->set_mode(Shader::MODE_CANVAS_ITEM);
		for (int i = 0; i < p_nodes; i++) {
			s->add_node(t, Ref<VisualShaderNode>(memnew(VisualShaderNodeScalarOp)), Vector2(), 2 + i);
		}
		state.ResumeTiming();
		s->connect_nodes(t, 2 + p_nodes - 1, 0, VisualShader::NODE_ID_OUTPUT, 1);
		for (int i = p_nodes - 2; i >= 0; i--) {
			s->connect_nodes(t, 2 + i, 0, 3 + i, 0);
		}
		state.PauseTiming();
		links = count_links_and_free(s);
		state.ResumeTiming();
	}
	state.counters["links"] = double(links);
	if (links != p_nodes) {
		state.SkipWithError("the links were not all made");
	}
}

void BM_VisualShader_ConnectChain4N(benchmark::State &state) {
	run_connect_chain(state, 4 * VS_CONNECT_CHAIN_NODES);
}
BENCHMARK(BM_VisualShader_ConnectChain4N)->Unit(benchmark::kMillisecond);

void BM_VisualShader_ConnectChainN(benchmark::State &state) {
	run_connect_chain(state, VS_CONNECT_CHAIN_NODES);
}
BENCHMARK(BM_VisualShader_ConnectChainN)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_VisualShader_ConnectChain4N", "BM_VisualShader_ConnectChainN");

} // namespace
