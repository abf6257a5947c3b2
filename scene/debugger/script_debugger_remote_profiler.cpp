// The remote debugger's profilers: one frame of script timings and named
// server data per idle poll while the tool profiles, the totals when it
// stops, the network reports at their intervals, and the list of video
// memory held by textures.

#include "scene/debugger/script_debugger_remote.h"

#include "core/classes/image.h"
#include "core/os/engine.h"
#include "core/os/os.h"
#include "core/templates/sort_array.h"
#include "servers/redoru_rezize.h"

void (*ScriptDebuggerRemote::resource_usage_func)(List<ResourceUsage> *) = nullptr;

void ScriptDebuggerRemote::_start_profiling(const Array &p_cmd) {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_start();
	}
	// Without a count, or with a negative one, the last limit stays. A
	// negative limit would become a negative number of functions sent: the
	// frame and total messages would then count four values fewer than they
	// write, and the tool would read the rest of the stream out of step.
	if (p_cmd.size() >= 2 && int(p_cmd[1]) >= 0) {
		frame_function_limit = p_cmd[1];
	}
	profiler_signatures.clear();
	profiler_on = true;
	frame_seconds = idle_seconds = physics_seconds = physics_step_seconds = 0;
	print_line("PROFILING ALRIGHT!");
}

void ScriptDebuggerRemote::_stop_profiling() {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_stop();
	}
	profiler_on = false;
	_send_profiling_data(false);
	print_line("PROFILING END!");
}

void ScriptDebuggerRemote::add_profiling_frame_data(const StringName &p_name, const Array &p_data) {
	for (FrameData &entry : profiler_frame_data) {
		if (entry.name == p_name) {
			entry.data = p_data;
			return;
		}
	}
	profiler_frame_data.push_back({ p_name, p_data });
}

void ScriptDebuggerRemote::profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) {
	frame_seconds = p_frame_time;
	idle_seconds = p_idle_time;
	physics_seconds = p_physics_time;
	physics_step_seconds = p_physics_frame_time;
}

struct ScriptDebuggerRemote::ProfileInfoSort {
	bool operator()(const ScriptLanguage::ProfilingInfo *p_a, const ScriptLanguage::ProfilingInfo *p_b) const {
		return p_a->total_time < p_b->total_time;
	}
};

void ScriptDebuggerRemote::_send_profiling_data(bool p_for_frame) {
	// Each language fills the table from where the last one stopped; a full
	// table asks no further language.
	int filled = 0;
	const int capacity = int(profile_info.size());
	for (int i = 0; i < ScriptServer::get_language_count() && filled < capacity; i++) {
		ScriptLanguage::ProfilingInfo *free_at = profile_info.ptrw() + filled;
		const int room = capacity - filled;
		const int got = p_for_frame ? ScriptServer::get_language(i)->profiling_get_frame_data(free_at, room) : ScriptServer::get_language(i)->profiling_get_accumulated_data(free_at, room);
		filled += CLAMP(got, 0, room);
	}
	ScriptLanguage::ProfilingInfo *infos = profile_info.ptrw();
	ScriptLanguage::ProfilingInfo **ptrs = profile_info_ptrs.ptrw();
	for (int i = 0; i < filled; i++) {
		ptrs[i] = &infos[i];
	}
	SortArray<ScriptLanguage::ProfilingInfo *, ProfileInfoSort> sorter;
	sorter.sort(ptrs, filled);

	const int sent = MIN(filled, frame_function_limit);
	uint64_t script_usec = 0;
	for (int i = 0; i < sent; i++) {
		const ScriptLanguage::ProfilingInfo &info = *ptrs[i];
		if (!profiler_signatures.has(info.signature)) {
			const int id = profiler_signatures.size();
			Array sig;
			sig.push_back(String(info.signature));
			sig.push_back(id);
			_put_message("profile_sig", sig);
			profiler_signatures[info.signature] = id;
		}
		script_usec += info.self_time;
	}

	const int frame_entries = p_for_frame ? int(profiler_frame_data.size()) : 0;
	_put_value(p_for_frame ? "profile_frame" : "profile_total");
	_put_value(8 + 2 * frame_entries + 4 * sent);
	_put_value(int64_t(Engine::get_singleton() ? Engine::get_singleton()->get_idle_frames() : 0));
	for (float seconds : { frame_seconds, idle_seconds, physics_seconds, physics_step_seconds, float(script_usec / 1000000.0) }) {
		_put_value(seconds);
	}
	_put_value(frame_entries);
	_put_value(sent);
	for (int i = 0; i < frame_entries; i++) {
		_put_value(String(profiler_frame_data[i].name));
		_put_value(profiler_frame_data[i].data);
	}
	for (int i = 0; i < sent; i++) {
		const ScriptLanguage::ProfilingInfo &info = *ptrs[i];
		const Map<StringName, int>::Element *id = profiler_signatures.find(info.signature);
		_put_value(id ? id->value() : -1);
		_put_value(int64_t(info.call_count));
		_put_value(float(info.total_time / 1000000.0));
		_put_value(float(info.self_time / 1000000.0));
	}
	if (p_for_frame) {
		profiler_frame_data.clear();
	}
}

