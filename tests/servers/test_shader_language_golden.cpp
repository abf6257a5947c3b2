// The shading language pinned source by source: every source of the corpus
// (shader_golden_corpus.inc) is compiled and printed (the whole typed tree,
// or the error with its line, and the completion the cursor asked for) and
// the print must equal, byte for byte, the one checked in beside it
// (shader_golden_expected.inc). The parser's texts, positions and tree
// shapes change only on purpose, and then the expectations with them:
//
//   QV_SHADER_GOLDEN_WRITE=<dir> ctest -R servers.ShaderGolden
//
// writes <dir>/shader_golden_expected.inc from the current parser, and the
// sources as seeds of the shader fuzz target in <dir>/seeds/.

#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "tests/servers/server_fixture.h"
#include "tests/servers/shader_compile.h"
#include "tests/support/error_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace QV_TEST_UNIT {

using SL = ShaderLanguage;

enum Backend {
	HIGH, // the default: no restriction of the GLES2 driver
	LOW,
};

// A whole source, or a body: statements placed in the function f of a
// fixed prelude (whose own statements are not printed).
enum Form {
	SOURCE,
	BODY,
};

struct GoldenSource {
	const char *name;
	Form form;
	Backend backend;
	const char *code;
};

struct GoldenExpected {
	const char *name;
	const char *print;
};

const GoldenSource golden_sources[] = {
#include "tests/servers/shader_golden_corpus.inc"
};

const GoldenExpected golden_expected[] = {
#include "tests/servers/shader_golden_expected.inc"
};

// Every kind of value a body may name: locals of f, its argument, a
// uniform, varyings, a constant and three callable functions.
const char *const kPrelude = "shader_type spatial;\n"
							 "uniform float u;\n"
							 "uniform sampler2D t;\n"
							 "varying vec3 vy;\n"
							 "varying float va[2];\n"
							 "const float K = 2.0;\n"
							 "float g(float a) { return a; }\n"
							 "void o(out float r, inout float s) { r = s; }\n"
							 "void f(inout float io) {\n"
							 "\tint i, j, k; uint w; float x, y, z; bool p, q, r; vec2 v2; vec3 v; vec4 c; mat3 m; ivec2 iv; bvec3 bv; float arr[3];\n";

std::string str(const String &p_text) {
	return p_text.utf8().get_data();
}

std::string type_name(SL::DataType p_type) {
	return str(SL::get_datatype_name(p_type));
}

// The precision as a prefix ("highp "), nothing for the default.
std::string precision(SL::DataPrecision p_precision) {
	const std::string name = str(SL::get_precision_name(p_precision));
	return name.empty() ? name : name + " ";
}

std::string number(float p_value) {
	char buf[32];
	snprintf(buf, sizeof(buf), "%.9g", p_value);
	return buf;
}

std::string values(SL::DataType p_type, const Vector<SL::ConstantNode::Value> &p_values) {
	const SL::DataType scalar = SL::get_scalar_type(p_type);
	std::string out;
	for (int i = 0; i < p_values.size(); i++) {
		out += i ? ", " : "";
		switch (scalar) {
			case SL::TYPE_BOOL:
				out += p_values[i].boolean ? "true" : "false";
				break;
			case SL::TYPE_INT:
				out += std::to_string(p_values[i].sint);
				break;
			case SL::TYPE_UINT:
				out += std::to_string(p_values[i].uint) + "u";
				break;
			default:
				out += number(p_values[i].real);
				break;
		}
	}
	return out;
}

// Operators by their source text, the ones without one by a word.
std::string operator_name(SL::Operator p_op) {
	switch (p_op) {
		case SL::OP_NEGATE:
			return "neg";
		case SL::OP_INCREMENT:
			return "pre++";
		case SL::OP_DECREMENT:
			return "pre--";
		case SL::OP_POST_INCREMENT:
			return "post++";
		case SL::OP_POST_DECREMENT:
			return "post--";
		case SL::OP_SELECT_IF:
			return "?:";
		case SL::OP_SELECT_ELSE:
			return "else";
		case SL::OP_CALL:
			return "call";
		default:
			return str(SL::get_operator_text(p_op));
	}
}

const char *const flow_names[] = { "if", "return", "for", "while", "do", "break", "switch", "case", "default", "continue", "discard" };
const char *const block_kinds[] = { "", " switch", " case", " default" };
const char *const hint_names[] = { "none", "color", "range", "albedo", "black_albedo", "normal", "black", "white", "aniso" };
const char *const completion_names[] = { "none", "render_mode", "main_function", "identifier", "function_call", "call_arguments", "member" };

