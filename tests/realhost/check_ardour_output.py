#!/usr/bin/env python3
"""Checks what Ardour made of Velmor: the VST3 scan result and the states in a saved session.

Usage:
  check_ardour_output.py scan SCANNER_LOG CACHE_FILE BUNDLE_PATH
  check_ardour_output.py session SESSION_FILE
  check_ardour_output.py reopen FIRST_SESSION_FILE REOPENED_SESSION_FILE
  check_ardour_output.py reload FIRST_SESSION_FILE RELOADED_SESSION_FILE NEW_ROUTE_NAME

Prints what it found and exits non-zero with a message per failed check.
"""

import base64
import json
import re
import struct
import sys
import xml.etree.ElementTree as ET

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def finish(what):
    if failures:
        for message in failures:
            print(f"FAIL ({what}): {message}", file=sys.stderr)
        sys.exit(1)
    print(f"ok: {what}")


# --- scan -------------------------------------------------------------------------------

def check_scan(log_path, cache_path, bundle):
    log = open(log_path, encoding="utf-8", errors="replace").read()
    root = ET.parse(cache_path).getroot()
    check(root.tag == "VST3Cache", f"cache root is <{root.tag}>, not <VST3Cache>")
    check(root.get("bundle") == bundle,
          f"cache is for bundle {root.get('bundle')!r}, not {bundle!r}")
    infos = root.findall("VST3Info")
    if not check(len(infos) == 1, f"expected one class in the module, the cache has {len(infos)}"):
        return
    info = infos[0].attrib
    print("scanned:", " ".join(f'{k}="{v}"' for k, v in info.items()))

    check(info.get("name") == "Velmor", f"name is {info.get('name')!r}")
    check(info.get("vendor") == "Velmor Audio", f"vendor is {info.get('vendor')!r}")
    categories = info.get("category", "").split("|")
    check("Fx" in categories and "EQ" in categories,
          f"category is {info.get('category')!r}, expected Fx and EQ")
    if "version" in info:
        check(info["version"] == "0.9.1", f"version is {info['version']!r}")
    check(info.get("n_inputs") == "1", f"n_inputs is {info.get('n_inputs')!r}, expected 1")
    check(info.get("n_outputs") == "8", f"n_outputs is {info.get('n_outputs')!r}, expected 8")

    # The scanner's own view of the main buses, which the cache counts are summed from.
    def main_bus_channels(direction):
        match = re.search(r"media: kAudio dir: %s type: kMain n_busses: (\d+)\n"
                          r"(?:.*- bus: 0 count: (\d+))?" % direction, log)
        if not match:
            return None, None
        return int(match.group(1)), (int(match.group(2)) if match.group(2) else 0)

    for direction, expected in (("kInput", 1), ("kOutput", 8)):
        buses, channels = main_bus_channels(direction)
        check(buses == 1 and channels == expected,
              f"scanner log: main {direction} bus count {buses}, channels {channels}; "
              f"expected one bus of {expected}")
    finish("scan")


# --- session ----------------------------------------------------------------------------

def vst3_chunks(blob):
    """Splits Ardour's VST3 state blob (preset-file layout) into {chunk id: bytes}."""
    if blob[:4] != b"VST3" or len(blob) < 48:
        raise ValueError(f"state does not start with a VST3 preset header: {blob[:16]!r}")
    class_id = blob[8:40].decode("ascii", "replace")
    (list_offset,) = struct.unpack_from("<q", blob, 40)
    if blob[list_offset:list_offset + 4] != b"List":
        raise ValueError(f"no chunk list at offset {list_offset}")
    (count,) = struct.unpack_from("<i", blob, list_offset + 4)
    chunks = {}
    for i in range(count):
        entry = list_offset + 8 + 20 * i
        chunk_id = blob[entry:entry + 4].decode("ascii", "replace")
        offset, size = struct.unpack_from("<qq", blob, entry + 4)
        chunks[chunk_id] = blob[offset:offset + size]
    return class_id, chunks


def dpf_state(component):
    """Reads DPF's VST3 component state: NUL-separated strings up to a 0xFE terminator.

    Returns (program, {state key: value}, {parameter symbol: value})."""
    end = component.find(b"\xfe")
    if end < 0:
        raise ValueError("DPF state has no terminator")
    tokens = [t.decode("utf-8") for t in component[:end].split(b"\0")]
    if tokens and tokens[-1] == "":
        tokens.pop()  # the NUL that closes the last string
    program, states, parameters = None, {}, {}
    i = 0

    def pairs_until(marker, into):
        nonlocal i
        while i < len(tokens) and tokens[i] != marker:
            if i + 1 >= len(tokens):
                raise ValueError(f"key {tokens[i]!r} has no value")
            into[tokens[i]] = tokens[i + 1]
            i += 2
        if i >= len(tokens):
            raise ValueError(f"missing {marker}")
        i += 1

    while i < len(tokens):
        token = tokens[i]
        i += 1
        if token == "__dpf_program__":
            program = tokens[i]
            i += 1
        elif token == "__dpf_state_begin__":
            pairs_until("__dpf_state_end__", states)
        elif token == "__dpf_parameters_begin__":
            pairs_until("__dpf_parameters_end__", parameters)
        else:
            raise ValueError(f"unexpected token {token!r}")
    return program, states, parameters


