#ifndef QV_TEST_MATERIAL_SERVER_H
#define QV_TEST_MATERIAL_SERVER_H

// MaterialServerFixture: the working rendering server over a recording
// driver whose storage also answers what shader resources ask of a real
// one: the uniforms of a shader's code ("uniform <type> <name> [= value];"
// lines, in code order; sampler uniforms as RID) with their defaults. The
// driver's log is on, so tests compare the calls a resource makes.

#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

class ParamStorage : public RasterizerStorageRecording {
public:
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_list) const override;
	Variant material_get_param_default(RID p_material, const StringName &p_param) const override;
	// The stored value, else the bound shader's default (a Nil write clears).
	Variant material_get_param(RID p_material, const StringName &p_param) const override;
	// A uniform's declared default; Nil when none.
	Variant uniform_default(RID p_shader, const StringName &p_param) const;
};

class ParamRasterizer : public RasterizerRecording {
public:
	ParamStorage param_storage;
	RasterizerStorage *get_storage() override { return &param_storage; }
	static Rasterizer *create() { return memnew(ParamRasterizer); }
	ParamRasterizer() {
		param_storage.log = &log;
		canvas.items_counter = &param_storage.info.current_counts.items_2d;
	}
};

class MaterialServerFixture : public testing::Test {
protected:
	RedoruRezize *server = nullptr;
	ParamRasterizer *driver = nullptr;
	ErrorCapture errors{ true };

	void SetUp() override;
	void TearDown() override;
	// The driver calls logged since the last call, then clears them.
	Vector<String> calls();
};

// The usage the object's property list gives the property (after its
// filter); -1 when it is not listed.
int listed_usage(const Object *p_object, const char *p_name);

// OK when our shading language compiles the code as a shader of the mode;
// otherwise the error, with its line, in r_error.
Error compile_with_shading_language(const String &p_code, RedoruRezize::ShaderMode p_mode, String *r_error);

#endif // QV_TEST_MATERIAL_SERVER_H
