# Source me: the environment for running the cross-built programs under Wine without any
# prompt. KOR_WINE_ARCH is win64 (default: 64-bit Wine, runs the x86_64 build) or win32
# (32-bit Wine, runs the i686 build; needs a machine that can execute 32-bit code).
# WINEPREFIX defaults to a prefix inside the build tree, one per architecture.
_kor_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export KOR_WINE_ARCH=${KOR_WINE_ARCH:-win64}
export WINEARCH=$KOR_WINE_ARCH
export WINEPREFIX=${WINEPREFIX:-$_kor_root/build/wineprefix-$KOR_WINE_ARCH}
# KOR_CODE_PAGE (1251 or 1252; ctest sets it for every Windows test, once per page): the ANSI
# code page, which Wine takes from the Unix locale, and the prefix made that page's own (its
# name ends in -cp1251...), so the runs under both pages go side by side without meeting.
case "${KOR_CODE_PAGE:-}" in
1251) export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 KOR_EXPECT_ACP=1251 ;;
1252) export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 KOR_EXPECT_ACP=1252 ;;
"") ;;
*) echo "wine-env.sh: KOR_CODE_PAGE must be 1251 or 1252, not $KOR_CODE_PAGE" >&2; return 2 ;;
esac
if [ -n "${KOR_CODE_PAGE:-}" ] && [[ $WINEPREFIX != *-cp$KOR_CODE_PAGE ]]; then
  export WINEPREFIX=$WINEPREFIX-cp$KOR_CODE_PAGE
fi
# The prefix every new one is copied from (tools/make-wineprefix.sh): booting one takes far
# longer than copying it.
export KOR_PRISTINE_PREFIX=$_kor_root/build/wineprefix-pristine-$KOR_WINE_ARCH
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono/Gecko install prompts, no desktop entries. KOR_WINEDLLOVERRIDES adds a test's own
# (Wine takes them from the environment it was started with, not from a parent's Win32 one).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${KOR_WINEDLLOVERRIDES:+;$KOR_WINEDLLOVERRIDES}"
if [ "$KOR_WINE_ARCH" = win64 ]; then
  export KOR_WINE=/usr/lib/wine/wine64 KOR_WINESERVER=/usr/lib/wine/wineserver64
else
  export KOR_WINE=/usr/lib/wine/wine KOR_WINESERVER=/usr/lib/wine/wineserver32
fi
unset _kor_root
