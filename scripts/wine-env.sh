# Sourced by the scripts that run wine, with $root set to the checkout: the project's own prefix
# (.deps/wineprefix, or the one KORVEL_WINEPREFIX names; a WINEPREFIX of the caller's is ignored,
# so the suite never runs in a user's wine), no windows or add-on installers, and a UTF-8 locale,
# through which wine maps file names and arguments whatever the caller's LANG holds.
export WINEPREFIX="${KORVEL_WINEPREFIX:-$root/.deps/wineprefix}" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= LC_ALL=C.UTF-8
