#!/usr/bin/env bash
# Runs the program: builds, lays out a client and a server folder, creates the demo company when
# it is missing, and starts kormel-host (in-process server) on the demo company as user DS with
# the document-type program AJSI05.
#
#   KORMEL_RUN_DIR    where the folders go (default $HOME/.local/share/kormel)
#   KORMEL_BUILD_DIR  the build folder (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORMEL_BUILD_DIR:-$root/build}
run_dir=${KORMEL_RUN_DIR:-$HOME/.local/share/kormel}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
kormel: no display ($DISPLAY and $WAYLAND_DISPLAY are empty), so the window cannot be shown.
Run it on a virtual display instead:

    xvfb-run -a scripts/run.sh

Or run a scripted session without a display (see docs/host.md):

    QT_QPA_PLATFORM=offscreen build/bin/kormel-host --user DS --password ds-demo \
        --company DEMO --script FILE
MSG
    exit 1
fi

"$root/scripts/build.sh"

client="$run_dir/client"
server="$run_dir/server"
mkdir -p "$client/Log" "$client/c_Data" "$client/MultiLanguage" "$client/C_PKG" "$server"

# The registry store: where the launcher's client and server folders are.
cat > "$run_dir/registry.ini" <<EOF_REG
[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]
ClientPath=$client/
ServerPath=$server/
ProfileType=0
EOF_REG

# The interface language follows the user's locale when the client folder is laid out:
# zh_CN/zh_SG simplified Chinese (936), zh_TW/zh_HK/zh_MO traditional Chinese (950), anything
# else English (437). Change it later in VantorC.ini ([CodePage] UICodePage, [Client Components]
# LangType); the company's data stays GB (DBCodePage 936).
locale_name=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
case "$locale_name" in
    zh_CN* | zh_SG*) ui_code_page=936 lang_type=CHS ;;
    zh_TW* | zh_HK* | zh_MO*) ui_code_page=950 lang_type=CHT ;;
    *) ui_code_page=437 lang_type=ENG ;;
esac

# The client launcher settings; 127.0.0.1 runs the application server inside the host.
if [ ! -f "$client/VantorC.ini" ]; then
    cat > "$client/VantorC.ini" <<EOF_INI
[Server Information]
ComputerName=127.0.0.1
ServerPort=211
SupportCallBack=0

[CodePage]
UICodePage=$ui_code_page
DBCodePage=936

[Client Components]
LangType=$lang_type

[WorkDLLPath]
Path1=C_PKG\\
EOF_INI
fi

# The module, installed under its program file name.
cp -f "$build/lib/AJSI05C.so" "$client/C_PKG/AJSI05C.so"
# The GB/Big5 translator library beside the module, and the mapping file in the client folder.
cp -f "$build/lib/Dirideruvu.so" "$client/C_PKG/Dirideruvu.so"
cp -f "$build/share/Language" "$client/Language"
# The language packages of every interface language.
rm -rf "$client/MultiLanguage"
cp -r "$build/share/MultiLanguage" "$client/MultiLanguage"

if [ ! -f "$server/sys.db" ]; then
    "$build/bin/kormel-server" --init-demo "$server"
fi

export KORMEL_REGISTRY="$run_dir/registry.ini"
exec "$build/bin/kormel-host" --user DS --password ds-demo --company DEMO --program AJSI05 \
    --store "$server" "$@"
