#!/usr/bin/env python3
"""Prints a stored mapping document ("Velmora.Mappings") of COUNT mappings, for measurements.

    scripts/mapping-document.py COUNT [--ini]

The first mapping is Caps Lock -> Escape, so the HID layer is remapped as well; the others
cycle through letters, digits and punctuation, media keys and the three kinds of target, with
every seventh one disabled. With --ini the document is written as the preferences file of the
desktop program on Linux ($XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini) holds it: a quoted
@ByteArray(...) under Velmora.Mappings.
"""
import json
import sys

# Virtual key codes 0-47 are all keys of the vocabulary except 10.
KEYS = [code for code in range(48) if code != 10]
SYSTEM_KEYS = [0, 1, 2, 3, 7, 16, 19, 20]


def mapping(index):
    identifier = "00000000-0000-4000-8000-%012X" % index
    if index == 0:
        source, target, enabled = {"regular": {"_0": 57}}, {"key": {"_0": 53}}, True
        return {"id": identifier, "sourceKey": source, "targetAction": target, "isEnabled": enabled}
    if index % 10 == 9:
        source = {"system": {"_0": SYSTEM_KEYS[index % len(SYSTEM_KEYS)]}}
    else:
        source = {"regular": {"_0": KEYS[index % len(KEYS)]}}
    key = KEYS[(index * 7) % len(KEYS)]
    kind = index % 3
    if kind == 0:
        target = {"key": {"_0": key}}
    elif kind == 1:
        modifiers = {"command": True, "option": index % 2 == 0, "control": False,
                     "shift": index % 5 == 0}
        target = {"combination": {"_0": key, "_1": modifiers}}
    else:
        target = {"block": {}}
    return {"id": identifier, "sourceKey": source, "targetAction": target,
            "isEnabled": index % 7 != 6}


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--ini"):
        sys.exit(__doc__)
    count = int(sys.argv[1])
    document = json.dumps([mapping(i) for i in range(count)], separators=(",", ":"))
    if len(sys.argv) == 3:
        print("[General]")
        print('Velmora.Mappings="@ByteArray(%s)"' % document.replace("\\", "\\\\").replace('"', '\\"'))
    else:
        print(document)


if __name__ == "__main__":
    main()
