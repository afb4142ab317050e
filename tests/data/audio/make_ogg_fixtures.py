#!/usr/bin/env python3
"""Writes the Ogg Vorbis fixtures of the sound tests for the Windows build, which has no oggenc:
the same sine and noise WAV files that tests/audio/AudioTestUtils.h writes on Linux, encoded by
oggenc (vorbis-tools) with the same options. A fixture's name is what FixtureOggName in that
header gives for its parameters."""
import math
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# (rate, channels, seconds, hz, noise): every fixture the sound tests ask for.
FIXTURES = [
    (22050, 1, 0.5, 440, False), (44100, 2, 0.3, 440, False), (44100, 2, 0.6, 440, False),
    (22050, 1, 0.1, 440, False), (22050, 2, 0.2, 440, False), (22050, 1, 1.0, 440, False),
    (22050, 1, 0.25, 440, False), (22050, 1, 0.4, 440, False), (44100, 1, 0.25, 440, False),
    (44100, 2, 2.0, 0, True),
]


def name(rate, channels, seconds, hz, noise):
    kind = "noise" if noise else "sine%d" % hz
    return "%s-%d-%d-%dms.ogg" % (kind, rate, channels, round(seconds * 1000))


def sine(rate, channels, seconds, hz):
    frames = round(rate * seconds)
    out = bytearray()
    for i in range(frames):
        s = round(32767 * 0.5 * math.sin(2 * math.pi * hz * i / rate))
        out += struct.pack("<h", s) * channels
    return bytes(out)


def noise(rate, channels, seconds):
    samples = round(rate * seconds) * channels
    out = bytearray()
    seed = 12345
    for _ in range(samples):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        v = (seed >> 16) - 32768
        out += struct.pack("<h", int(v / 4))
    return bytes(out)


def wav(channels, rate, data):
    block = channels * 2
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for rate, channels, seconds, hz, is_noise in FIXTURES:
            data = noise(rate, channels, seconds) if is_noise else sine(rate, channels, seconds, hz)
            source = os.path.join(tmp, "source.wav")
            with open(source, "wb") as f:
                f.write(wav(channels, rate, data))
            subprocess.run(["oggenc", "-Q", "-q", "4", "-o", os.path.join(HERE, name(rate, channels, seconds, hz, is_noise)),
                            source], check=True)


if __name__ == "__main__":
    main()
