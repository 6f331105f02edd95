# SPDX-License-Identifier: GPL-2.0-or-later
"""Imported by the Python scripts: their argument parser, whose help and
refusals begin their usage line with "Usage:", as the shell scripts'
(scripts/lib/usage.sh) do, where argparse's own says "usage:"."""

import argparse


class _Formatter(argparse.RawDescriptionHelpFormatter):
    def add_usage(self, usage, actions, groups, prefix=None):
        super().add_usage(usage, actions, groups, "Usage: " if prefix is None else prefix)


def parser(prog, doc, usage):
    """A parser for `prog`: `doc` is its help text, `usage` its usage line
    after the program's name."""
    return argparse.ArgumentParser(prog=prog, description=doc, formatter_class=_Formatter,
                                   usage="%(prog)s" + (" " + usage if usage else ""))
