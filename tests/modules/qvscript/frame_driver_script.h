#pragma once

// QVScript text of a node class that calls its `on_frame` FuncRef with the
// physics frame's number, for test scripts that act frame by frame from a
// SceneTree script (which has no _physics_process of its own).
#define QV_FRAME_DRIVER_CLASS \
	"class Driver extends Node:\n" \
	"\tvar on_frame = null\n" \
	"\tvar frame = 0\n" \
	"\tfunc _physics_process(_delta):\n" \
	"\t\tframe += 1\n" \
	"\t\ton_frame.call_func(frame)\n"
