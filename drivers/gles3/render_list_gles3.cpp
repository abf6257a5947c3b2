// The render list's pool, its two ranges and their sorts.

#include "drivers/gles3/render_list_gles3.h"

#include "core/templates/sort_array.h"

// Nulls each pointer after freeing it, so init() and the destructor can call this in any state.
void RenderListGLES3::_release() {
	if (base_elements) {
		memdelete_arr(base_elements);
		base_elements = nullptr;
	}
	if (elements) {
		memdelete_arr(elements);
		elements = nullptr;
	}
}

// Drops the old arrays, so element pointers handed out earlier become invalid. A capacity of zero
// or less allocates nothing, and both add methods then return null.
void RenderListGLES3::init(int p_max_elements) {
	_release();
	max_elements = MAX(p_max_elements, 0);
	clear();
	if (max_elements == 0) {
		return;
	}
	base_elements = memnew_arr(Element, max_elements);
	elements = memnew_arr(Element *, max_elements);
	for (int i = 0; i < max_elements; i++) {
		elements[i] = &base_elements[i];
	}
}

RenderListGLES3::Element *RenderListGLES3::add_element() {
	if (element_count + alpha_element_count >= max_elements) {
		return nullptr;
	}
	// Sorting shuffles the pointers, so a reused slot is pointed back at its own element.
	elements[element_count] = &base_elements[element_count];
	return elements[element_count++];
}

RenderListGLES3::Element *RenderListGLES3::add_alpha_element() {
	if (element_count + alpha_element_count >= max_elements) {
		return nullptr;
	}
	// The alpha range grows downwards: with 100 slots and two alpha elements, the next one takes
	// index 97.
	const int i = max_elements - alpha_element_count - 1;
	elements[i] = &base_elements[i];
	alpha_element_count++;
	return elements[i];
}

template <class C>
void RenderListGLES3::_sort(bool p_alpha) {
	SortArray<Element *, C> sorter;
	if (p_alpha) {
		// The last alpha element added sits lowest, so the range starts there.
		sorter.sort(&elements[max_elements - alpha_element_count], alpha_element_count);
	} else {
		sorter.sort(elements, element_count);
	}
}

void RenderListGLES3::sort_by_key(bool p_alpha) {
	_sort<SortByKey>(p_alpha);
}

void RenderListGLES3::sort_by_depth(bool p_alpha) {
	_sort<SortByDepth>(p_alpha);
}

void RenderListGLES3::sort_by_reverse_depth_and_priority(bool p_alpha) {
	_sort<SortByReverseDepthAndPriority>(p_alpha);
}

RenderListGLES3::~RenderListGLES3() {
	_release();
}
