#!/usr/bin/env python3
"""The deskew sweep: makes the 700 scanned-like pages (five layouts, 150 and 300 dots per inch,
1-bit and grey, turned by every whole degree from -15 to +15 and by +-0.5 and +-2.5) unless they
are there, builds the benchmarks and runs the sweep's rows. The accuracy table goes to the
terminal before the timing rows.

    tools/deskew_sweep.py [-j JOBS] [--pages DIR]
"""
import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-j", "--jobs", type=int, default=int(os.environ.get("RIP_JOBS", "2")))
    parser.add_argument("--pages", default=os.path.join(ROOT, "build", "deskew_pages"))
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.pages, "manifest.txt")):
        # The pages are drawn with PIL; the system's interpreter carries it.
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        subprocess.run([python, os.path.join(ROOT, "tools", "deskew_pages.py"), args.pages, "sweep",
                        "-j", str(args.jobs)], check=True)
    subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "build/bench", "-j", str(args.jobs), "--target", "rip_bench"], cwd=ROOT,
                   check=True)
    env = dict(os.environ, RIP_DESKEW_PAGES=args.pages)
    results = os.path.join(ROOT, "build", "bench", "deskew_sweep.json")
    subprocess.run([os.path.join(ROOT, "build", "bench", "bench", "rip_bench"), "--benchmark_filter=deskew sweep",
                    "--benchmark_min_time=0.2", "--benchmark_repetitions=3", "--benchmark_format=json",
                    f"--benchmark_out={results}"], cwd=ROOT, env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "bench_table.py"), results], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