template <class M>
std::vector<std::string> sorted_keys(const M &p_map) {
	std::vector<std::string> keys;
	for (auto *E = p_map.front(); E; E = E->next()) {
		keys.push_back(str(E->key()));
	}
	std::sort(keys.begin(), keys.end());
	return keys;
}

// Prints a compiled tree: one line per declaration and statement, each
// expression as a prefix form with the type every node carries.
class TreePrinter {
	std::string out;

	void line(int p_depth, const std::string &p_text) {
		out += std::string(size_t(p_depth) * 2, ' ') + p_text + "\n";
	}

public:
	std::string expr(const SL::Node *p_node) {
		if (!p_node) {
			return "<null>";
		}
		switch (p_node->type) {
			case SL::Node::TYPE_CONSTANT: {
				const auto *n = static_cast<const SL::ConstantNode *>(p_node);
				return type_name(n->datatype) + "(" + values(n->datatype, n->values) + ")";
			}
			case SL::Node::TYPE_VARIABLE: {
				const auto *n = static_cast<const SL::VariableNode *>(p_node);
				return std::string(n->is_const ? "const " : "") + str(n->name) + ":" + type_name(n->datatype);
			}
			case SL::Node::TYPE_ARRAY: {
				const auto *n = static_cast<const SL::ArrayNode *>(p_node);
				std::string text = std::string(n->is_const ? "const " : "") + str(n->name);
				if (n->index_expression) {
					text += "[" + expr(n->index_expression) + "]";
				}
				if (n->member_call) {
					text += ".{" + expr(n->member_call) + "}";
				}
				return text + ":" + type_name(n->datatype);
			}
			case SL::Node::TYPE_MEMBER: {
				const auto *n = static_cast<const SL::MemberNode *>(p_node);
				return "(." + str(n->name) + ":" + type_name(n->datatype) + " " + expr(n->owner) + " of " + type_name(n->base_type) + ")";
			}
			case SL::Node::TYPE_OPERATOR: {
				const auto *n = static_cast<const SL::OperatorNode *>(p_node);
				std::string text = "(" + operator_name(n->op) + ":" + precision(n->result_precision) + type_name(n->result_type);
				for (int i = 0; i < n->arguments.size(); i++) {
					text += " " + expr(n->arguments[i]);
				}
				return text + ")";
			}
			default:
				return "<node " + std::to_string(int(p_node->type)) + ">";
		}
	}

	void statement(int p_depth, const SL::Node *p_node) {
		switch (p_node->type) {
			case SL::Node::TYPE_BLOCK:
				block(p_depth, static_cast<const SL::BlockNode *>(p_node), nullptr);
				break;
			case SL::Node::TYPE_CONTROL_FLOW: {
				const auto *n = static_cast<const SL::ControlFlowNode *>(p_node);
				std::string text = flow_names[n->flow_op];
				for (int i = 0; i < n->expressions.size(); i++) {
					text += (i ? " ; " : " ") + expr(n->expressions[i]);
				}
				line(p_depth, text);
				for (int i = 0; i < n->blocks.size(); i++) {
					block(p_depth + 1, n->blocks[i], nullptr);
				}
			} break;
			case SL::Node::TYPE_VARIABLE_DECLARATION: {
				const auto *n = static_cast<const SL::VariableDeclarationNode *>(p_node);
				std::string text = std::string("var ") + (n->is_const ? "const " : "") + precision(n->precision) + type_name(n->datatype);
				for (int i = 0; i < n->declarations.size(); i++) {
					text += (i ? ", " : " ") + str(n->declarations[i].name);
					if (n->declarations[i].initializer) {
						text += " = " + expr(n->declarations[i].initializer);
					}
				}
				line(p_depth, text);
			} break;
			case SL::Node::TYPE_ARRAY_DECLARATION: {
				const auto *n = static_cast<const SL::ArrayDeclarationNode *>(p_node);
				std::string text = std::string("array ") + (n->is_const ? "const " : "") + precision(n->precision) + type_name(n->datatype);
				for (int i = 0; i < n->declarations.size(); i++) {
					const auto &d = n->declarations[i];
					text += (i ? ", " : " ") + str(d.name) + "[" + std::to_string(d.size) + "]";
					if (!d.initializer.empty()) {
						text += " = {";
						for (int j = 0; j < d.initializer.size(); j++) {
							text += (j ? ", " : "") + expr(d.initializer[j]);
						}
						text += "}";
					}
				}
				line(p_depth, text);
			} break;
			default:
				line(p_depth, expr(p_node));
				break;
		}
	}

