// OpenSSL on Windows finds no certificate store of its own: the system's ROOT store is copied
// into an SSL context that the connection then uses.
#include <windows.h>
// After windows.h, which it needs; before OpenSSL, which undoes its clashing names.
#include <wincrypt.h>

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "forward/MosquittoClient.h"

namespace qv::forward {

int TrustSystemCertificates(mosquitto* client) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) return MOSQ_ERR_TLS;
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
  if (root == nullptr) {
    SSL_CTX_free(context);
    return MOSQ_ERR_TLS;
  }
  for (PCCERT_CONTEXT cert = CertEnumCertificatesInStore(root, nullptr); cert != nullptr;
       cert = CertEnumCertificatesInStore(root, cert)) {
    const unsigned char* der = cert->pbCertEncoded;
    if (X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded))) {
      X509_STORE_add_cert(store, x509);
      X509_free(x509);
    }
  }
  CertCloseStore(root, 0);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // The library takes the context over with its own defaults, and TLS on with the OS flag.
  int rc = mosquitto_void_option(client, MOSQ_OPT_SSL_CTX, context);
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_int_option(client, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 1);
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
  return rc;
}

}  // namespace qv::forward