def short(text, limit=2000):
    return text if len(text) <= limit else text[:limit] + f"... ({len(text)} chars)"


def velmor_instances(session_path, what):
    """Reads every Velmor in a saved session, checking what holds for any single instance.

    Returns a list of dicts (route, label, owner_id, plugin_state, controller, text), in
    session order; owner_id/controller are None where they could not be read."""
    root = ET.parse(session_path).getroot()
    instances = []
    for route in root.iter("Route"):
        for processor in route.iter("Processor"):
            if processor.get("type") != "vst3" or processor.get("name") != "Velmor":
                continue
            label = f"{what} '{route.get('name')}' (processor id {processor.get('id')})"
            instance = {"route": route.get("name"), "label": label, "owner_id": None,
                        "plugin_state": None, "controller": None, "text": None}
            instances.append(instance)
            read_instance(processor, instance)
    return instances


def read_instance(processor, instance):
    label = instance["label"]
    ins = processor.find("ConfiguredInput/Channels[@type='audio']")
    outs = processor.find("ConfiguredOutput/Channels[@type='audio']")
    check(ins is not None and ins.get("count") == "1", f"{label}: configured input is not 1 channel")
    check(outs is not None and outs.get("count") == "8", f"{label}: configured output is not 8 channels")

    chunk = processor.find("vst3/chunk")
    if not check(chunk is not None and (chunk.text or "").strip(), f"{label}: no state chunk"):
        return
    try:
        class_id, chunks = vst3_chunks(base64.b64decode(chunk.text))
        check(class_id == processor.get("unique-id"),
              f"{label}: chunk class id {class_id} is not the processor's {processor.get('unique-id')}")
        if not check("Comp" in chunks, f"{label}: no component chunk, only {sorted(chunks)}"):
            return
        program, states, parameters = dpf_state(chunks["Comp"])
    except (ValueError, struct.error, UnicodeDecodeError) as error:
        check(False, f"{label}: cannot decode the state: {error}")
        return
    print(f"{label}: chunks {sorted(chunks)}, program {program}, states {sorted(states)}, "
          f"parameters {parameters}")

    text = states.get("PluginState")
    instance["plugin_state"] = text
    if check(text is not None, f"{label}: no PluginState"):
        print(f"{label}: PluginState {text}")
        try:
            value = json.loads(text)
        except ValueError:
            value = None
        if check(isinstance(value, dict) and set(value) == {"ownerId"},
                 f"{label}: PluginState is not {{\"ownerId\": n}}: {text!r}"):
            owner_id = value["ownerId"]
            # Written as signed 32-bit; anything outside that range is not the plug-in's.
            if check(isinstance(owner_id, int) and not isinstance(owner_id, bool) and owner_id != 0
                     and -2**31 <= owner_id < 2**31,
                     f"{label}: ownerId is not a nonzero 32-bit integer: {owner_id!r}"):
                instance["owner_id"] = owner_id

    text = states.get("ControllerState")
    instance["text"] = text
    if check(text is not None, f"{label}: no ControllerState"):
        try:
            controller = json.loads(text)
        except ValueError as error:
            check(False, f"{label}: ControllerState is not JSON ({error}): {short(text)}")
            return
        if check(isinstance(controller, dict), f"{label}: ControllerState is not an object: {short(text)}"):
            instance["controller"] = controller


def scene_sources(instance):
    """The (name, owner) pairs of an instance's saved scene, or None (reported) if it has none."""
    controller, label = instance["controller"], instance["label"]
    if controller is None:
        return None
    room = controller.get("room")
    sources = room.get("sources") if isinstance(room, dict) else None
    if not check(isinstance(sources, list),
                 f"{label}: ControllerState has no room.sources list; it was: {short(instance['text'])}"):
        return None
    seen = [(s.get("name"), s.get("owner")) for s in sources if isinstance(s, dict)]
    print(f"{label}: ControllerState keys {sorted(controller)}, stateId {controller.get('stateId')}, "
          f"sources {seen}")
    return seen


def unsigned_owners(seen):
    # The scene keeps owners unsigned: compare them as such.
    return sorted(o for _, o in seen if isinstance(o, int) and not isinstance(o, bool) and 0 <= o < 2**32)


def check_two_instances(instances):
    """Two instances with distinct owner ids, each saving the scene with both sources, one per owner."""
    owners = [i["owner_id"] for i in instances if i["owner_id"] is not None]
    if len(owners) == 2:
        check(owners[0] != owners[1], f"both instances have ownerId {owners[0]}")
    expected_owners = sorted(owner % 2**32 for owner in owners)

    for instance in instances:
        seen = scene_sources(instance)
        if seen is None:
            continue
        label = instance["label"]
        names_ok = check(sorted(name for name, _ in seen) == ["Source", "Source (1)"],
                         f"{label}: sources are {seen}, expected 'Source' and 'Source (1)'")
        if len(expected_owners) == 2:
            source_owners = unsigned_owners(seen)
            check(source_owners == expected_owners,
                  f"{label}: source owners {source_owners} do not match the ownerIds {expected_owners} (mod 2^32)")
        if not names_ok:
            print(f"{label}: room.sources as saved: {short(json.dumps(instance['controller']['room']['sources']))}",
                  file=sys.stderr)


