#!/usr/bin/env python3
"""Writes docs/performance.md from the benchmark results of one run, and prints its table.

    report.py RESULTS_DIR OUTPUT_MD
"""
import datetime
import json
import os
import platform
import subprocess
import sys


def read_lines(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def first_line(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines()[0]
    except (OSError, subprocess.CalledProcessError, IndexError):
        return "unknown"


def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    load = " ".join(open("/proc/loadavg").read().split()[:3])
    return [
        ("CPU", f"{cpu}, {os.cpu_count()} logical cores"),
        ("system", f"{platform.system()} {platform.release()}"),
        ("compiler", first_line(["g++", "--version"]) + ", -O3 (CMake Release), no sanitizers"),
        ("peer runtime", "Node.js " + first_line(["node", "--version"])),
        ("load average at the start (1, 5, 15 min)", load),
    ]


def ms(value):
    return f"{value:.3f} ms" if value >= 0.01 else f"{value * 1000:.1f} µs"


SERVICE_OBJECT_ROWS = [
    ("print_normal_40", "synchronous PrintNormal, 40 characters"),
    ("receipt_10_lines", "synchronous receipt of 10 lines (one PrintNormal, with styles, feed and cut)"),
    ("text_1kb", "1 KB of text, one synchronous PrintNormal"),
    ("text_10kb", "10 KB of text, one synchronous PrintNormal"),
    ("text_100kb", "100 KB of text, one synchronous PrintNormal"),
]


def service_object_section(results):
    """The service object's CPU under Wine, beside the figures recorded before the port's waits
    and writes were reworked (bench/service_object_before.json)."""
    path = os.path.join(results, "service_object.json")
    if not os.path.exists(path):
        return []
    now = {r["measure"]: r for r in read_lines(path)}
    before_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "service_object_before.json")
    before = {r["measure"]: r for r in read_lines(before_path)} if os.path.exists(before_path) else {}

    def cost(r):
        if not r:
            return ""
        return f"{ms(r['cpu_ms'])}, {r['percent_of_wire']:.1f}% ({r['cpu_ms_per_kb']:.2f} ms/KB)"

    def core(r):
        return "" if r is None else f"{r['core_percent']:.3f}% of a core"

    rows = []
    for measure, label in SERVICE_OBJECT_ROWS:
        r = now[measure]
        goal = ("≤ 2% of the wire" if measure in ("print_normal_40", "receipt_10_lines")
                else "flat per KB")
        rows.append(f"| {label} | {r['wire_bytes']:.0f} | {ms(r['wire_ms'])} | {cost(r)} | "
                    f"{cost(before.get(measure))} | {goal} |")
        line = now.get("line_write_73")
        if measure == "print_normal_40" and line and "print_normal_cpu_ms" in line:
            rows.append(f"| the same bytes written straight through the serial line, no service "
                        f"object (in turns with PrintNormal calls, which took "
                        f"{ms(line['print_normal_cpu_ms'])} meanwhile) | {line['wire_bytes']:.0f} | "
                        f"{ms(line['wire_ms'])} | {ms(line['cpu_ms'])}, "
                        f"{line['percent_of_wire']:.1f}% | | |")
    idle = now["claimed_idle"]
    client = now["client_idle"]
    above = now["claimed_idle_above_client"]
    threads = now.get("claimed_idle_object_threads")
    spread = ""
    if "quartiles" in above:
        q = above["quartiles"]
        spread = (f"; the difference of the totals: {above['core_percent']:.3f}%; rounds "
                  + ", ".join(f"{d:.3f}" for d in above["rounds"]))
        figure = (f"{above['median_core_percent']:.3f}% of a core (median of "
                  f"{len(above['rounds'])} rounds of {above['round_seconds']:.0f} s; middle half "
                  f"{q[0]:.3f} to {q[1]:.3f}%{spread})")
    else:
        figure = core(above)
    rows.append(f"| a claimed, enabled, idle printer, above the idle client ({idle['seconds']:.0f} s) "
                f"| | | {figure} | "
                f"{core(before.get('claimed_idle_above_client'))} | < 0.1% of a core |")
    def own(r):
        if r is None:
            return ""
        return f"{100.0 * r['client_cpu_s'] / r['seconds']:.3f}% of a core"

    if threads:
        q = threads["quartiles"]
        w = threads["wakeup_quartiles"]
        rows.append(f"| the same, the service object's threads alone (the server not counted) | | | "
                    f"{threads['median_core_percent']:.3f}% of a core (middle half {q[0]:.3f} to "
                    f"{q[1]:.3f}%), {threads['median_wakeups_per_s']:.1f} wake-ups a second "
                    f"({w[0]:.1f} to {w[1]:.1f}) | {own(before.get('claimed_idle'))} | |")
        rows.append(f"| the Wine server's wake-ups above the idle client's | | | "
                    f"{threads['server_wakeups_per_s_above']:.1f} a second | | |")
    else:
        rows.append(f"| the same, the client process alone (the service object's threads; the server "
                    f"not counted) | | | {own(idle)} | {own(before.get('claimed_idle'))} | |")
    wakes = (f" (the server wakes {client['server_wakeups_per_s']:.0f} times a second)"
             if "server_wakeups_per_s" in client else "")
    rows.append(f"| the idle client alone, nothing open ({client['seconds']:.0f} s) | | | "
                f"{core(client)}{wakes} | {core(before.get('client_idle'))} | |")
    return [
        "## The service object under Wine",
        "",
        "CPU, not wall time: a synchronous call returns once its bytes are written, and the port",
        "keeps its output within 1 KB of what the line can have sent, so the calls of a long run take",
        "the wire's time whatever they cost. Each figure is this Wine process's CPU (every thread)",
        "plus the Wine server's, less what the same client spends meanwhile with the printer claimed",
        "and enabled but idle (so that the idle cost is not counted twice). The x86_64 Serivo.dll",
        "under 64-bit Wine, through the test control object, against the simulated printer on a",
        "pseudo-terminal that takes the bytes as fast as they come, in a Wine prefix of its own",
        "(build/wine/prefix-bench), at 115200 baud. Wire time: the bytes that reached the printer,",
        "10 bits each (PrintNormal sends its character and spacing commands too).",
        "Both are counted to the nanosecond: the run times Linux keeps for each thread of the Wine",
        "process and for the server (/proc, read through Wine's Z: drive); the figures are totals",
        "over hundreds of calls, or over the idle seconds, divided down. Linux also counts how many",
        "times each thread was given a core: its wake-ups.",
        "\"Before\": the same benchmark, run just before this run's figures were first recorded, on",
        "the library as it was before the status thread waited on an event between its passes",
        "(it slept in 10 ms steps) and the serial line wrote in large pieces (it wrote 64-byte",
        "chunks with a pause before each); kept in bench/service_object_before.json.",
        "On the machine below (a virtual machine) a system call costs about a microsecond, but",
        "every switch between threads costs tens: each request to the Wine server is two of them,",
        "and each wake-up one. A synchronous PrintNormal makes one write and one request (the",
        "serial driver's pending-write mark), with one pause for the line's room every few calls.",
        "An idle claimed printer wakes one thread: the port's status pass, every 500 ms, a look at",
        "the line's queues and modem lines. Its pause between passes waits on a condition",
        "variable, which Wine serves inside the process (a futex): a wait on an event, and even a",
        "Sleep, would be a request to the Wine server and a timer there at every pass. Every sixth",
        "pass still makes one request: the debug text \"Power ON\". The printer's status poll",
        "sleeps until a pass finds the port's status changed.",
        "The idle client alone still costs something: Wine's server wakes about 60 times a second",
        "of its own (it keeps the shared clock page up to date), and what that costs drifts with",
        "the machine's load by more than the printer costs. So the idle printer is measured in",
        "turns with the idle client: rounds of 10 s, each a window of the bare client (nothing",
        "open) and then one of the claimed printer (claimed anew each round), so that a drift",
        "falls into one round and not into the difference; the figure is the median of the",
        "rounds' differences, with the middle half of them beside it. The service object's own",
        "threads (every thread but the benchmark's) are outside that background: their CPU and",
        "wake-ups are the steady figure; the server's wake-ups above the bare client's are its",
        "share in requests and timers.",
        "The row under the PrintNormal writes the same bytes through the serial line alone,",
        "paced as the port paces them (the port open, no service object): the share of the call",
        "that is Wine's write and its server request. The line cannot be opened while the printer",
        "is claimed, so blocks of line writes and of PrintNormal calls are taken in turns (four",
        "of 250 calls each), both less the bare client's rate; the PrintNormal figure of those",
        "turns is beside it.",
        "",
        "| measure | bytes on the wire | wire time at 115200 | CPU per call (share of the wire, per KB) | before | goal |",
        "|---|---:|---:|---|---|---|",
        *rows,
        "",
    ]


def serial_power_section(results):
    """How soon the serial library (Serivo) tells a printer that goes off and comes back, from
    the service object's benchmark (scripts/bench-so)."""
    path = os.path.join(results, "service_object.json")
    if not os.path.exists(path):
        return []
    r = {x["measure"]: x for x in read_lines(path)}
    rows = []
    for measure, label in [("serial_power_off_to_power_state", "switched off to PowerState 2004"),
                           ("serial_power_off_to_2004", "switched off to StatusUpdate 2004"),
                           ("serial_power_on_to_2001", "switched on to StatusUpdate 2001")]:
        if measure in r:
            rows.append(f"| {label} | {r[measure]['ms']:.0f} ms | {r[measure]['design_ms']:.0f} ms |")
    if not rows:
        return []
    return [
        "## The serial library (Serivo): power",
        "",
        "The same run as above, PowerNotify on: the simulated printer is switched off and on, which",
        "its modem lines (CTS, DSR) show. The design column: one status pass (500 ms) and the",
        "status poll's hand-over (20 ms).",
        "",
        "| measure | measured | design |",
        "|---|---:|---:|",
        *rows,
        "",
    ]


def network_section(results):
    """The Ethernet library in a private network namespace (scripts/bench-net): supervision times
    beside the library's design, raster throughput beside the reader's rate, idle CPU."""
    path = os.path.join(results, "network.json")
    if not os.path.exists(path):
        return []
    r = {x["measure"]: x for x in read_lines(path)}
    rows = []
    for measure, label in [("vanish_to_2004", "printer's address removed to StatusUpdate 2004"),
                           ("return_to_2001", "address back to StatusUpdate 2001"),
                           ("return_to_first_print", "address back to the first print that succeeds")]:
        if measure in r:
            rows.append(f"| {label} | {r[measure]['ms']:.0f} ms | {r[measure]['design_ms']:.0f} ms |")
    if "raster_200kb" in r:
        x = r["raster_200kb"]
        rows.append(f"| {x['bytes'] / 1024:.0f} KB of raster to a printer reading "
                    f"{x['reader_bytes_per_s'] / 1000:.0f} KB/s | {x['ms']:.0f} ms, "
                    f"{x['bytes_per_s'] / 1000:.1f} KB/s{', reconnected' if x['reconnected'] else ''} | "
                    f"{x['bytes'] * 1000 / x['reader_bytes_per_s']:.0f} ms at the reader's rate |")
    if "claimed_idle_client" in r:
        rows.append(f"| claimed, enabled, idle printer: the client process's own CPU | "
                    f"{r['claimed_idle_client']['core_percent']:.3f}% of a core | |")
    return [
        "## The Ethernet library (Netivo)",
        "",
        "Under Wine inside a private network namespace (tests/network/run-in-netns.sh), the printer",
        "at 10.97.0.2:9100. The design column: echo supervision's detection time (6 s wait, 2 s reply",
        "timeout, 1.5 s, 2 s), and the reconnection period (3 s) plus one connect (up to 1 s) and one",
        "status pass (200 ms). The printer is told to forget its old connection when its address is",
        "back (nothing could close it meanwhile).",
        "",
        "| measure | measured | design |",
        "|---|---:|---:|",
        *rows,
        "",
    ]


def parallel_section(results):
    """The parallel line (scripts/bench-parallel) in each I/O mode, each figure beside what it is
    to be read against."""
    path = os.path.join(results, "parallel.json")
    if not os.path.exists(path):
        return []
    modes = {"overlapped": "overlapped (NT 5 and later)", "win98": "synchronous (Windows 98)",
             "nt40": "synchronous (NT 4)"}
    rows = [f"| {modes.get(r['mode'], r['mode'])} | {r['figure']} | {r['value']:.2f} {r['unit']} | "
            f"{r['beside']} |" for r in read_lines(path)]
    return [
        "## The parallel library's line (Parivo)",
        "",
        "Under Wine against the simulated printer on an LPT port, the test program run as itself",
        "and copied as a Windows 98 and an NT 4 program (the synchronous modes).",
        "",
        "| mode | measure | measured | beside |",
        "|---|---|---:|---|",
        *rows,
        "",
    ]


def usb_section(results):
    """The USB library through the USB test rig (scripts/bench-usb): CPU per call and at idle with
    the bytes on the wire beside them, raster throughput beside the reader's rate, and how fast
    an unplugged printer is reported and found again, beside the library's design."""
    path = os.path.join(results, "usb.json")
    if not os.path.exists(path):
        return []
    r = {x["measure"]: x for x in read_lines(path)}
    rows = []
    if "sync_line" in r:
        x = r["sync_line"]
        rows.append(f"| synchronous receipt line, per call | {x['cpu_us_per_call']:.0f} µs CPU, "
                    f"{x['wall_us_per_call'] / 1000:.1f} ms wall | {x['wire_bytes_per_call']:.0f} bytes |")
    if "claimed_idle" in r:
        x = r["claimed_idle"]
        rows.append(f"| claimed, enabled, idle printer: the client process's own CPU | "
                    f"{x['core_percent']:.3f}% of a core | {x['bytes_per_minute']:.0f} bytes a minute |")
    if "raster_64kb" in r:
        x = r["raster_64kb"]
        rows.append(f"| {x['bytes'] / 1024:.0f} KB of raster in 1024-byte pieces to a printer reading "
                    f"{x['reader_bytes_per_s'] / 1000:.0f} KB/s | {x['ms']:.0f} ms, "
                    f"{x['bytes_per_s'] / 1000:.1f} KB/s, {x['cpu_ms']:.0f} ms CPU | "
                    f"{x['bytes'] * 1000 / x['reader_bytes_per_s']:.0f} ms at the reader's rate |")
    for measure, label in [("unplug_to_2004", "unplugged to StatusUpdate 2004"),
                           ("replug_to_2001", "plugged in again to StatusUpdate 2001"),
                           ("replug_to_first_print", "plugged in again to the first print")]:
        if measure in r:
            rows.append(f"| {label} | {r[measure]['ms']:.0f} ms | {r[measure]['design_ms']:.0f} ms (design) |")
    return [
        "## The USB library (Usbivo)",
        "",
        "Under Wine against the simulated printer behind the USB test rig (tests/usb/rig). The design",
        "times: one status cycle (500 ms) and one status poll (200 ms) to notice an unplugged printer;",
        "the reconnection period (500 ms), one status cycle and one poll to find it again.",
        "",
        "| measure | measured | wire or design |",
        "|---|---:|---:|",
        *rows,
        "",
    ]


def main():
    results, output = sys.argv[1], sys.argv[2]
    ours = {r["measure"]: r for r in read_lines(os.path.join(results, "ours.json"))}
    peer = {r["measure"]: r for r in read_lines(os.path.join(results, "peer.json"))}
    translator = read_lines(os.path.join(results, "translator.json"))[0]
    peer_name = next(iter(peer.values()))["peer"]

    rows = []
    for measure, label in [("grey_photo", "576×1000 grey photo to GS v 0 (PrintMemoryBitmap)"),
                           ("one_bit_bmp", "576×1000 1-bit BMP file to GS v 0 (PrintBitmap)")]:
        o, p = ours[measure], peer[measure]
        rows.append(f"| {label} | {ms(o['wall_ms'])} | {ms(o['cpu_ms'])} | {ms(p['wall_ms'])} | "
                    f"{ms(p['cpu_ms'])} | {p['wall_ms'] / o['wall_ms']:.0f}× | "
                    f"{p['cpu_ms'] / o['cpu_ms']:.0f}× | ≥ 40× |")
    v = ours["one_bit_bmp_via_colour"]
    rows.append(f"| the same BMP through a 24-bit colour picture, for comparison | "
                f"{ms(v['wall_ms'])} | {ms(v['cpu_ms'])} | | | "
                f"{peer['one_bit_bmp']['wall_ms'] / v['wall_ms']:.0f}× | "
                f"{peer['one_bit_bmp']['cpu_ms'] / v['cpu_ms']:.0f}× | |")
    rows.append(f"| translator, {translator['input_bytes'] // 1000} KB receipt with escape sequences | "
                f"{translator['mb_per_s_wall']:.0f} MB/s | {translator['mb_per_s_cpu']:.0f} MB/s | "
                f"no peer | | | | ≥ 200 MB/s |")
    table = "\n".join([
        "| measure | ours, wall | ours, CPU | peer, wall | peer, CPU | ratio, wall | ratio, CPU | goal |",
        "|---|---:|---:|---:|---:|---:|---:|---|",
        *rows,
    ])

    lines = [
        "# Performance",
        "",
        "Written by `make bench` (scripts/bench); do not edit by hand. Timings are reported, never",
        "checked against a limit. Each figure is the median of 15 rounds after a warm-up, per call;",
        "wall time is elapsed time, CPU time the process's user plus system time. On a shared, busy",
        "machine wall time includes waiting for a core, so CPU time is the steadier figure. Ratios",
        "are the peer's time over ours, both measured in the same run.",
        "",
        f"Run of {datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}.",
        "",
        table,
        "",
        *service_object_section(results),
        *serial_power_section(results),
        *network_section(results),
        *parallel_section(results),
        *usb_section(results),
        "## What is measured",
        "",
        f"- Peer: {peer_name} (npm), installed into build/bench/peer from bench/peer/package-lock.json,",
        "  raster mode, threshold algorithm. It is given the same pixels (RGBA) and the same",
        "  threshold; the dots of its GS v 0 commands are checked to equal ours before it is timed,",
        "  and only its encode step is timed (`image()` then `encode()` on pixels already in memory).",
        "- Threshold: ours prints where the grey value (R × 299 + G × 701) / 1000 is 127 or less; the",
        "  peer prints where its luminance is below the threshold. The pictures are grey, so both",
        "  grey values are the pixel's value; the peer gets 127.5, because its floating-point",
        "  luminance of grey 128 falls a hair under 128, and 127.5 is the same cut for every level.",
        "- Grey photo: shading, soft shapes and grain over every grey level, 576 × 1000 pixels, as",
        "  the platform's decoder hands a decoded picture over; ours is the PrintMemoryBitmap path",
        "  (sizes, threshold, raster commands of at most 4096 bytes).",
        "- 1-bit BMP: the photo with an ordered dither, black-and-white palette, bottom row first.",
        "  Ours starts from the file's bytes (reading the file is part of the time); the peer from",
        "  the decoded pixels. Ours is the PrintBitmap path for a thermal printer of 576 dots.",
        "- Translator: a 30 KB receipt with styles, sizes and alignment on every line, MB/s of",
        "  print data.",
        "",
        "## Machine",
        "",
        "| | |",
        "|---|---|",
        *[f"| {k} | {v} |" for k, v in machine()],
        "",
    ]
    with open(output, "w") as f:
        f.write("\n".join(lines))
    print(table)
    print("\n".join(service_object_section(results)))
    print("\n".join(network_section(results)))
    print("\n".join(parallel_section(results)))
    print("\n".join(usb_section(results)))
    print(f"\nwritten to {output}")


if __name__ == "__main__":
    main()
