#!/usr/bin/env bash
# Writes the data folder of a new installation into FOLDER (the packages of
# both systems call it):
#
#   tools/installation/data-folder.sh FOLDER
#
# config.ini of a new installation (it watches nothing until edited), the
# reference files the program reads at start-up (the code table, the
# ciphered antigen table, the listing order of antibodies), and the empty
# folders that config.ini names for the outputs.
set -euo pipefail
cd "$(dirname "$0")/../.."
folder=$1
mkdir -p "$folder"
cp tools/installation/config.ini "$folder/"
cp -p "examples/workspace/Code programme.xls" examples/workspace/ag.aes \
  examples/workspace/sequence.txt "$folder/"
for output in GridSource Pictures/Grid Pictures/Resolution Reports; do
  mkdir -p "$folder/$output"
done
