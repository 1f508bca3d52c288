"""Refusals that depend on the place the command runs in: an output folder that does not
exist, and a program with no plugin beside it. (Bad tables and options, with their exact
messages, are case folders.)"""
import os
import shutil

from e2e import fixture


def test_unwritable_output_directory(command, scratch):
    result = command.run([fixture("quoting.csv"), "-o", os.path.join(scratch, "no/such/dir/out.graphml")])
    assert result.returncode == 1
    assert "cannot create a file in" in result.stderr.decode()


def test_plugin_not_found(command, scratch):
    # A copy of the program with no plugin directory beside it finds no plugin. It finds
    # the core library only in ../lib, as installed: the core is copied there.
    bindir = os.path.join(scratch, "bin")
    os.mkdir(bindir)
    copy = os.path.join(bindir, "dyadform")
    shutil.copy(command.path, copy)
    libdir = os.path.join(os.path.dirname(os.path.dirname(command.path)), "lib")
    os.mkdir(os.path.join(scratch, "lib"))
    for name in os.listdir(libdir):
        if name.startswith("libmarvola-core.so"):
            shutil.copy(os.path.join(libdir, name), os.path.join(scratch, "lib", name))
    output = os.path.join(scratch, "out.graphml")
    result = command.run([fixture("quoting.csv"), "-o", output], program=copy)
    assert result.returncode == 1
    assert "the Dyadform plugin is not loaded" in result.stderr.decode()
    assert not os.path.exists(output)
    # MARVOLA_PLUGIN_PATH brings it back.
    plugins = os.path.join(os.path.dirname(os.path.dirname(command.path)), "lib", "marvola", "plugins")
    result = command.run(["-q", fixture("quoting.csv"), "-o", output], program=copy,
                         env={"MARVOLA_PLUGIN_PATH": "/nonexistent:" + plugins})
    assert result.returncode == 0, result.stderr.decode()
    assert os.path.exists(output)
