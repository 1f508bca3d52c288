"""The README's sessions of times and time windows, run as they are written on the table
they show: each command prints what the README says it prints."""
import os
import re
import shutil
import subprocess

from e2e import fixture

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def sessions_on(table):
    """Each console block of the README that starts by showing `table`, as a list of
    (command, expected output lines)."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        blocks = re.findall(r"^```\n(.*?)^```", readme.read(), re.S | re.M)
    sessions = []
    for block in blocks:
        lines = block.splitlines()
        if not lines or lines[0] != f"$ cat {table}":
            continue
        steps = []
        for line in lines:
            if line.startswith("$ "):
                steps.append((line[2:], []))
            else:
                steps[-1][1].append(line)
        sessions.append(steps)
    return sessions


def test_the_sessions_of_times_print_what_the_readme_shows(command, scratch):
    sessions = sessions_on("rated.csv")
    assert sessions, "the README shows no session on rated.csv"
    shutil.copy(fixture("rated.csv"), scratch)
    env = dict(os.environ, PATH=os.path.dirname(command.path) + os.pathsep + os.environ["PATH"])
    env.pop("MARVOLA_PLUGIN_PATH", None)
    for steps in sessions:
        for line, expected in steps:
            result = subprocess.run(["bash", "-c", "{ " + line + "; } 2>&1"], cwd=scratch, env=env, capture_output=True,
                                    timeout=120)
            assert result.stdout.decode().splitlines() == expected, line
