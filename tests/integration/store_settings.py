"""The store build settings the program was built with, read from the header
the build generated (the defaults are placeholders; a build may set others)."""
import re

from harness import BUILD_DIR


def store_settings():
    text = (BUILD_DIR / "generated" / "store_settings.h").read_text()
    return dict(re.findall(r'#define (\w+) "([^"]*)"', text))
