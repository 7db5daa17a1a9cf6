#!/bin/sh
# Test certificates for the local HTTPS stub, made fresh in folder $1:
#   ca.pem            the test CA the client is told to trust
#   server.pem/.key   127.0.0.1 and localhost, from the test CA
#   othername.pem     another host name only, from the test CA
#   expired.pem       127.0.0.1, from the test CA, valid only in 2020
#   unknownca.pem     127.0.0.1, from a CA the client does not know
# All server certificates share server.key.
set -eu
dir=$1
cd "$dir"
quiet() { "$@" >/dev/null 2>&1; }

quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
    -subj "/CN=Terrafetch Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.pem -days 30 \
    -subj "/CN=Unknown Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
quiet openssl req -new -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1"

printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' > local.ext
printf 'subjectAltName=DNS:other.invalid\nbasicConstraints=CA:FALSE\n' > other.ext

quiet openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
    -extfile local.ext -out server.pem
quiet openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
    -extfile other.ext -out othername.pem
quiet openssl x509 -req -in server.csr -CA other-ca.pem -CAkey other-ca.key -CAcreateserial -days 30 \
    -extfile local.ext -out unknownca.pem

# openssl x509 cannot date a certificate in the past; the ca command can.
mkdir -p ca-db
: > ca-db/index.txt
echo 1000 > ca-db/serial
cat > ca.cnf <<CNF
[ ca ]
default_ca = test
[ test ]
database = ca-db/index.txt
serial = ca-db/serial
new_certs_dir = ca-db
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = anything
copy_extensions = none
x509_extensions = local
[ anything ]
commonName = supplied
[ local ]
subjectAltName = IP:127.0.0.1,DNS:localhost
basicConstraints = CA:FALSE
CNF
quiet openssl ca -batch -config ca.cnf -in server.csr -out expired.pem -notext \
    -startdate 20200101000000Z -enddate 20200102000000Z
