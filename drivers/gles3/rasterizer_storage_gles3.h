#ifndef QV_RASTERIZER_STORAGE_GLES3_H
#define QV_RASTERIZER_STORAGE_GLES3_H

// RasterizerStorageGLES3: the GPU side of the resources the 2D renderer
// draws with (textures and render targets), the frame state the driver
// parts share (current target, pending clear, shader time, counters) and
// the context's capabilities. The other resource kinds (meshes, materials,
// skeletons, 3D objects) are kept by the recording storage it derives
// from: they have records and read-backs but no GL objects yet.
//
// Every call runs on the thread that owns the GL context, after GLLoader
// loaded; GL names are 0 for "none" and owned by the record that made them.

#include "drivers/gl_loader/gl_loader.h"
#include "drivers/gles3/program_classes_gles3.h"
#include "drivers/gles3/shader_compiler_gles3.h"
#include "servers/visual/rasterizer_recording.h"

class RasterizerStorageGLES3 : public RasterizerStorageRecording {
public:
	// The window's framebuffer (the default one under GLX).
	static GLuint system_fbo;

	// What the context offers, read once by initialize().
	struct Config {
		int max_texture_size = 0;
		int max_texture_image_units = 0;
		bool support_anisotropic_filter = false;
		float anisotropic_level = 0; // 0 without the extension, else clamped to its maximum
		bool s3tc_supported = false; // GL_EXT_texture_compression_s3tc
		bool bptc_supported = false; // GL_ARB_texture_compression_bptc
		bool debug_output_supported = false; // GL_ARB_debug_output or GL 4.3
	} config;

	// Textures every renderer binds when an item names none (1×1 each).
	struct Resources {
		GLuint white_tex = 0;
		GLuint black_tex = 0;
		GLuint normal_tex = 0;
	} resources;

	struct RenderTarget;

	// The frame the driver is drawing.
	struct Frame {
		RenderTarget *current_rt = nullptr;
		bool clear_pending = false; // a clear of current_rt to clear_color waits for the next draw
		Color clear_color = Color(0, 0, 0, 1);
		float time[4] = { 0, 0, 0, 0 }; // shader time, then modulo 3600, 900 and 60
		float delta = 0;
		uint64_t count = 0;
	} frame;

	// 2D draw counters of the current frame and the one before.
	struct Info {
		struct Counts {
			uint32_t draw_calls_2d = 0;
			uint32_t items_2d = 0;
		};
		Counts current_counts, last_frame_counts;
		uint64_t texture_mem = 0; // bytes of texture storage allocated
	} info;

	// A texture: one GL texture of the size allocated (or a render target's
	// colour buffer, then it is owned by the target).
	struct Texture : public RID_Data {
		String path;
		int width = 0, height = 0, depth = 0; // as allocated
		Image::Format format = Image::FORMAT_L8;
		RedoruRezize::TextureType type = RedoruRezize::TEXTURE_TYPE_2D;
		uint32_t flags = 0;
		GLenum target = GL_TEXTURE_2D;
		GLenum gl_internal_format_cache = 0, gl_format_cache = 0, gl_type_cache = 0;
		bool compressed = false;
		bool active = false; // allocated: has a GL texture of its size
		bool mipmaps_ready = false;
		uint64_t total_data_size = 0;
		GLuint tex_id = 0;
		RenderTarget *render_target = nullptr; // set: the texture shows this target
		RID proxy_owner_self; // unused by 2D; kept for the debug listing
	};
	RID_Owner<Texture> texture_owner;

	// A render target: a colour texture and its framebuffer.
	struct RenderTarget : public RID_Data {
		GLuint fbo = 0;
		GLuint color = 0;
		int x = 0, y = 0, width = 0, height = 0;
		bool flags[RENDER_TARGET_FLAG_MAX] = {};
		bool used_in_frame = false;
		RID texture; // a Texture that shows the colour buffer
	};
	RID_Owner<RenderTarget> render_target_owner;

	// The GL side of a canvas_item shader: its code in the canvas program
	// (a custom code id) and what drawing with it needs.
	struct Shader {
		uint32_t custom_code_id = 0; // 0: not a canvas shader, or it failed
		ShaderCompilerGLES3::GeneratedCode gen;
		bool uses_vertex = false; // reads or writes VERTEX: vertices stay local
		int blend_mode = 0; // a CanvasBlendMode
	};
	enum CanvasBlendMode {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
		BLEND_MODE_DISABLED,
	};
	Map<RID, Shader> canvas_shaders;
	CanvasShaderGLES3 *canvas_shader = nullptr; // the 2D renderer's program, set by the driver
	ShaderCompilerGLES3 compiler;

	void shader_set_code(RID p_shader, const String &p_code) override;
	// The canvas shader a material draws with, or null.
	const Shader *get_canvas_shader_of_material(RID p_material) const;

	// What a format uploads as; false when GL here cannot take it.
	struct FormatInfo {
		GLenum internal_format;
		GLenum format;
		GLenum type;
		bool compressed;
	};
	bool get_format_info(Image::Format p_format, FormatInfo &r_info) const;

	void initialize();
	void finalize();
	// The GL texture to sample for a texture RID: the white texture for an
	// empty or unknown one; marks a render target's texture as drawn.
	GLuint texture_bind_id(RID p_texture, Texture **r_texture = nullptr);

	RID texture_create() override;
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, RedoruRezize::TextureType p_type, uint32_t p_flags) override;
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override;
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override;
	void texture_set_flags(RID p_texture, uint32_t p_flags) override;
	uint32_t texture_get_flags(RID p_texture) const override;
	Image::Format texture_get_format(RID p_texture) const override;
	RedoruRezize::TextureType texture_get_type(RID p_texture) const override;
	uint32_t texture_get_width(RID p_texture) const override;
	uint32_t texture_get_height(RID p_texture) const override;
	uint32_t texture_get_depth(RID p_texture) const override;
	void texture_set_path(RID p_texture, const String &p_path) override;
	String texture_get_path(RID p_texture) const override;
	void texture_debug_usage(List<RedoruRezize::TextureInfo> *r_info) override;
	Size2 texture_size_with_proxy(RID p_texture) const override;

	RID render_target_create() override;
	void render_target_set_position(RID p_render_target, int p_x, int p_y) override;
	void render_target_set_size(RID p_render_target, int p_width, int p_height) override;
	RID render_target_get_texture(RID p_render_target) const override;
	void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) override;
	bool render_target_was_used(RID p_render_target) override;
	void render_target_clear_used(RID p_render_target) override;

	bool free(RID p_rid) override;
	bool has_os_feature(const String &p_feature) const override;
	int get_render_info(RedoruRezize::RenderInfo p_info) override;
	String get_video_adapter_name() const override;
	String get_video_adapter_vendor() const override;

	~RasterizerStorageGLES3() override;

private:
	void _texture_apply_sampler(Texture *p_texture);
	void _texture_release(Texture *p_texture);
	void _render_target_clear(RenderTarget *p_rt);
	void _render_target_allocate(RenderTarget *p_rt);
};

#endif // QV_RASTERIZER_STORAGE_GLES3_H
