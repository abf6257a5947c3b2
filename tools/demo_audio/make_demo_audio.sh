#!/usr/bin/env bash
# Makes the demo's music and sound effects from nothing but synthesis (sox,
# oggenc), then wraps them as the engine's stream resources with
# qv_audio_wrap. Usage: make_demo_audio.sh WRAP_TOOL OUT_DIR
# OUT_DIR/audio/ receives two looping 8-second tunes in Ogg Vorbis,
# title.oggstr (the title screens) and kitchen.oggstr (the game), and the
# effects, each made as a wave file and wrapped as a sample: click.sample,
# serve.sample, reject.sample, wrong.sample and game_over.sample, and the
# belt's rumble, belt.sample, a 2-second loop.
#
# The tunes keep below 1.8 kHz (a steep low-pass), and the serving chime
# rings at 3136 Hz (G7) above them: so the chime can be told apart from the
# music in a recording of the game.
set -euo pipefail
wrap=$1
out=$2/audio
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"  # tunes or effects no longer made must not linger in the pack
mkdir -p "$out"
rate=44100

# One note: a plucked string of the given length.
note() { sox -q -n -r $rate -c 2 -b 16 "$work/$1.wav" synth "$3" pluck "$2" fade 0 "$3" 0.05 vol 0.5; }
# One bar of the bass: a soft square, 1 s.
bass() { sox -q -n -r $rate -c 2 -b 16 "$work/$1.wav" synth 1 square "$2" vol 0.3 lowpass 600 fade 0.01 1 0.1; }

# tune NAME NOTE_LENGTH "MELODY..." "ROOTS..." (eight 1-second bars of bass)
tune() {
	local name=$1 length=$2 i parts=()
	local melody=($3) roots=($4)
	for i in "${!melody[@]}"; do
		note "$name-lead$i" "${melody[$i]}" "$length"
		parts+=("$work/$name-lead$i.wav")
	done
	sox -q "${parts[@]}" "$work/$name-lead.wav"
	parts=()
	for i in "${!roots[@]}"; do
		bass "$name-bass$i" "${roots[$i]}"
		parts+=("$work/$name-bass$i.wav")
	done
	sox -q "${parts[@]}" "$work/$name-bass.wav"
	sox -q -m "$work/$name-lead.wav" "$work/$name-bass.wav" "$work/$name.wav" reverb 30 sinc -1800 norm -3
	oggenc -Q -q 4 -o "$work/$name.ogg" "$work/$name.wav"
	"$wrap" ogg "$work/$name.ogg" "$out/$name.oggstr" loop
}

# The title screens: an easy tune in C major, a note every quarter second.
tune title 0.25 "C5 E5 G5 E5 A4 C5 E5 C5 F4 A4 C5 A4 G4 B4 D5 G5
                 C5 E5 G5 C6 A4 C5 E5 A5 F4 A4 C5 F5 G4 B4 D5 B4" \
     "C2 A1 F1 G1 C2 A1 F1 G1"
# The kitchen: busier, in A minor, a note every eighth of a second.
tune kitchen 0.125 "A4 C5 E5 C5 A4 C5 E5 A5 G4 B4 D5 B4 G4 B4 D5 G5
                    F4 A4 C5 A4 F4 A4 C5 F5 E4 G4 B4 G4 E4 G4 B4 E5
                    A4 C5 E5 C5 A4 C5 E5 A5 G4 B4 D5 B4 G4 B4 D5 G5
                    F4 A4 C5 A4 F4 A4 C5 F5 E4 G#4 B4 G#4 E4 G#4 B4 E5" \
     "A1 G1 F1 E1 A1 G1 F1 E1"

# effect NAME SOX_SYNTHESIS...: a mono wave file wrapped as a sample
# (LOOP=loop makes it loop over all its frames).
effect() {
	local name=$1
	shift
	sox -q -n -r $rate -c 1 -b 16 -e signed-integer "$work/$name.wav" "$@"
	"$wrap" wav "$work/$name.wav" "$out/$name.sample" ${LOOP:-}
}
effect click synth 0.04 sine 1400 fade 0 0.04 0.03 vol 0.4
effect serve synth 0.08 sine 2637 fade 0 0.08 0.02 vol 0.5 : synth 0.45 sine 3136 fade t 0 0.45 0.3 vol 0.6
effect reject synth 0.3 pinknoise sinc -1500 fade 0.02 0.3 0.2 vol 0.8
effect wrong synth 0.35 square 150 vol 0.5 lowpass 1200 fade 0 0.35 0.1
effect game_over synth 0.2 square 523 vol 0.3 lowpass 1500 : synth 0.2 square 440 vol 0.3 lowpass 1500 : synth 0.5 square 349 vol 0.3 lowpass 1500 fade 0 0.5 0.4
# The belt: a low rumble of filtered noise with the motor's hum at 95 Hz (a
# pitch no tune plays), faded in and out by nothing, so that its loop has
# no seam to hear.
LOOP=loop effect belt synth 2 brownnoise synth 2 sine mix 95 vol 0.5 lowpass 300
