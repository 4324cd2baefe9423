#!/bin/sh
echo "coverage is not collected under Bazel in this workspace" >&2
exit 1
