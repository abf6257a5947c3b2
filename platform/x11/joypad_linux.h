#ifndef QV_JOYPAD_LINUX_H
#define QV_JOYPAD_LINUX_H

// STAND-IN until the evdev joypad reader is built: it finds no device and
// starts no hot-plug thread; polling does nothing.

class InputDefault;

class JoypadLinux {
public:
	// Polls the open devices once (main thread).
	void process_joypads() {}

	explicit JoypadLinux(InputDefault *p_input) {}
};

#endif // QV_JOYPAD_LINUX_H
