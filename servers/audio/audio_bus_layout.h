#ifndef QV_AUDIO_BUS_LAYOUT_H
#define QV_AUDIO_BUS_LAYOUT_H

// AudioBusLayout: the saved form of the server's buses: an ordered list of
// bus descriptions (name, solo, mute, effect bypass, volume, send and the
// effect chain), reached only through the dynamic properties
// "bus/<i>/<member>" and "bus/<i>/effect/<j>/<member>". It holds no
// run-time state; the server applies it (set_bus_layout) and makes one
// from its buses (generate_bus_layout); only the effect resources are
// shared. Keys come from files, so an index below 0 or past the server's
// limits (MAX_BUSES, MAX_EFFECTS) is not a property: nothing grows for it.

#include "core/object/resource.h"
#include "servers/audio/audio_effect.h"

class AudioBusLayout : public Resource {
	QVCLASS(AudioBusLayout, Resource);
	friend class AudioServer;

public:
	enum {
		// Far above what set_bus_count allows (255): add_bus has no limit, and a
		// layout the server generated must load back whole. The bounds only
		// stop a file's index from growing the lists past any real layout.
		MAX_BUSES = 4096,
		MAX_EFFECTS = 1024, // per bus
	};

private:
	struct Bus {
		StringName name;
		bool solo = false;
		bool mute = false;
		bool bypass_fx = false;

		struct Effect {
			Ref<AudioEffect> effect; // may be empty; skipped when applied
			bool enabled = true; // an entry made by growth before its own key is enabled
		};
		Vector<Effect> effects; // processing order

		float volume_db = 0.0f;
		StringName send;
	};

	Vector<Bus> buses; // index 0 is the master bus

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	AudioBusLayout();
};

DECLARE_RELOCATABLE(AudioBusLayout::Bus)
DECLARE_RELOCATABLE(AudioBusLayout::Bus::Effect)

#endif // QV_AUDIO_BUS_LAYOUT_H
