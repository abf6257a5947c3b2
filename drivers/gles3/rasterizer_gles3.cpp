#include "drivers/gles3/rasterizer_gles3.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/object/property_info.h"
#include "core/config/project_settings.h"
#include "drivers/gl_loader/gl_loader.h"

Error RasterizerGLES3::is_viable() {
	if (!GLLoader::load()) {
		ERR_PRINT("Error initializing GLAD");
		return ERR_UNAVAILABLE;
	}
	if (GLLoader::get_version() < 33) {
		return ERR_UNAVAILABLE;
	}
	return OK;
}

void RasterizerGLES3::register_config() {
	GLOBAL_DEF("rendering/quality/filters/anisotropic_filter_level", 4);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("rendering/quality/filters/anisotropic_filter_level", PropertyInfo(Variant::INT, "rendering/quality/filters/anisotropic_filter_level", PROPERTY_HINT_RANGE, "1,16,1"));
	}
}

Rasterizer *RasterizerGLES3::_create_current() {
	return memnew(RasterizerGLES3);
}

void RasterizerGLES3::make_current() {
	_create_func = _create_current;
}
