#ifndef QV_SHADER_TYPES_H
#define QV_SHADER_TYPES_H

// ShaderTypes: what each kind of shader may use: its stage functions with
// their built-in variables (type, read-only or not) and whether they may
// discard, its render modes, and the names that may follow shader_type.
// Built once by its constructor (during server registration, before any
// shader compiles) and only read afterwards, from any thread.

#include "servers/redoru_rezize.h"
#include "servers/visual/shader_language.h"

class ShaderTypes {
	struct Type {
		Map<StringName, ShaderLanguage::FunctionInfo> stage_functions;
		Vector<StringName> render_mode_names;
	};

	Map<RedoruRezize::ShaderMode, Type> modes_by_shader;
	Set<String> type_names;

	static ShaderTypes *singleton;

public:
	static ShaderTypes *get_singleton() { return singleton; }

	const Map<StringName, ShaderLanguage::FunctionInfo> &get_stage_functions(RedoruRezize::ShaderMode p_mode);
	const Vector<StringName> &get_render_modes(RedoruRezize::ShaderMode p_mode);
	const Set<String> &get_type_names();

	ShaderTypes();
	~ShaderTypes();
};

#endif // QV_SHADER_TYPES_H
