# Sourced by the scripts that run wine, with $root set to the checkout: the project's own prefix
# (.deps/wineprefix, or the one KORVEL_WINEPREFIX names; a WINEPREFIX of the caller's is ignored,
# so the suite never runs in a user's wine), no windows or add-on installers, and a UTF-8 locale,
# through which wine maps file names and arguments whatever the caller's LANG holds.
# Without a display wine's desktop process (explorer.exe) cannot start anyway, but every program
# that asks for a window station tries to start it, and the try hands it the program's stderr:
# one that hung on its way out kept a test's pipe open until ctest's timeout. Disabled, the try
# fails at once and the program goes on as before, without a window driver.
export WINEPREFIX="${KORVEL_WINEPREFIX:-$root/.deps/wineprefix}" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=;explorer.exe=d" DISPLAY= LC_ALL=C.UTF-8
