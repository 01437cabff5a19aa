#!/usr/bin/env bash
# Runs the program: host + module + embedded server on the demo company.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/build.sh"
cat <<'MSG'
Kormel is not runnable yet: the runtime core is built and tested, but the host shell
(kormel-host), the module (AJSI05C.so) and the application server are not built yet.
This command will start the host on the demo company as soon as the host lands.
MSG
