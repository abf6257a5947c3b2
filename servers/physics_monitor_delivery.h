#ifndef QV_PHYSICS_MONITOR_DELIVERY_H
#define QV_PHYSICS_MONITOR_DELIVERY_H

// The monitor callbacks of the built-in 2D and 3D servers' query flush,
// shared: the areas of both keep their events in maps of the same shape
// (check_receiver, take_next_event, BodyKey, MonitorEvent).

#include "core/object/object.h"
#include "core/templates/rid.h"
#include "core/templates/self_list.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"

// Takes from p_map the first entry after r_after (any entry when p_first)
// whose count is not 0, into r_event with the receiver and method given
// (and the server's status values for an entry and an exit), and erases it; false when none is left. From the front each time: a
// callback may have erased or inserted entries anywhere, so no element is
// held across one.
template <class MonitorMap, class Key, class Event>
bool physics_take_next_monitor_event(MonitorMap &p_map, ObjectID p_receiver, const StringName &p_method, int p_added, int p_removed, bool p_first, Key &r_after, Event &r_event) {
	for (typename MonitorMap::Element *E = p_map.front(); E; E = E->next()) {
		if (E->value().state == 0 || (!p_first && !(r_after < E->key()))) {
			continue;
		}
		r_event.receiver = p_receiver;
		r_event.method = p_method;
		r_event.status = E->value().state > 0 ? p_added : p_removed;
		r_event.rid = E->key().rid;
		r_event.instance_id = E->key().instance_id;
		r_event.other_shape = E->key().body_shape;
		r_event.area_shape = E->key().area_shape;
		r_after = E->key();
		p_map.erase(E);
		return true;
	}
	return false;
}

// The body events of one area, then its area events, each map read after
// the calls before it: a callback that frees an area whose entering is
// still to be reported ends that overlap at 0, and it is not reported; one
// that frees this area or its receiver, or takes the receiver away, ends
// the deliveries. Taking every due event before the first call delivered
// those to a freed area's receiver, and reported areas freed meanwhile as
// entering and then leaving. The area is found again by its RID before each
// call, since a callback may free it.
template <class Area, class AreaOwner>
void physics_deliver_monitor_events(AreaOwner &p_area_owner, const RID &p_area) {
	for (int pass = 0; pass < 2; pass++) {
		const bool areas = pass == 1;
		typename Area::BodyKey after;
		typename Area::MonitorEvent ev;
		bool first = true;
		while (true) {
			Area *area = p_area_owner.get_or_null(p_area);
			if (!area || !area->check_receiver(areas)) {
				return;
			}
			if (!area->take_next_event(areas, first, after, ev)) {
				break;
			}
			first = false;
			Object *obj = ObjectDB::get_instance(ev.receiver); // check_receiver found it
			const Variant status = ev.status;
			const Variant rid = ev.rid;
			const Variant instance_id = int64_t(ev.instance_id);
			const Variant other_shape = ev.other_shape;
			const Variant area_shape = ev.area_shape;
			const Variant *args[5] = { &status, &rid, &instance_id, &other_shape, &area_shape };
			Variant::CallError ce;
			obj->call(ev.method, args, 5, ce);
		}
	}
}

// Every area queued on the space for monitor events, each taken off the
// queue before its calls; the space is found again by its RID each time,
// since a callback may free it.
template <class Space, class Area, class SpaceOwner, class AreaOwner>
void physics_deliver_space_monitor_events(SpaceOwner &p_space_owner, AreaOwner &p_area_owner, const RID &p_space) {
	while (true) {
		Space *space = p_space_owner.get_or_null(p_space);
		if (!space || !space->get_monitor_query_list().first()) {
			break;
		}
		SelfList<Area> *first = space->get_monitor_query_list().first();
		const RID area_rid = first->self()->get_self();
		space->area_remove_from_monitor_query_list(first);
		physics_deliver_monitor_events<Area>(p_area_owner, area_rid);
	}
}

// What is pending goes with an area that left p_old: to p_new's queue, or,
// out of any space, to the server's own, flushed after every space. Left on
// the old space's queue, a space switched off or freed held the events (its
// exits were never reported), and the area, still linked there, was never
// queued in its new space, which then reported nothing of it.
template <class Area, class Space>
void physics_carry_monitor_queue(SelfList<Area> &p_link, Space *p_old, Space *p_new, typename SelfList<Area>::List *p_spaceless) {
	if (!p_old || !p_link.in_list()) {
		return;
	}
	p_old->area_remove_from_monitor_query_list(&p_link);
	if (p_new) {
		p_new->area_add_to_monitor_query_list(&p_link);
	} else if (p_spaceless) {
		p_spaceless->add_last(&p_link);
	}
}

// Every area on a queue of areas in no space, each taken off it before its
// calls (a callback may queue one there again, or free it).
template <class Area, class AreaOwner>
void physics_deliver_listed_monitor_events(typename SelfList<Area>::List &p_queue, AreaOwner &p_area_owner) {
	while (SelfList<Area> *first = p_queue.first()) {
		const RID area_rid = first->self()->get_self();
		p_queue.remove(first);
		physics_deliver_monitor_events<Area>(p_area_owner, area_rid);
	}
}

#endif
