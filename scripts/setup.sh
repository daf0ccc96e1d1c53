#!/usr/bin/env bash
# Installs what is missing: Debian packages through apt-get, npm packages through `npm ci`.
# Idempotent, and quick when nothing is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  libsqlite3-dev nlohmann-json3-dev libsodium-dev qtkeychain-qt6-dev libzip-dev libhpdf-dev libpng-dev libwebp-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core fonts-noto-color-emoji
  hunspell-en-us hunspell-en-gb hunspell-en-ca hunspell-en-au hunspell-de-de hunspell-fr hunspell-es
  hunspell-it hunspell-pt-pt hunspell-pt-br hunspell-nl hunspell-pl hunspell-ru hunspell-el
  hunspell-sv hunspell-da hunspell-no hunspell-cs
  nodejs npm
  qpdf poppler-utils sqlite3 minisign
  epubcheck default-jre-headless libreoffice-writer-nogui libxml2-dev libxml2-utils
  libcpp-httplib-dev libpq-dev libssl-dev postgresql postgresql-client openssl curl
  libharfbuzz-dev fonts-liberation2 libicu-dev
  libpugixml-dev libcmark-gfm-dev libcmark-gfm-extensions-dev pandoc fonts-dejavu-extra
  lintian procps haproxy
  fonts-noto-core libhyphen-dev hyphen-en-us hyphen-en-gb hyphen-de hyphen-fr hyphen-es
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${DEBS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node is often installed outside Debian's packages; only ask apt for it when there is none.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
  echo "[setup] installing Debian packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.velnor-installed
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
  echo "[setup] npm ci"
  npm ci --no-audit --no-fund
  touch "$stamp"
fi
