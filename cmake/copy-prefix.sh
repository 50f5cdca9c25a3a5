#!/bin/sh
# Copies a booted Wine prefix:  copy-prefix.sh SOURCE DEST  (DEST must not exist).
# A prefix is 600 to 700 MB, nearly all of it Wine's own libraries, which nothing writes (Wine
# loads them from its own folder): the files below the prefix are hard links to the source's and
# its top-level files, the registry among them, real copies. Where hard links are not possible
# the copy is a whole one.
set -e
src=$1 dest=$2
if cp -al "$src" "$dest" 2>/dev/null; then
  for f in "$src"/* "$src"/.[!.]*; do
    if [ -f "$f" ] && [ ! -L "$f" ]; then cp --remove-destination -p "$f" "$dest/${f##*/}"; fi
  done
else
  rm -rf "$dest"
  cp -a "$src" "$dest"
fi
