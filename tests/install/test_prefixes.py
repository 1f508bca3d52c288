"""The installed tree found where its users look: `cmake --install` into a prefix of each
kind, then the interpreter, man and bash find what is there by their own rules, with
nothing pointing them at it (no PYTHONPATH, MANPATH, LD_LIBRARY_PATH or sourced file):

- the system's prefix, /usr/local, staged under DESTDIR: the interpreter reads its own site
  directories (Debian's /usr/local/lib/python3.X/dist-packages), here under the stage;
- the user's prefix, $HOME/.local (a HOME of the test's own): the user site, the
  completions folder bash-completion reads for the user, the manual through PATH;
- a virtual environment's prefix: the environment's site-packages; with the environment
  on PATH, the manual, and the completion once XDG_DATA_DIRS names its share/.
"""
import os
import shutil
import subprocess

import pytest

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "southern_women.csv")
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# Run by the interpreter under test: the package and its plugin come from the tree
# (argv[1]), and the plugin runs.
IMPORT_FROM_TREE = """
import os, sys
import dyadform
tree = os.path.realpath(sys.argv[1])
inside = lambda path: os.path.realpath(path).startswith(tree + os.sep)
assert inside(dyadform.__file__), dyadform.__file__
plugins = dyadform._core.plugin_directories()
assert plugins and all(inside(d) for d in plugins), plugins
graph = dyadform.read_csv(sys.argv[2])
assert graph.part_sizes == (18, 14), graph
"""
# A staged tree is not where it is made for: the interpreter's site directories are
# looked for under the stage (argv[3]) first.
STAGED = "import site, sys; sys.path[:0] = [sys.argv[3] + d for d in site.getsitepackages()]\n"


def environment(home, **more):
    """The environment of a user with this HOME, none of whose variables leads anywhere."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith(("PYTHON", "MARVOLA_", "MAN", "XDG_", "BASH_COMPLETION", "LD_"))
           and name != "DESTDIR"}
    env.update(HOME=str(home), PYTHONDONTWRITEBYTECODE="1", **{k: str(v) for k, v in more.items()})
    return env


def install(cmake, build_dir, prefix, env):
    done = subprocess.run([cmake, "--install", build_dir, "--prefix", str(prefix)], env=env,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr


@pytest.fixture(scope="module")
def cmake(request):
    return request.config.getoption("--cmake") or shutil.which("cmake")


@pytest.fixture(scope="module")
def home(tmp_path_factory, cmake, build_dir):
    """$HOME/.local of a HOME of its own, installed into as `make install PREFIX=$HOME/.local`."""
    home = tmp_path_factory.mktemp("home")
    install(cmake, build_dir, home / ".local", environment(home))
    return home


@pytest.fixture(scope="module")
def venv(tmp_path_factory, cmake, build_dir, python):
    """A virtual environment of the module's interpreter that sees its numpy, installed into."""
    venv = tmp_path_factory.mktemp("prefixes") / "venv"
    subprocess.run([python, "-m", "venv", "--system-site-packages", "--without-pip", str(venv)], check=True, timeout=120)
    install(cmake, build_dir, venv, environment(venv.parent))
    return venv


@pytest.fixture(scope="module")
def stage(tmp_path_factory, cmake, build_dir):
    """/usr/local, staged under DESTDIR as a package build stages it."""
    stage = tmp_path_factory.mktemp("stage")
    install(cmake, build_dir, "/usr/local", environment(stage, DESTDIR=stage))
    return stage


def run_python(interpreter, code, arguments, env, preload):
    if preload:
        env = dict(env, LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0")
    # From a folder of its own, so that nothing of the checkout is imported.
    done = subprocess.run([str(interpreter), "-c", code, *map(str, arguments)], env=env,
                          cwd=env["HOME"], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr


@pytest.mark.parametrize("kind", ["system", "home", "venv"])
def test_python_imports_the_package_where_it_was_installed(kind, request, python, preload):
    if kind == "system":
        stage = request.getfixturevalue("stage")
        tree = stage / "usr" / "local"
        run_python(python, STAGED + IMPORT_FROM_TREE, [tree, EXAMPLE, stage], environment(stage), preload)
    elif kind == "home":
        home = request.getfixturevalue("home")
        run_python(python, IMPORT_FROM_TREE, [home / ".local", EXAMPLE], environment(home), preload)
    else:
        venv = request.getfixturevalue("venv")
        run_python(venv / "bin" / "python3", IMPORT_FROM_TREE, [venv, EXAMPLE], environment(venv.parent), preload)


def test_the_system_stage_holds_the_package_in_debian_s_folder(stage, python):
    """Debian's Python reads no site-packages under /usr/local: the staged package is in
    the folder it does read."""
    reads = subprocess.run([python, "-c", "import site; print(*site.getsitepackages(), sep='\\n')"],
                           capture_output=True, text=True, check=True).stdout.split()
    found = [d for d in reads if os.path.isfile(f"{stage}{d}/dyadform/__init__.py")]
    assert found and all(d.startswith("/usr/local/") for d in found), (reads, found)


def man(tree, home, *arguments):
    env = environment(home, PATH=f"{tree}/bin:/usr/bin:/bin", MANPAGER="cat", PAGER="cat", MANWIDTH="100",
                      LC_ALL="C.UTF-8")
    return subprocess.run(["man", *arguments, "dyadform"], env=env, cwd=home, capture_output=True, text=True,
                          timeout=60)


@pytest.mark.parametrize("kind", ["home", "venv"])
def test_man_finds_the_page_through_path(kind, request):
    tree = request.getfixturevalue(kind)
    tree, home = (tree / ".local", tree) if kind == "home" else (tree, tree.parent)
    where = man(tree, home, "-w")
    assert where.returncode == 0, where.stderr
    assert where.stdout.strip() == f"{tree}/share/man/man1/dyadform.1"
    shown = man(tree, home)
    assert shown.returncode == 0 and shown.stdout.splitlines()[0].startswith("DYADFORM(1)"), shown.stderr


def bash_completes(tree, home, **more):
    """What bash with bash-completion loaded, as an interactive shell has it, offers after
    `dyadform --comp` once its loader has looked for dyadform's completion."""
    if not os.path.isfile(BASH_COMPLETION):
        pytest.skip("bash-completion is not installed (make deps installs it)")
    script = (f"source {BASH_COMPLETION}\n_completion_loader dyadform\ncomplete -p dyadform || exit 1\n"
              "COMP_WORDS=(dyadform --comp); COMP_CWORD=1; _dyadform; printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    env = environment(home, PATH=f"{tree}/bin:/usr/bin:/bin", **more)
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], env=env, cwd=home,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout.splitlines()


def test_bash_completion_loads_from_the_user_prefix(home):
    assert bash_completes(home / ".local", home) == ["complete -o filenames -F _dyadform dyadform", "--compress"]


def test_bash_completion_loads_from_another_prefix_named_in_xdg_data_dirs(venv):
    shown = bash_completes(venv, venv.parent, XDG_DATA_DIRS=f"{venv}/share:/usr/local/share:/usr/share")
    assert shown == ["complete -o filenames -F _dyadform dyadform", "--compress"]
