#ifndef QV_NODE_LAYER_H
#define QV_NODE_LAYER_H

// A node layer is a class template between a node class and its base that
// holds what the 2D and the 3D node share. It is not a registered class: a
// method it declares is bound under the node's name, so the member is taken
// as one of the node's own (the registry files a method under the class its
// member pointer names).

template <class N, class M, class C>
M N::*node_layer_method(M C::*p_method) {
	return p_method;
}

#endif // QV_NODE_LAYER_H
