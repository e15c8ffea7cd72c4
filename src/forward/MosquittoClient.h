#pragma once
// The one wrapper around libmosquitto: nothing else calls the library. One object is one
// connection attempt and what follows it; after a loss it is thrown away and a new one made,
// so nothing of an old connection (its queue, its message ids) outlives it.
//
//   MosquittoClient(settings, password, will, events)
//                          the client, its credentials, TLS and Last Will set; throws
//                          std::runtime_error (library's text, never the password) when the
//                          library refuses a setting
//   Connect()              opens the connection and sends CONNECT (blocks for the TCP and TLS
//                          handshakes); the library's result code
//   Loop(timeoutMs)        one round of network work, waiting at most timeoutMs; the events
//                          below are called from inside it; the library's result code
//   Publish(topic, payload, retain, mid)
//                          QoS 1; `mid` the id the acknowledgement comes back with
//   Disconnect()           a clean DISCONNECT (the broker drops the Last Will)
//   ResultText(rc), ConnackText(rc), IsTlsFailure(rc), IsConnectionRefused(rc)
//                          what a result or a CONNACK code means
//
// Events: connected(rc) on CONNACK (0 accepted, else the broker's reason code); lost(rc) when
// the connection ends; acknowledged(mid) on a PUBACK.
// Thread: one thread only, the publisher's: every call and every event happens on it.
#include <functional>
#include <string>

struct mosquitto;

namespace qv::forward {

struct ForwardSettings;

struct LastWill {
  std::string topic;
  std::string payload;
};

struct ClientEvents {
  std::function<void(int rc)> connected;
  std::function<void(int rc)> lost;
  std::function<void(int mid)> acknowledged;
};

class MosquittoClient {
 public:
  MosquittoClient(const ForwardSettings& settings, const std::string& password,
                  const LastWill& will, ClientEvents events);
  ~MosquittoClient();
  MosquittoClient(const MosquittoClient&) = delete;
  MosquittoClient& operator=(const MosquittoClient&) = delete;

  int Connect();
  int Loop(int timeoutMs);
  int Publish(const std::string& topic, const std::string& payload, bool retain, int& mid);
  void Disconnect();

  static std::string ResultText(int rc);
  static std::string ConnackText(int rc);
  static bool IsTlsFailure(int rc);

 private:
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnPublish(mosquitto*, void* self, int mid);

  const ForwardSettings& settings_;
  ClientEvents events_;
  mosquitto* client_ = nullptr;
};

// The platform's own trusted certificates for a TLS connection without a CaFile
// (PosixSystemTrust.cpp: /etc/ssl/certs; Win32SystemTrust.cpp: the Windows ROOT store loaded
// into the connection's SSL context). The library's result code.
int TrustSystemCertificates(mosquitto* client);

}  // namespace qv::forward