	// A block with the variables it declares (those named in p_hidden left
	// out) and its statements from the p_from-th on.
	void block(int p_depth, const SL::BlockNode *p_block, const std::set<std::string> *p_hidden, int p_from = 0) {
		std::string head = std::string("{") + block_kinds[p_block->block_type] + (p_block->single_statement ? " single" : "");
		for (const std::string &name : sorted_keys(p_block->variables)) {
			if (p_hidden && p_hidden->count(name)) {
				continue;
			}
			const SL::BlockNode::Variable &v = p_block->variables[StringName(name.c_str())];
			head += " " + std::string(v.is_const ? "const " : "") + precision(v.precision) + type_name(v.type) + " " + name;
			head += (v.array_size ? "[" + std::to_string(v.array_size) + "]" : std::string()) + "@" + std::to_string(v.line);
		}
		line(p_depth, head);
		int index = 0;
		for (const List<SL::Node *>::Element *E = p_block->statements.front(); E; E = E->next(), index++) {
			if (index >= p_from) {
				statement(p_depth + 1, E->get());
			}
		}
		line(p_depth, "}");
	}

	void uniform(const std::string &p_name, const SL::ShaderNode::Uniform &p_uniform) {
		std::string text = "uniform " + precision(p_uniform.precision) + type_name(p_uniform.type) + " " + p_name;
		text += " order " + std::to_string(p_uniform.order) + " texture_order " + std::to_string(p_uniform.texture_order);
		text += std::string(" hint ") + hint_names[p_uniform.hint];
		if (p_uniform.hint == SL::ShaderNode::Uniform::HINT_RANGE) {
			text += "(" + number(p_uniform.hint_range[0]) + ", " + number(p_uniform.hint_range[1]) + ", " + number(p_uniform.hint_range[2]) + ")";
		}
		if (!p_uniform.default_value.empty()) {
			text += " = (" + values(p_uniform.type, p_uniform.default_value) + ")";
		}
		line(0, text);
	}

	void function(const SL::ShaderNode::Function &p_function) {
		const SL::FunctionNode *f = p_function.function;
		static const char *const qualifiers[] = { "in", "out", "inout" };
		std::string text = "function " + precision(f->return_precision) + type_name(f->return_type) + " " + str(p_function.name) + "(";
		for (int i = 0; i < f->arguments.size(); i++) {
			const auto &a = f->arguments[i];
			text += (i ? ", " : "") + std::string(qualifiers[a.qualifier]) + " " + precision(a.precision) + type_name(a.type) + " " + str(a.name);
		}
		text += ")";
		text += p_function.callable ? " callable" : " stage";
		text += f->discard_allowed ? " discard" : "";
		std::vector<std::string> calls;
		for (const Set<StringName>::Element *E = p_function.called_functions.front(); E; E = E->next()) {
			calls.push_back(str(E->get()));
		}
		std::sort(calls.begin(), calls.end());
		for (size_t i = 0; i < calls.size(); i++) {
			text += (i ? ", " : " calls ") + calls[i];
		}
		line(0, text);
		block(1, f->body, nullptr);
	}

	std::string shader(const SL::ShaderNode *p_shader) {
		std::string modes;
		for (int i = 0; i < p_shader->render_modes.size(); i++) {
			modes += (i ? ", " : "render_mode ") + str(p_shader->render_modes[i]);
		}
		if (!modes.empty()) {
			line(0, modes);
		}
		for (const std::string &name : sorted_keys(p_shader->uniforms)) {
			uniform(name, p_shader->uniforms[StringName(name.c_str())]);
		}
		for (const std::string &name : sorted_keys(p_shader->varyings)) {
			const SL::ShaderNode::Varying &v = p_shader->varyings[StringName(name.c_str())];
			const char *interpolation = v.interpolation == SL::INTERPOLATION_FLAT ? "flat " : "smooth ";
			line(0, "varying " + std::string(interpolation) + precision(v.precision) + type_name(v.type) + " " + name + (v.array_size ? "[" + std::to_string(v.array_size) + "]" : std::string()));
		}
		for (int i = 0; i < p_shader->constant_list.size(); i++) {
			const SL::ShaderNode::Constant &c = p_shader->constant_list[i];
			line(0, "const " + precision(c.precision) + type_name(c.type) + " " + str(c.name) + " = " + expr(c.initializer));
		}
		for (int i = 0; i < p_shader->functions.size(); i++) {
			function(p_shader->functions[i]);
		}
		return out;
	}

