#ifndef QV_PROGRESS_BAR_H
#define QV_PROGRESS_BAR_H

// ProgressBar: a Range shown as a horizontal bar: the "bg" box over the
// whole control, the "fg" box from the left edge as wide as the ratio, and
// the ratio as a whole percentage centred on it. Values default to
// hundredths (step 0.01) of 0..100.

#include "scene/gui/range.h"

class ProgressBar : public Range {
	QVCLASS(ProgressBar, Range);

	bool percent_visible = true; // the text is drawn, and the minimum height fits it

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Redraws only: the parent learns of the new minimum size with the
	// next change that announces one.
	void set_percent_visible(bool p_visible);
	bool is_percent_visible() const { return percent_visible; }
	Size2 get_minimum_size() const override;

	ProgressBar();
};

#endif // QV_PROGRESS_BAR_H
