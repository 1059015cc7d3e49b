#!/usr/bin/env bash
# Makes a throw-away certificate authority and a server certificate signed by it, for the fake
# web service. Written into DIR: ca.pem (what the client trusts), server.pem, server-key.pem.
# The server certificate names localhost, 127.0.0.1, ::1 and every name under tumbleby.test,
# which tests map to 127.0.0.1 themselves.
set -euo pipefail
dir=${1:?usage: make-test-ca.sh DIR}
mkdir -p "$dir"
cd "$dir"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=Tumbleby test CA" -keyout ca-key.pem -out ca.pem \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null

openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -subj "/CN=fake-service" -keyout server-key.pem -out server.csr 2>/dev/null

cat >server.ext <<'EOF'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,DNS:tumbleby.test,DNS:*.tumbleby.test,DNS:api.tumbleby.app,IP:127.0.0.1,IP:::1
EOF
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 2 \
  -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
