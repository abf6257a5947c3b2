#include "scene/gui/box_container.h"

#include "core/object/class_db.h"
#include "core/templates/local_vector.h"
#include "scene/gui/label.h"
#include "scene/gui/margin_container.h"

namespace {

// A child the layout places: a visible control that is not top level.
Control *laid_out(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	return c && c->is_visible_in_tree() && !c->is_set_as_toplevel() ? c : nullptr;
}

// The record of the laid-out child p_child, looked for from r_next on (the
// records are in child order) and then from the start; null when the
// measure made none for it.
template <class R>
R *record_of(LocalVector<R> &p_records, const Control *p_child, unsigned &r_next) {
	for (unsigned k = r_next; k < p_records.size(); k++) {
		if (p_records[k].control == p_child) {
			r_next = k + 1;
			return &p_records[k];
		}
	}
	for (unsigned k = 0; k < r_next && k < p_records.size(); k++) {
		if (p_records[k].control == p_child) {
			return &p_records[k];
		}
	}
	return nullptr;
}

// Read at every sort and minimum-size query.
const StringName &separation_name() {
	static const StringName name = "separation";
	return name;
}

} // namespace

BoxContainer::BoxContainer(bool p_vertical) :
		vertical(p_vertical) {
	set_mouse_filter(MOUSE_FILTER_PASS);
}

int BoxContainer::_separation() const {
	const uint64_t now = Theme::get_lookup_generation();
	if (!separation_asked || separation_generation != now) {
		separation = get_constant(separation_name());
		separation_generation = now;
		separation_asked = true;
	}
	return separation;
}

Size2 BoxContainer::get_minimum_size() const {
	const int sep = _separation();
	// In 64 bits: a separation a script overrides near the int limits adds
	// up past what an int holds over a few children.
	int64_t along = 0;
	int across = 0;
	bool first = true;
	for (int i = 0; i < get_child_count(); i++) {
		// The own visible flag: a box outside the tree still measures.
		const Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel() || !c->is_visible()) {
			continue;
		}
		const Size2 min = c->get_combined_minimum_size();
		const int w = int(min.x);
		const int h = int(min.y);
		along += int64_t(vertical ? h : w) + (first ? 0 : sep);
		across = MAX(across, vertical ? w : h);
		first = false;
	}
	return vertical ? Size2(across, float(along)) : Size2(float(along), across);
}

