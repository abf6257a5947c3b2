#include "main/server_table.h"

#include "core/config/project_settings.h"
#include "core/config/translation_server.h"
#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "core/os/input_map.h"
#include "main/main_state.h"
#include "main/performance_monitors.h"
#include "servers/arvr_server.h"
#include "servers/audio_server.h"
#include "servers/camera_server.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"

typedef MainState S;

namespace {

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
	return make_physics_server<PhysicsServerManager, PhysicsServer, S::physics_server>("Condition \"!physics_server\" is true.");
}

bool make_physics_2d() {
	return make_physics_server<Physics2DServerManager, Physics2DServer, S::physics_2d_server>("Condition \"!physics_2d_server\" is true.");
}

// In make order within each make point. The core singletons are freed last
// made first, so the translation server stands before the input map: it is
// made after it (a later make point) but freed after it too.
const ServerRow rows[] = {
	{ "Engine", MADE_FIRST, FREED_WITH_CORE, make_plain<Engine, S::engine>, free_plain<Engine, S::engine> },
	{ "ProjectSettings", MADE_WITH_SETTINGS, FREED_WITH_CORE, make_plain<ProjectSettings, S::globals>, free_plain<ProjectSettings, S::globals> },
	{ "TranslationServer", MADE_WITH_SERVICES, FREED_WITH_CORE, make_plain<TranslationServer, S::translation_server>, free_plain<TranslationServer, S::translation_server> },
	{ "InputMap", MADE_WITH_SETTINGS, FREED_WITH_CORE, make_plain<InputMap, S::input_map>, free_plain<InputMap, S::input_map> },
	{ "Performance", MADE_WITH_SERVICES, FREED_WITH_CORE, make_performance, free_plain<Performance, S::performance> },
	{ "PackedData", MADE_WITH_PACKS, FREED_WITH_PACKS, make_packed_data, free_plain<PackedData, S::packed_data> },
	{ "FileAccessNetworkClient", MADE_ON_REQUEST, FREED_WITH_PACKS, nullptr, free_plain<FileAccessNetworkClient, S::file_access_network_client> },
	{ "AudioServer", MADE_AFTER_WINDOW, FREED_AFTER_TYPES, make_and_init<AudioServer, S::audio_server>, finish_and_free<AudioServer, S::audio_server> },
	{ "ARVRServer", MADE_AFTER_WINDOW, FREED_BEFORE_TYPES, make_plain<ARVRServer, S::arvr_server>, free_plain<ARVRServer, S::arvr_server> },
	{ "CameraServer", MADE_AFTER_MODULES, FREED_AFTER_TYPES, make_plain<CameraServer, S::camera_server>, free_plain<CameraServer, S::camera_server> },
	{ "PhysicsServer", MADE_AFTER_MODULES, FREED_AFTER_OS, make_physics_3d, finish_and_free<PhysicsServer, S::physics_server> },
	{ "Physics2DServer", MADE_AFTER_MODULES, FREED_AFTER_OS, make_physics_2d, finish_and_free<Physics2DServer, S::physics_2d_server> },
};
const int row_count = sizeof(rows) / sizeof(rows[0]);

} // namespace

const ServerRow *server_table_rows(int *r_count) {
	*r_count = row_count;
	return rows;
}

void server_table_make(ServerMakePoint p_point) {
	for (const ServerRow &row : rows) {
		if (row.made_at == p_point && row.make && !row.make()) {
			return;
		}
	}
}

void server_table_free(ServerFreePoint p_point) {
	const bool last_first = p_point == FREED_WITH_CORE;
	for (int i = 0; i < row_count; i++) {
		const ServerRow &row = rows[last_first ? row_count - 1 - i : i];
		if (row.freed_at == p_point) {
			row.free();
		}
	}
}
