#ifndef QV_GRID_CONTAINER_H
#define QV_GRID_CONTAINER_H

// GridContainer: the visible child controls fill a grid of "columns"
// columns row by row; a column is as wide as its widest child's minimum
// width and a row as high as its tallest child, with the theme's
// "hseparation" and "vseparation" between them. Columns and rows a child
// marks as expanding share what is left, equally and in whole pixels
// (the remainder goes to none), after those whose minimum would not fit
// an equal share are taken out of the sharing. Columns that hold no child
// in a grid without a full row count as expanding.

#include "scene/gui/container.h"

class GridContainer : public Container {
	QVCLASS(GridContainer, Container);

	int columns = 1; // always at least 1

	void _resort();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_columns(int p_columns);
	int get_columns() const { return columns; }
	Size2 get_minimum_size() const override;

	GridContainer();
};

#endif // QV_GRID_CONTAINER_H
