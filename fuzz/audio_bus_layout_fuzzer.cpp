// A bus layout restored from outside keys and values (as a resource file
// hands them over): one "key=value" per line, the value read as a number
// when it is one. Whatever the keys say (indices negative, huge, with no
// digits; members unknown), the layout must grow only within its limits,
// and applying it must give a server whose step mixes.

#include "fuzz/audio_fuzz_support.h"
#include "core/object/class_db.h"
#include "servers/audio/audio_bus_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static void _apply_layout(const uint8_t *data, size_t size);

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	audio_fuzz::initialize();
	ClassDB::register_class<AudioBusLayout>();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 14)) {
		return 0;
	}
	audio_fuzz::with_audio_server(_apply_layout, data, size);
	return 0;
}

static void _apply_layout(const uint8_t *data, size_t size) {
	String text;
	text.parse_utf8((const char *)data, (int)size);
	Ref<AudioBusLayout> layout(memnew(AudioBusLayout));
	const int lines = text.get_slice_count("\n");
	for (int i = 0; i < lines; i++) {
		const String line = text.get_slice("\n", i);
		const String key = line.get_slice("=", 0);
		const String value = line.get_slice("=", 1);
		const Variant v = value.is_valid_float() ? Variant(value.to_double()) : Variant(value);
		layout->set(key, v);
	}
	List<PropertyInfo> props;
	layout->get_property_list(&props);
	if (props.size() > 8 * (AudioBusLayout::MAX_BUSES * (6 + 2 * AudioBusLayout::MAX_EFFECTS))) {
		abort();
	}
	AudioServer *server = AudioServer::get_singleton();
	server->set_bus_layout(layout);
	if (server->get_bus_count() < 1 || server->get_bus_count() > AudioBusLayout::MAX_BUSES) {
		abort();
	}
	static int32_t out[1024 * 2];
	static_cast<audio_fuzz::FuzzDriver *>(AudioDriver::get_singleton())->process(1024, out);
}