def check_session(session_path):
    instances = velmor_instances(session_path, "instance")
    if not check(len(instances) == 2, f"expected 2 Velmor processors in the session, found {len(instances)}"):
        finish("session")
    check_two_instances(instances)
    finish("session")


def first_difference(a, b):
    """Where two texts part, with a little of each around it."""
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return f"at character {at} of {len(a)} / {len(b)}: {a[max(0, at - 40):at + 40]!r} / {b[max(0, at - 40):at + 40]!r}"


def check_reopen(first_path, second_path):
    """The session saved again right after it was reopened and played, with nothing added:
    each instance saves the very texts it was restored from."""
    before = {i["route"]: i for i in velmor_instances(first_path, "first save")}
    after = velmor_instances(second_path, "after reopen")
    routes = [i["route"] for i in after]
    if not check(sorted(routes) == sorted(before),
                 f"expected one Velmor on each of {sorted(before)} after the reopen, found them on {routes}"):
        finish("reopen")

    for new in after:
        old = before[new["route"]]
        check(old["plugin_state"] is not None and new["plugin_state"] == old["plugin_state"],
              f"{new['label']}: PluginState {new['plugin_state']!r} is not the first save's {old['plugin_state']!r}")
        # The scene was restored from these texts and not edited since: a new serialisation
        # (a new stateId, another number form) would mean the instance lost what it was given.
        if check(old["text"] is not None and new["text"] is not None,
                 f"{new['label']}: no ControllerState to compare with the first save"):
            if check(new["text"] == old["text"],
                     f"{new['label']}: ControllerState is not the first save's byte for byte, "
                     f"{first_difference(old['text'], new['text'])}"):
                print(f"{new['label']}: ControllerState is the first save's ({len(new['text'])} characters)")

    check_two_instances(after)
    finish("reopen")


def check_reload(first_path, second_path, new_route):
    """The session saved again after a reload that added `new_route` with a fresh Velmor."""
    before = {i["route"]: i for i in velmor_instances(first_path, "first save")}
    after = velmor_instances(second_path, "after reload")
    routes = [i["route"] for i in after]
    expected_routes = sorted(list(before) + [new_route])
    if not check(sorted(routes) == expected_routes,
                 f"expected one Velmor on each of {expected_routes} after the reload, found them on {routes}"):
        finish("reload")
    by_route = {i["route"]: i for i in after}

    for route, old in before.items():
        new = by_route[route]
        # The id names this instance's sources in every scene; a new one would orphan them.
        check(old["plugin_state"] is not None and new["plugin_state"] == old["plugin_state"],
              f"{new['label']}: PluginState {new['plugin_state']!r} is not the first save's {old['plugin_state']!r}")

    added = by_route[new_route]
    old_owners = [i["owner_id"] for i in before.values()]
    if added["owner_id"] is not None:
        check(all(owner is not None and added["owner_id"] % 2**32 != owner % 2**32 for owner in old_owners),
              f"{added['label']}: ownerId {added['owner_id']} repeats one of the restored {old_owners}")

    owners = [i["owner_id"] for i in after]
    if None in owners:
        finish("reload")  # the reason is already reported
    expected_owners = sorted(owner % 2**32 for owner in owners)
    added_owner = added["owner_id"] % 2**32

    # The scene is shared: every instance must save it whole, not a text it cached before the
    # third instance joined.
    for instance in after:
        seen = scene_sources(instance)
        if seen is None:
            continue
        label = instance["label"]
        ok = check(len(seen) == 3, f"{label}: the scene has {len(seen)} sources, expected 3: {seen}")
        source_owners = unsigned_owners(seen)
        ok &= check(source_owners == expected_owners,
                    f"{label}: source owners {source_owners} do not match the ownerIds {expected_owners} (mod 2^32)")
        added_names = [name for name, owner in seen if owner == added_owner]
        ok &= check(added_names == ["Source (2)"],
                    f"{label}: the source of {new_route} ({added_owner}) is named {added_names}, expected 'Source (2)'")
        if not ok:
            print(f"{label}: room.sources as saved: {short(json.dumps(instance['controller']['room']['sources']))}",
                  file=sys.stderr)
    finish("reload")


def main(argv):
    if len(argv) == 5 and argv[1] == "scan":
        check_scan(argv[2], argv[3], argv[4])
    elif len(argv) == 3 and argv[1] == "session":
        check_session(argv[2])
    elif len(argv) == 4 and argv[1] == "reopen":
        check_reopen(argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == "reload":
        check_reload(argv[2], argv[3], argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
