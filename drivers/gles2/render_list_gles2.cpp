// The render list's two arrays and its two halves.

#include "drivers/gles2/render_list_gles2.h"

#include "core/base/memory.h"

// Both halves share one fixed allocation, opaque elements growing up from index 0 and alpha ones
// down from the end, until their counts together reach capacity.
void RenderListGLES2::init() {
	clear();
	if (capacity <= 0 || base_elements) {
		return;
	}
	elements = memnew_arr(Element *, capacity);
	base_elements = memnew_arr(Element, capacity);
	for (int i = 0; i < capacity; i++) {
		elements[i] = &base_elements[i];
	}
}

RenderListGLES2::Element *RenderListGLES2::add_element() {
	if (element_count + alpha_element_count >= capacity) {
		return nullptr;
	}
	// Repointing the slot undoes any earlier reordering of the pointers, so one element is not
	// handed out twice.
	elements[element_count] = &base_elements[element_count];
	return elements[element_count++];
}

RenderListGLES2::Element *RenderListGLES2::add_alpha_element() {
	if (element_count + alpha_element_count >= capacity) {
		return nullptr;
	}
	// With capacity 8 and two alpha elements already added, i is 5.
	const int i = capacity - alpha_element_count - 1;
	elements[i] = &base_elements[i];
	alpha_element_count++;
	return elements[i];
}

RenderListGLES2::~RenderListGLES2() {
	if (base_elements) {
		memdelete_arr(base_elements);
	}
	if (elements) {
		memdelete_arr(elements);
	}
}