	// Only what a body added to f: its statements past the prelude's and
	// the variables the prelude did not declare.
	std::string body(const SL::ShaderNode *p_shader, int p_prelude_statements, const std::set<std::string> &p_prelude_names) {
		for (int i = 0; i < p_shader->functions.size(); i++) {
			if (p_shader->functions[i].name == StringName("f")) {
				block(0, p_shader->functions[i].function->body, &p_prelude_names, p_prelude_statements);
			}
		}
		return out;
	}
};

class ShaderGolden : public RecordingServer {
protected:
	ShaderTypes types;
	ShaderLanguage language;
	int prelude_statements = 0;
	std::set<std::string> prelude_names;

	void SetUp() override {
		RecordingServer::SetUp();
		ASSERT_EQ(compile_shader(language, types, std::string(kPrelude) + "}\n"), OK) << str(language.get_error_text());
		const SL::BlockNode *body = language.get_shader()->functions[2].function->body;
		prelude_statements = body->statements.size();
		for (const std::string &name : sorted_keys(body->variables)) {
			prelude_names.insert(name);
		}
	}

	std::string source_of(const GoldenSource &p_source) {
		return p_source.form == BODY ? std::string(kPrelude) + p_source.code + "\n}\n" : std::string(p_source.code);
	}

	std::string print(const GoldenSource &p_source) {
		driver->low_end = p_source.backend == LOW;
		ErrorCapture reports;
		const Error err = compile_shader(language, types, source_of(p_source));
		driver->low_end = false;
		std::string out;
		if (err == OK) {
			TreePrinter printer;
			out = p_source.form == BODY ? printer.body(language.get_shader(), prelude_statements, prelude_names) : printer.shader(language.get_shader());
		} else {
			out = "error " + std::to_string(language.get_error_line()) + ": " + str(language.get_error_text()) + "\n";
		}
		if (language.get_completion_type() != SL::COMPLETION_NONE) {
			out += std::string("completion ") + completion_names[language.get_completion_type()] + "\n";
		}
		if (reports.count()) {
			out += "reports " + std::to_string(reports.count()) + ": " + reports.last() + "\n";
		}
		return out;
	}

	// The expectations as their file holds them, and each source as a seed
	// (the first byte picks the shader type, as the fuzz target reads it).
	void write(const std::string &p_dir, const std::vector<std::pair<std::string, std::string>> &p_prints) {
		std::ofstream inc(p_dir + "/shader_golden_expected.inc");
		inc << "// Generated by test_shader_language_golden.cpp (QV_SHADER_GOLDEN_WRITE); do not edit.\n";
		for (const auto &p : p_prints) {
			inc << "{ \"" << p.first << "\", R\"golden(" << p.second << ")golden\" },\n";
		}
		mkdir((p_dir + "/seeds").c_str(), 0755);
		for (const GoldenSource &s : golden_sources) {
			std::string seed_name = std::string("golden_") + s.name;
			std::replace(seed_name.begin(), seed_name.end(), '/', '_');
			std::ofstream seed(p_dir + "/seeds/" + seed_name, std::ios::binary);
			const std::string code = source_of(s);
			String text;
			text.parse_utf8(code.c_str());
			seed << char(shader_mode_of(text)) << code;
		}
	}
};

TEST_F(ShaderGolden, EverySourcePrintsAsCheckedIn) {
	std::map<std::string, std::string> expected;
	for (const GoldenExpected &e : golden_expected) {
		expected[e.name] = e.print;
	}
	std::vector<std::pair<std::string, std::string>> prints;
	std::set<std::string> names;
	for (const GoldenSource &s : golden_sources) {
		ASSERT_TRUE(names.insert(s.name).second) << "two sources named " << s.name;
		prints.emplace_back(s.name, print(s));
	}

	if (const char *dir = getenv("QV_SHADER_GOLDEN_WRITE")) {
		write(dir, prints);
		GTEST_SKIP() << "expectations written to " << dir;
	}

	EXPECT_EQ(expected.size(), prints.size()) << "every source has one expectation";
	for (const auto &p : prints) {
		auto it = expected.find(p.first);
		if (it == expected.end()) {
			ADD_FAILURE() << p.first << ": no expectation";
			continue;
		}
		EXPECT_EQ(p.second, it->second) << p.first << "\n" << source_of(*std::find_if(std::begin(golden_sources), std::end(golden_sources), [&](const GoldenSource &s) { return p.first == s.name; }));
	}
}

} // namespace QV_TEST_UNIT
