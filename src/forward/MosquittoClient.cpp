#include "forward/MosquittoClient.h"

#include <mosquitto.h>

#include <mutex>
#include <stdexcept>

#include "forward/ForwardSettings.h"

namespace qv::forward {
namespace {

// Seconds between keep-alive pings: a cut network is noticed within one and a half of them.
constexpr int kKeepAliveSeconds = 20;

void Check(int rc, const char* what) {
  if (rc != MOSQ_ERR_SUCCESS) {
    throw std::runtime_error(std::string(what) + ": " + mosquitto_strerror(rc));
  }
}

}  // namespace

MosquittoClient::MosquittoClient(const ForwardSettings& settings, const std::string& password,
                                 const LastWill& will, ClientEvents events)
    : settings_(settings), events_(std::move(events)) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { mosquitto_lib_init(); });
  // A clean session: what the broker did not acknowledge is sent again from the outbox.
  client_ = mosquitto_new(settings.clientId.c_str(), true, this);
  if (client_ == nullptr) throw std::runtime_error("mosquitto_new");
  try {
    Check(mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311), "protocol");
    if (!settings.username.empty()) {
      Check(mosquitto_username_pw_set(client_, settings.username.c_str(),
                                      password.empty() ? nullptr : password.c_str()),
            "username");
    }
    Check(mosquitto_will_set(client_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                             will.payload.data(), 1, true),
          "will");
    if (settings.tls) {
      if (settings.caFile.empty()) {
        Check(TrustSystemCertificates(client_), "TLS");
      } else {
        Check(
            mosquitto_tls_set(client_, settings.caFile.c_str(), nullptr, nullptr, nullptr, nullptr),
            "CaFile");
      }
    }
  } catch (...) {
    mosquitto_destroy(client_);
    throw;
  }
  mosquitto_connect_callback_set(client_, &MosquittoClient::OnConnect);
  mosquitto_disconnect_callback_set(client_, &MosquittoClient::OnDisconnect);
  mosquitto_publish_callback_set(client_, &MosquittoClient::OnPublish);
}

MosquittoClient::~MosquittoClient() { mosquitto_destroy(client_); }

int MosquittoClient::Connect() {
  return mosquitto_connect(client_, settings_.host.c_str(), settings_.port, kKeepAliveSeconds);
}

int MosquittoClient::Loop(int timeoutMs) { return mosquitto_loop(client_, timeoutMs, 1); }

int MosquittoClient::Publish(const std::string& topic, const std::string& payload, bool retain,
                             int& mid) {
  return mosquitto_publish(client_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                           payload.data(), 1, retain);
}

void MosquittoClient::Disconnect() {
  mosquitto_disconnect(client_);
  // Lets the DISCONNECT leave before the socket closes.
  mosquitto_loop(client_, 100, 1);
}

std::string MosquittoClient::ResultText(int rc) { return mosquitto_strerror(rc); }

std::string MosquittoClient::ConnackText(int rc) { return mosquitto_connack_string(rc); }

bool MosquittoClient::IsTlsFailure(int rc) { return rc == MOSQ_ERR_TLS; }

void MosquittoClient::OnConnect(mosquitto*, void* self, int rc) {
  static_cast<MosquittoClient*>(self)->events_.connected(rc);
}

void MosquittoClient::OnDisconnect(mosquitto*, void* self, int rc) {
  static_cast<MosquittoClient*>(self)->events_.lost(rc);
}

void MosquittoClient::OnPublish(mosquitto*, void* self, int mid) {
  static_cast<MosquittoClient*>(self)->events_.acknowledged(mid);
}

}  // namespace qv::forward