void ScriptDebuggerRemote::_send_network_reports() {
	const uint32_t now = uint32_t(OS::get_singleton()->get_ticks_msec());
	// The multiplayer layer keeps no bandwidth figures nor per-node counts:
	// both reports are empty, sent so the tool's graphs advance.
	if (now - last_network_bandwidth_msec > 200) {
		last_network_bandwidth_msec = now;
		if (multiplayer.is_null()) {
			_err_print_error("_send_network_bandwidth_usage", __FILE__, __LINE__, "Condition \"multiplayer.is_null()\" is true.");
		} else {
			Array zeros;
			zeros.push_back(0);
			zeros.push_back(0);
			_put_message("network_bandwidth", zeros);
		}
	}
	if (now - last_network_profile_msec > 100) {
		last_network_profile_msec = now;
		if (multiplayer.is_null()) {
			_err_print_error("_send_network_profiling_data", __FILE__, __LINE__, "Condition \"multiplayer.is_null()\" is true.");
		} else {
			_put_message("network_profile", Array());
		}
	}
}

void ScriptDebuggerRemote::_send_profiler_frames() {
	if (profiler_on) {
		if (skip_next_profile_frame) {
			skip_next_profile_frame = false;
		} else {
			_send_profiling_data(true);
		}
	}
	if (network_profiler_on) {
		_send_network_reports();
	}
}

bool ScriptDebuggerRemote::ResourceUsage::operator<(const ResourceUsage &p_other) const {
	return vram == p_other.vram ? id < p_other.id : vram > p_other.vram;
}

void ScriptDebuggerRemote::_send_video_memory() {
	List<ResourceUsage> usage;
	if (resource_usage_func) {
		resource_usage_func(&usage);
	}
	usage.sort();
	Array values;
	for (const List<ResourceUsage>::Element *E = usage.front(); E; E = E->next()) {
		values.push_back(E->get().path);
		values.push_back(E->get().type);
		values.push_back(E->get().format);
		values.push_back(E->get().vram);
	}
	_put_message("message:video_mem", values);
}

void _debugger_get_resource_usage(List<ScriptDebuggerRemote::ResourceUsage> *r_usage) {
	List<RedoruRezize::TextureInfo> textures;
	RedoruRezize::get_singleton()->texture_debug_usage(&textures);
	for (const List<RedoruRezize::TextureInfo>::Element *E = textures.front(); E; E = E->next()) {
		const RedoruRezize::TextureInfo &t = E->get();
		ScriptDebuggerRemote::ResourceUsage usage;
		usage.path = t.path;
		usage.format = itos(t.width) + "x" + itos(t.height) + (t.depth ? "x" + itos(t.depth) : String()) + " " + Image::get_format_name(t.format);
		usage.type = "Texture";
		usage.id = t.texture;
		usage.vram = t.bytes;
		r_usage->push_back(usage);
	}
}
