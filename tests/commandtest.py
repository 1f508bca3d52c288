"""What the dyadform command's scripted tests share: running the built command, peers
that may be missing, a test case with a scratch directory of its own, and the runner of
one group of cases.

The scripts put this folder on their import path, call parse_options() and then
run_cases(); the command they run is the one named by --binary.
"""
import argparse
import inspect
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BINARY = None


def run(args, stdin=None, env=None):
    """Runs the command with `args`; plugins come only from beside it, never from the
    caller's MARVOLA_PLUGIN_PATH, unless `env` sets it."""
    full_env = dict(os.environ)
    full_env.pop("MARVOLA_PLUGIN_PATH", None)
    if env:
        full_env.update(env)
    return subprocess.run([BINARY] + args, input=stdin, capture_output=True, env=full_env, timeout=120)


def optional_module(name):
    try:
        return __import__(name)
    except ImportError:
        return None


def node_link_graph(nx, data):
    # networkx 3.6 looks for "edges" unless told the key; older releases only know "links".
    if "edges" in inspect.signature(nx.node_link_graph).parameters:
        return nx.node_link_graph(data, edges="links")
    return nx.node_link_graph(data)


class TempDirCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dyadform-test-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def out(self, name):
        return os.path.join(self.dir, name)

    def convert(self, args):
        result = run(args)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result


def parse_options(groups, add_arguments=None):
    """Parses --binary and --group (and what `add_arguments` adds to the parser); the
    command run from then on is the one named by --binary."""
    global BINARY
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--group", required=True, choices=sorted(groups))
    if add_arguments:
        add_arguments(parser)
    options = parser.parse_args()
    BINARY = os.path.abspath(options.binary)
    return options


def run_cases(case_class):
    """Runs every case of one group and exits with their outcome."""
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case_class)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