void BoxContainer::_resort() {
	const int box_w = int(get_size().x);
	const int box_h = int(get_size().y);
	const int axis_length = vertical ? box_h : box_w;
	const int sep = _separation();

	// Measure, into the records kept from the last sort: no allocation per
	// sort. A sort run from inside this one (by a handler of a child's
	// signals) takes records of its own.
	LocalVector<MinSizeCache> nested;
	LocalVector<MinSizeCache> &cache = resorting ? nested : sort_records;
	const bool outer = !resorting;
	resorting = true;
	cache.clear();
	struct Outer {
		bool &flag;
		bool own;
		~Outer() {
			if (own) {
				flag = false;
			}
		}
	} end_of_sort{ resorting, outer };
	// Totals and offsets in 64 bits: separations and minimum lengths near
	// the int limits add up past what an int holds.
	int64_t minimum_total = 0;
	int64_t stretch_space = 0;
	float ratio_total = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = laid_out(get_child(i));
		if (!c) {
			continue;
		}
		const Size2 min = c->get_combined_minimum_size();
		const int length = vertical ? int(min.y) : int(min.x);
		const bool expands = ((vertical ? c->get_v_size_flags() : c->get_h_size_flags()) & SIZE_EXPAND) != 0;
		// Written in place: a record assembled on the stack and then copied
		// in stalls on reading back its own fresh stores.
		cache.resize(cache.size() + 1);
		MinSizeCache &msc = cache[cache.size() - 1];
		msc.control = c;
		msc.minimum_length = length;
		msc.expands = expands;
		msc.placed_length = length;
		minimum_total += length;
		if (expands) {
			stretch_space += length;
			ratio_total += c->get_stretch_ratio();
		}
	}
	const int count = cache.size();
	if (count == 0) {
		return;
	}
	const int64_t spare = MAX(int64_t(0), int64_t(axis_length) - int64_t(count - 1) * sep - minimum_total);
	stretch_space += spare;

	// Share: a child whose share is below its minimum stops expanding and
	// the walk starts over without it. The walk goes over the children as
	// they stand, as the records may not: a minimum-size answer (a
	// script's) may have freed a measured child, whose record is then never
	// read again (it would be read after its free), or shown a child the
	// measure passed, or moved one up past it by a freeing; a child without
	// a record stops the sort with nothing placed.
	bool stretched = false;
	while (ratio_total > 0) {
		stretched = true;
		bool refit = true;
		float error = 0;
		unsigned next = 0;
		for (int i = 0; i < get_child_count(); i++) {
			Control *c = laid_out(get_child(i));
			if (!c) {
				continue;
			}
			MinSizeCache *record = record_of(cache, c, next);
			ERR_FAIL_COND(!record);
			MinSizeCache &msc = *record;
			if (!msc.expands) {
				continue;
			}
			const float ratio = c->get_stretch_ratio();
			const float share = float(stretch_space) * ratio / ratio_total;
			error += share - int(share);
			if (share < float(msc.minimum_length)) {
				msc.expands = false;
				msc.placed_length = msc.minimum_length;
				ratio_total -= ratio;
				stretch_space -= msc.minimum_length;
				refit = false;
				break;
			}
			msc.placed_length = int64_t(share);
			if (error >= 1) {
				msc.placed_length += 1;
				error -= 1;
			}
		}
		if (refit) {
			break;
		}
	}

	int64_t ofs = 0;
	if (!stretched) {
		if (align == ALIGN_CENTER) {
			ofs = spare / 2;
		} else if (align == ALIGN_END) {
			ofs = spare;
		}
	}

	// Place, in child order; a handler that hides or frees a child along
	// the way leaves that child out rather than mixing the records up.
	int index = 0;
	unsigned record = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = laid_out(get_child(i));
		if (!c) {
			continue;
		}
		unsigned at = record;
		while (at < cache.size() && cache[at].control != c) {
			at++;
		}
		if (at == cache.size()) {
			continue;
		}
		record = at + 1;
		const MinSizeCache &msc = cache[at];
		if (index > 0) {
			ofs += sep;
		}
		const int64_t from = ofs;
		int64_t to = ofs + msc.placed_length;
		if (msc.expands && index == count - 1) {
			to = axis_length; // the last expanding child absorbs the rounding
		}
		const float length = float(to - from);
		const Rect2 cell = vertical ? Rect2(0, float(from), box_w, length) : Rect2(float(from), 0, length, box_h);
		fit_child_in_rect(c, cell);
		ofs = to;
		index++;
	}
}

void BoxContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_THEME_CHANGED:
			minimum_size_changed(); // "separation" may have changed
			break;
		case NOTIFICATION_SORT_CHILDREN:
			_resort();
			break;
		default:
			break;
	}
}

void BoxContainer::set_alignment(AlignMode p_align) {
	align = p_align;
	_resort();
}

void BoxContainer::add_spacer(bool p_begin) {
	Control *spacer = memnew(Control);
	spacer->set_mouse_filter(MOUSE_FILTER_PASS);
	if (vertical) {
		spacer->set_v_size_flags(SIZE_EXPAND_FILL);
	} else {
		spacer->set_h_size_flags(SIZE_EXPAND_FILL);
	}
	add_child(spacer);
	if (p_begin) {
		move_child(spacer, 0);
	}
}

MarginContainer *VBoxContainer::add_margin_child(const String &p_label, Control *p_control, bool p_expand) {
	Label *label = memnew(Label);
	label->set_text(p_label);
	add_child(label);
	MarginContainer *mc = memnew(MarginContainer);
	mc->add_constant_override("margin_left", 0);
	mc->add_child(p_control);
	add_child(mc);
	if (p_expand) {
		mc->set_v_size_flags(SIZE_EXPAND_FILL);
	}
	return mc;
}

void BoxContainer::_bind_methods() {
	ClassDB::bind_method("add_spacer", &BoxContainer::add_spacer);
	ClassDB::bind_method("get_alignment", &BoxContainer::get_alignment);
	ClassDB::bind_method("set_alignment", &BoxContainer::set_alignment);
	BIND_CONSTANT(ALIGN_BEGIN);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_END);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "alignment", PROPERTY_HINT_ENUM, "Begin,Center,End"), "set_alignment", "get_alignment");
}
