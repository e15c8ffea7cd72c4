// Linux keeps the trusted certificates as hashed files in one folder.
#include <mosquitto.h>

#include "forward/MosquittoClient.h"

namespace qv::forward {

int TrustSystemCertificates(mosquitto* client) {
  return mosquitto_tls_set(client, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr);
}

}  // namespace qv::forward
