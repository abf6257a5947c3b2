#ifndef QV_TEST_VISUAL_SHADER_FIXTURE_H
#define QV_TEST_VISUAL_SHADER_FIXTURE_H

// VisualShaderFixture: the text-format scene fixture (a working rendering
// server, the message queue, "res://" in a fresh folder) with helpers that
// build graphs, read their generated text and compare it with the golden
// files of tests/scene/visual_shader/golden (rewritten instead when
// QV_VISUAL_SHADER_GOLDEN_WRITE is set).

#include "scene/visual_shader/visual_shader.h"
#include "scene/visual_shader/visual_shader_input.h"
#include "scene/visual_shader/visual_shader_node.h"
#include "servers/visual/shader_types.h"
#include "tests/scene/resources/material_server.h"
#include "tests/scene/resources/text_fixture.h"

#include <string>

class VisualShaderFixture : public TextSceneFixture {
	ShaderTypes *own_types = nullptr; // the shading language's tables, as the server registration makes them

protected:
	void SetUp() override {
		TextSceneFixture::SetUp();
		if (!ShaderTypes::get_singleton()) {
			own_types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		if (own_types) {
			memdelete(own_types);
		}
		TextSceneFixture::TearDown();
	}
	static Ref<VisualShader> make_shader(Shader::Mode p_mode) {
		Ref<VisualShader> shader = memnew(VisualShader);
		shader->set_mode(p_mode);
		return shader;
	}
	// A node of the class, made by name as the loaders make them.
	template <class T>
	static Ref<T> make(const char *p_class) {
		Ref<T> n = Object::cast_to<T>(ClassDB::instance(p_class));
		return n;
	}
	static Ref<VisualShaderNode> node(const char *p_class) { return make<VisualShaderNode>(p_class); }
	// Adds the node at the next free id and returns the id.
	static int add(const Ref<VisualShader> &p_shader, VisualShader::Type p_type, const Ref<VisualShaderNode> &p_node) {
		const int id = p_shader->get_valid_node_id(p_type);
		p_shader->add_node(p_type, p_node, Vector2(), id);
		return id;
	}
	static int add_input(const Ref<VisualShader> &p_shader, VisualShader::Type p_type, const char *p_name) {
		Ref<VisualShaderNodeInput> input = make<VisualShaderNodeInput>("VisualShaderNodeInput");
		const int id = add(p_shader, p_type, input);
		input->set_input_name(p_name);
		return id;
	}
	static std::string code_of(const Ref<VisualShader> &p_shader) { return p_shader->get_code().utf8().get_data(); }
	// Compares p_text with the golden file p_name (or rewrites it).
	static void expect_golden(const std::string &p_name, const std::string &p_text);
};

#endif // QV_TEST_VISUAL_SHADER_FIXTURE_H
