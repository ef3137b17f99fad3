#!/usr/bin/env bash
# A run whose Temp is a tmpfs with less room than the payload: mounts one, lets the driver
# run the launcher with that Temp, unmounts it. Exit 77 (skipped) where mounting is not
# possible (not root, or no tmpfs).
# disk_full.sh WINE_RUN DRIVER FOLDER [SIZE]
set -uo pipefail
wine_run=$1 driver=$2 folder=$(realpath -m "$3") size=${4:-1m}
mount_point="$folder/tmpfs"
mkdir -p "$mount_point" "$folder/markers"
mountpoint -q "$mount_point" && umount "$mount_point"
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o "size=$size" korvel-disk-full "$mount_point" 2>/dev/null; then
  echo "disk full: cannot mount a tmpfs here, skipped"
  exit 77
fi
trap 'umount "$mount_point"' EXIT
mkdir "$mount_point/temp"
echo "tmpfs of $size as the run's Temp; the payload is larger"
"$wine_run" "$driver" disk-full "$mount_point/temp" "$folder/markers"
