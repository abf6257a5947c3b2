#include "main/server_table.h"

#include "core/config/project_settings.h"
#include "core/config/translation_server.h"
#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "core/os/input_map.h"
#include "core/os/os.h"
#include "main/main.h"
#include "main/main_state.h"
#include "main/performance_monitors.h"
#include "servers/arvr_server.h"
#include "servers/audio_server.h"
#include "servers/camera_server.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "servers/visual/redoru_rezize_wrap_mt.h"

typedef MainState S;

namespace {

/* The servers that no other file of main/ reads; each null until made and
   once freed */

RedoruRezize *rendering_server = nullptr; // the raster server, or the threaded proxy that owns it
ARVRServer *arvr_server = nullptr;
CameraServer *camera_server = nullptr;
PhysicsServer *physics_server = nullptr;
Physics2DServer *physics_2d_server = nullptr;

/* Helpers for the common rows */

template <class T, T *&r_slot>
bool make_plain() {
	r_slot = memnew(T);
	return true;
}

template <class T, T *&r_slot>
bool make_and_init() {
	r_slot = memnew(T);
	r_slot->init();
	return true;
}

template <class T, T *&r_slot>
void free_plain() {
	if (r_slot) {
		memdelete(r_slot);
		r_slot = nullptr;
	}
}

template <class T, T *&r_slot>
void finish_and_free() {
	if (r_slot) {
		r_slot->finish();
		memdelete(r_slot);
		r_slot = nullptr;
	}
}

/* Rows with more to do */

bool make_performance() {
	S::performance = memnew(Performance);
	ClassDB::register_class<Performance>();
	S::engine->add_singleton(Engine::Singleton("Performance", S::performance));
	return true;
}

// A platform may make the camera server as a type of its own.
bool make_camera_server() {
	camera_server = CameraServer::create();
	return true;
}

// The registry may exist already (a pack opened before start-up); then it
// is taken over.
bool make_packed_data() {
	S::packed_data = PackedData::get_singleton();
	if (!S::packed_data) {
		S::packed_data = memnew(PackedData);
	}
	S::packed_data->add_pack_source(ZipArchive::get_singleton());
	return true;
}

// The server of the manager's registry that the setting names, else its
// default; reported (under the name of the step that makes both physics
// servers) when there is none.
template <class M, class T, T *&r_slot>
bool make_physics_server(const char *p_condition) {
	const char *setting = M::setting_property_name;
	T *server = M::new_server(S::globals->has_setting(setting) ? String(S::globals->get_setting(setting)) : String());
	r_slot = server ? server : M::new_default_server();
	if (!r_slot) {
		_err_print_error("initialize_physics", __FILE__, __LINE__, p_condition);
		return false;
	}
	r_slot->init();
	return true;
}

bool make_physics_3d() {
	return make_physics_server<PhysicsServerManager, PhysicsServer, physics_server>("Condition \"!physics_server\" is true.");
}

bool make_physics_2d() {
	return make_physics_server<Physics2DServerManager, Physics2DServer, physics_2d_server>("Condition \"!physics_2d_server\" is true.");
}

// On the GL driver the OS just chose: the raster server takes its
// rasterizer from it. Any thread model but the unsafe single-threaded one
// puts the threaded proxy in front (a render thread of its own for
// RENDER_THREAD_MULTI).
bool make_rendering() {
	rendering_server = memnew(RedoruRezizeRaster);
	const OS::RenderThreadMode mode = OS::get_singleton()->get_render_thread_mode();
	if (mode != OS::RENDER_THREAD_SINGLE_UNSAFE) {
		rendering_server = memnew(RedoruRezizeWrapMT(rendering_server, mode == OS::RENDER_THREAD_MULTI));
	}
	return true;
}

/* Steps */

void start_rendering(double) {
	if (RedoruRezize *rendering = RedoruRezize::get_singleton()) {
		rendering->init();
	}
}

void sync_rendering(double) {
	if (RedoruRezize *rendering = RedoruRezize::get_singleton()) {
		rendering->sync();
	}
}

// Syncs, then draws unless the window cannot be drawn or the render loop is
// off; in low-processor mode only what changed, unless a repaint was asked
// for.
void draw_frame(double p_step) {
	RedoruRezize *rendering = RedoruRezize::get_singleton();
	if (!rendering) {
		return;
	}
	rendering->sync();
	OS *os = OS::get_singleton();
	if (!os->can_draw() || !rendering->is_render_loop_enabled()) {
		return;
	}
	if (!Main::force_redraw_requested && os->is_in_low_processor_usage_mode()) {
		if (rendering->has_changed()) {
			rendering->draw(true, p_step);
			Engine::get_singleton()->_add_frame_drawn();
		}
		return;
	}
	rendering->draw(true, p_step);
	Engine::get_singleton()->_add_frame_drawn();
	Main::force_redraw_requested = false;
}

template <class T>
void sync_physics(double) {
	if (T *server = T::get_singleton()) {
		server->sync();
		server->flush_queries();
	}
}

void step_physics_3d(double p_step) {
	if (PhysicsServer *server = PhysicsServer::get_singleton()) {
		server->step((float)p_step);
	}
}

void step_physics_2d(double p_step) {
	if (Physics2DServer *server = Physics2DServer::get_singleton()) {
		server->end_sync();
		server->step((float)p_step);
	}
}

void update_audio(double) {
	if (AudioServer *audio = AudioServer::get_singleton()) {
		audio->update();
	}
}

// In make order within each make point. The core singletons are freed last
// made first, so the translation server stands before the input map: it is
// made after it (a later make point) but freed after it too.
const ServerRow rows[] = {
	{ "Engine", MADE_FIRST, FREED_WITH_CORE, make_plain<Engine, S::engine>, free_plain<Engine, S::engine>, {} },
	{ "ProjectSettings", MADE_WITH_SETTINGS, FREED_WITH_CORE, make_plain<ProjectSettings, S::globals>, free_plain<ProjectSettings, S::globals>, {} },
	{ "TranslationServer", MADE_WITH_SERVICES, FREED_WITH_CORE, make_plain<TranslationServer, S::translation_server>, free_plain<TranslationServer, S::translation_server>, {} },
	{ "InputMap", MADE_WITH_SETTINGS, FREED_WITH_CORE, make_plain<InputMap, S::input_map>, free_plain<InputMap, S::input_map>, {} },
	{ "Performance", MADE_WITH_SERVICES, FREED_WITH_CORE, make_performance, free_plain<Performance, S::performance>, {} },
	{ "PackedData", MADE_WITH_PACKS, FREED_WITH_PACKS, make_packed_data, free_plain<PackedData, S::packed_data>, {} },
	{ "FileAccessNetworkClient", MADE_ON_REQUEST, FREED_WITH_PACKS, nullptr, free_plain<FileAccessNetworkClient, S::file_access_network_client>, {} },
	{ "RedoruRezize", MADE_WITH_CONTEXT, FREED_WITH_CONTEXT, make_rendering, finish_and_free<RedoruRezize, rendering_server>,
			{ { STEP_START, start_rendering }, { STEP_DRAW, draw_frame }, { STEP_SHUTDOWN, sync_rendering } } },
	{ "AudioServer", MADE_AFTER_WINDOW, FREED_AFTER_TYPES, make_and_init<AudioServer, S::audio_server>, finish_and_free<AudioServer, S::audio_server>,
			{ { STEP_FRAME_END, update_audio } } },
	{ "ARVRServer", MADE_AFTER_WINDOW, FREED_BEFORE_TYPES, make_plain<ARVRServer, arvr_server>, free_plain<ARVRServer, arvr_server>, {} },
	{ "CameraServer", MADE_AFTER_MODULES, FREED_AFTER_TYPES, make_camera_server, free_plain<CameraServer, camera_server>, {} },
	{ "PhysicsServer", MADE_AFTER_MODULES, FREED_AFTER_OS, make_physics_3d, finish_and_free<PhysicsServer, physics_server>,
			{ { STEP_PHYSICS_SYNC, sync_physics<PhysicsServer> }, { STEP_PHYSICS, step_physics_3d } } },
	{ "Physics2DServer", MADE_AFTER_MODULES, FREED_AFTER_OS, make_physics_2d, finish_and_free<Physics2DServer, physics_2d_server>,
			{ { STEP_PHYSICS_SYNC, sync_physics<Physics2DServer> }, { STEP_PHYSICS, step_physics_2d } } },
};
const ServerTable table = { rows, sizeof(rows) / sizeof(rows[0]) };

} // namespace

const ServerTable &server_table() {
	return table;
}

bool server_table_make(ServerMakePoint p_point, const ServerTable &p_table) {
	for (int i = 0; i < p_table.count; i++) {
		const ServerRow &row = p_table.rows[i];
		if (row.made_at == p_point && row.make && !row.make()) {
			return false;
		}
	}
	return true;
}

void server_table_free(ServerFreePoint p_point, const ServerTable &p_table) {
	const bool last_first = p_point == FREED_WITH_CORE;
	for (int i = 0; i < p_table.count; i++) {
		const ServerRow &row = p_table.rows[last_first ? p_table.count - 1 - i : i];
		if (row.freed_at == p_point) {
			row.free();
		}
	}
}

void server_table_step(ServerStepPoint p_point, double p_step, const ServerTable &p_table) {
	for (int i = 0; i < p_table.count; i++) {
		for (const ServerStep &step : p_table.rows[i].steps) {
			if (step.run && step.at == p_point) {
				step.run(p_step);
			}
		}
	}
}
