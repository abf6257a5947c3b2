#ifndef QV_BOX_CONTAINER_H
#define QV_BOX_CONTAINER_H

// BoxContainer: its visible child controls in a row (HBoxContainer) or a
// column (VBoxContainer), each at its minimum length along the axis with
// the theme's "separation" between neighbours; the length left over goes
// to the children that expand, by their stretch ratios, in whole pixels
// (fractions carried from child to child, the last expanding child ending
// at the box's end); each spans the box across the axis. Without an
// expanding child the row sits at the start, centre or end.

#include "core/templates/local_vector.h"
#include "scene/gui/container.h"

class MarginContainer;

class BoxContainer : public Container {
	QVCLASS(BoxContainer, Container);

public:
	enum AlignMode : int {
		ALIGN_BEGIN,
		ALIGN_CENTER,
		ALIGN_END
	};

private:
	bool vertical; // the axis: false lays children left to right, true top to bottom
	AlignMode align = ALIGN_BEGIN; // any value; others than the three place at the start

	// One laid-out child's record during a sort.
	struct MinSizeCache {
		Control *control;
		int minimum_length; // combined minimum along the axis, truncated
		bool expands; // still sharing the spare length
		int64_t placed_length; // the length the sort decided (a share may pass the int range)
	};
	LocalVector<MinSizeCache> sort_records; // the outermost running sort's; kept for the next
	bool resorting = false; // a sort runs, and owns sort_records
	// The theme's "separation", asked again only once
	// Theme::get_lookup_generation has moved: every sort and minimum-size
	// query reads it.
	mutable int separation = 0;
	mutable uint64_t separation_generation = 0;
	mutable bool separation_asked = false; // false until the first read

	int _separation() const;
	void _resort();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Adds an expanding empty control first (p_begin) or last.
	void add_spacer(bool p_begin);
	void set_alignment(AlignMode p_align);
	AlignMode get_alignment() const { return align; }
	Size2 get_minimum_size() const override;

	explicit BoxContainer(bool p_vertical = false);
};

class HBoxContainer : public BoxContainer {
	QVCLASS(HBoxContainer, BoxContainer);

public:
	HBoxContainer() :
			BoxContainer(false) {}
};

class VBoxContainer : public BoxContainer {
	QVCLASS(VBoxContainer, BoxContainer);

public:
	// A label reading p_label, then p_control inside a new margin container
	// (with no left margin) that expands down when p_expand; returns it.
	MarginContainer *add_margin_child(const String &p_label, Control *p_control, bool p_expand = false);

	VBoxContainer() :
			BoxContainer(true) {}
};

#endif // QV_BOX_CONTAINER_H
