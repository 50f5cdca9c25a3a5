// The TCP connection to the printer: connecting with a 1 s limit, non-blocking reads and sends,
// and the echo supervision thread.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include "transport/network/network_line.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr long kConnectWaitUs = 1000000;
// A send that makes no progress this long is a lost connection.
constexpr DWORD kSendStallMs = 1000;
constexpr unsigned short kDefaultTcpPort = 9100;

unsigned short TcpPortOf(const PortAddress& address) {
  return address.tcpPort > 0 && address.tcpPort <= 0xFFFF
             ? static_cast<unsigned short>(address.tcpPort)
             : kDefaultTcpPort;
}

bool ParseIp(const std::string& ip, unsigned long* out) {
  if (ip.empty() || ip.size() > NetworkLine::kMaxIpChars) return false;
  const unsigned long a = inet_addr(ip.c_str());
  if (a == INADDR_NONE && ip != "255.255.255.255") return false;
  *out = a;
  return true;
}

const char* EchoStatusText(DWORD code) {
  switch (code) {
    case 11001: return "Buffer too small";
    case 11002: return "Destination Net Unreachable";
    case 11003: return "Destination Host Unreachable";
    case 11004: return "Destination Protocol Unreachable";
    case 11005: return "Destination Port Unreachable";
    case 11006: return "No Resource";
    case 11007: return "Bad Option";
    case 11008: return "Hardware Error";
    case 11009: return "Packet Too Big";
    case 11010: return "Request timeout";
    case 11011: return "Bad request";
    case 11012: return "Bad Route";
    case 11013: return "Time To Live Expired Transit";
    case 11014: return "Time To Live Expired Reassembly";
    case 11015: return "Parameter Problem";
    case 11016: return "Source Quench";
    case 11017: return "Option Too Big";
    case 11018: return "Bad Destination";
    case 11032: return "Negotiating IPSEC";
    case 11050: return "General Failure";
    default: return "Other failure";
  }
}
}  // namespace

NetworkLine::~NetworkLine() { Close(); }

bool NetworkLine::KeyOf(const PortAddress&, std::string* key) {
  *key = "TCP";
  return true;
}

NetworkLine::Socket NetworkLine::Connect() const {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    OutputDebugStringA("OutSock socket creation failed");
    return kNoSocket;
  }
  const DWORD rcvTimeout = 100;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&rcvTimeout),
             sizeof rcvTimeout);
  // No send buffer of our own: what a send took is on its way to the printer, and a printer
  // that stopped reading stops the sends soon.
  const int noBuffer = 0;
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&noBuffer), sizeof noBuffer);
  const BOOL noDelay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  // The socket stays non-blocking: reads never wait, and sends wait with select, so a send
  // that is cut short never leaves the socket in an undefined state.
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    closesocket(s);
    return kNoSocket;
  }
  sockaddr_in to;
  std::memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ipAddress_;
  to.sin_port = htons(tcpPort_);
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    closesocket(s);
    return kNoSocket;
  }
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval wait = {0, kConnectWaitUs};
  int error = 0;
  int len = sizeof error;
  // A refused connection shows in the failed set, not as writable.
  if (select(0, nullptr, &writable, &failed, &wait) != 1 || !FD_ISSET(s, &writable) ||
      getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0 ||
      error != 0) {
    closesocket(s);
    return kNoSocket;
  }
  return s;
}

void NetworkLine::CloseSocket(Socket s) { closesocket(static_cast<SOCKET>(s)); }

bool NetworkLine::Open(const PortAddress& address) {
  unsigned long a = 0;
  if (!ParseIp(address.ip, &a)) return false;
  WSADATA data;
  // Each start-up is matched by one clean-up, on failure here or in Close.
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  if (data.wVersion != MAKEWORD(2, 2)) {
    WSACleanup();
    return false;
  }
  osKind_ = ports::GetOSKind();
  ip_ = address.ip;
  ipAddress_ = a;
  tcpPort_ = TcpPortOf(address);
  const Socket s = Connect();
  if (s == kNoSocket) {
    WSACleanup();
    return false;
  }
  sock_ = s;
  started_ = true;
  lost_ = 0;
  echoGone_ = 0;
  offReported_ = false;
  statusBackOwed_ = false;
  lastAttempt_ = 0;
  return true;
}

void NetworkLine::Close() {
  StopEcho();
  if (sock_ != kNoSocket) CloseSocket(sock_);
  sock_ = kNoSocket;
  if (started_) WSACleanup();
  started_ = false;
  lost_ = 0;
}

void NetworkLine::DropSocket() {
  if (sock_ != kNoSocket) {
    // A connection given up is reset: the printer drops what it had not read yet instead of
    // printing the rest of a job that failed.
    linger abort = {1, 0};
    setsockopt(static_cast<SOCKET>(sock_), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char*>(&abort), sizeof abort);
    CloseSocket(sock_);
  }
  sock_ = kNoSocket;
}

void NetworkLine::ReplaceSocket(Socket fresh) {
  DropSocket();
  sock_ = fresh;
  echoGone_ = 0;
  lastAttempt_ = 0;
  lost_ = 0;
}

int NetworkLine::ReadWaiting(uint8_t* buffer, unsigned long maximum) {
  if (sock_ == kNoSocket || lost_ || buffer == nullptr || maximum == 0) return 0;
  const int n = recv(static_cast<SOCKET>(sock_), reinterpret_cast<char*>(buffer),
                     static_cast<int>(maximum), 0);
  if (n > 0) return n;
  // The printer closed the connection, or it broke.
  if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) lost_ = 1;
  return 0;
}

bool NetworkLine::PeerClosed() const {
  char next = 0;
  return recv(static_cast<SOCKET>(sock_), &next, 1, MSG_PEEK) == 0;
}

bool NetworkLine::Write(const uint8_t* data, long length) {
  if (sock_ == kNoSocket || lost_) return false;
  // Sent after the printer closed its end, the bytes would go nowhere and the send would still
  // succeed: the connection is taken as lost, and the port makes it again for them.
  if (PeerClosed()) {
    lost_ = 1;
    return false;
  }
  DWORD lastProgress = GetTickCount();
  while (length > 0) {
    const int n = send(static_cast<SOCKET>(sock_), reinterpret_cast<const char*>(data),
                       static_cast<int>(length), 0);
    if (n > 0) {
      data += n;
      length -= n;
      lastProgress = GetTickCount();
      continue;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) break;
    // The printer reads slowly: wait for room as long as it keeps taking data.
    const DWORD waited = GetTickCount() - lastProgress;
    if (waited >= kSendStallMs) break;
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(static_cast<SOCKET>(sock_), &writable);
    const DWORD left = kSendStallMs - waited;
    timeval wait = {static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
    select(0, nullptr, &writable, nullptr, &wait);
  }
  if (length == 0) return true;
  OutputDebugStringA("sendbyte != length");
  lost_ = 1;
  return false;
}

void NetworkLine::StartEcho() {
  StopEcho();
  echoGone_ = 0;
  echoOff_ = 0;
  echoStop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (echoStop_ == nullptr) return;
  echoThread_ = CreateThread(nullptr, 0, EchoThread, this, 0, nullptr);
  if (echoThread_ == nullptr) {
    CloseHandle(echoStop_);
    echoStop_ = nullptr;
  }
}

void NetworkLine::StopEcho() {
  if (echoThread_ != nullptr) {
    SetEvent(echoStop_);
    WaitForSingleObject(echoThread_, INFINITE);
    CloseHandle(echoThread_);
    echoThread_ = nullptr;
  }
  if (echoStop_ != nullptr) CloseHandle(echoStop_);
  echoStop_ = nullptr;
}

DWORD WINAPI NetworkLine::EchoThread(LPVOID param) {
  static_cast<NetworkLine*>(param)->EchoLoop();
  return 0;
}

void NetworkLine::EchoLoop() {
  HANDLE icmp = IcmpCreateFile();
  if (icmp == INVALID_HANDLE_VALUE) {
    char text[64];
    std::snprintf(text, sizeof text, "IcmpCreatefile returned error: %ld\n",
                  static_cast<long>(GetLastError()));
    OutputDebugStringA("Unable to open handle.\n");
    OutputDebugStringA(text);
    return;
  }
  char request[] = "Data Buffer";
  char payload[32];
  std::memset(payload, 0, sizeof payload);
  std::memcpy(payload, request, sizeof request);
  // One reply record, the payload and room for an ICMP error.
  uint8_t reply[sizeof(ICMP_ECHO_REPLY) + sizeof payload + 8];
  int failures = 0;
  // Where a stop ended the loop: the text says which wait it cut.
  const char* stoppedAt = nullptr;
  const auto stopped = [this](DWORD ms) {
    return WaitForSingleObject(echoStop_, ms) == WAIT_OBJECT_0;
  };
  while (echoOff_ == 0) {
    if (failures > 0) {
      if (stopped(0)) stoppedAt = "Thread:Start PingHandler terminated(1-1)";
      else if (stopped(net::kEchoRetryMs)) stoppedAt = "Thread:Start PingHandler terminated(1-2)";
    } else if (stopped(0)) {
      stoppedAt = "Thread:Start PingHandler terminated(1)";
    } else {
      static const char* const kStepTexts[3] = {"Thread:Start PingHandler terminated(2)",
                                                "Thread:Start PingHandler terminated(3)",
                                                "Thread:Start PingHandler terminated(4)"};
      // The period in three steps, each as long as the poll's pace asks when it begins.
      for (int step = 0; step < 3 && stoppedAt == nullptr; ++step)
        if (stopped(net::EchoStepMs(fastEcho_ != 0))) stoppedAt = kStepTexts[step];
    }
    if (stoppedAt != nullptr || echoOff_ != 0) break;
    const DWORD replies = IcmpSendEcho(icmp, ipAddress_, payload, sizeof payload, nullptr, reply,
                                       sizeof reply, net::kEchoTimeoutMs);
    const ICMP_ECHO_REPLY* r = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply);
    if (replies > 0) EchoReplyTexts(replies, *r);
    if (replies > 0 ? net::EchoReplyCounts(replies, r->Status, r->Address, ipAddress_) : false) {
      OutputDebugStringA("Printer Power OK");
      failures = 0;
      continue;
    }
    if (replies == 0) {
      OutputDebugStringA("Call to IcmpSendEcho failed.\n");
      OutputDebugStringA(EchoStatusText(GetLastError()));
    }
    if (++failures >= net::kEchoFailuresForGone) {
      // The sign tells a reply from another address (+, -) from no reply.
      OutputDebugStringA(replies == 0              ? "Printer Power OFF"
                         : r->Address > ipAddress_ ? "Printer Power OFF(+)"
                                                   : "Printer Power OFF(-)");
      echoGone_ = 1;
      break;
    }
  }
  if (stoppedAt != nullptr) OutputDebugStringA(stoppedAt);
  OutputDebugStringA("1 Ping Terminated ****************************************");
  IcmpCloseHandle(icmp);
  OutputDebugStringA("Thread:Start PingHandler SetEvent");
  OutputDebugStringA("Thread:Start PingHandler End");
}

void NetworkLine::EchoReplyTexts(unsigned long replies, const ICMP_ECHO_REPLY& r) const {
  char text[96];
  in_addr from;
  from.s_addr = r.Address;
  std::snprintf(text, sizeof text, "Sent icmp message to %s\n", ip_.c_str());
  OutputDebugStringA(text);
  std::snprintf(text, sizeof text, "Received %ld icmp message responses\n",
                static_cast<long>(replies));
  OutputDebugStringA(text);
  std::snprintf(text, sizeof text, "Received %d bytes from %s\n", static_cast<int>(r.DataSize),
                inet_ntoa(from));
  OutputDebugStringA(text);
  std::snprintf(text, sizeof text, "Status = %ld\n", static_cast<long>(r.Status));
  OutputDebugStringA(text);
  std::snprintf(text, sizeof text, "Roundtrip time = %ld ms\n", static_cast<long>(r.RoundTripTime));
  OutputDebugStringA(text);
  std::snprintf(text, sizeof text, "Printer IP = %s\n", ip_.c_str());
  OutputDebugStringA(text);
}

void NetworkLine::PortEvent(ports::PortEvent e, long value, const char*) {
  using ports::PortEvent;
  char text[64];
  switch (e) {
    case PortEvent::InitStart:
      std::snprintf(text, sizeof text, "g_lShareCount = %ld", value);
      OutputDebugStringA(text);
      break;
    case PortEvent::Joined: OutputDebugStringA("InitPort::g_lShareCount != 0"); break;
    case PortEvent::CheckFailed: OutputDebugStringA("Network:Check() failed"); break;
    case PortEvent::IdentityFailed: OutputDebugStringA("Network:KALDO_ID_Chick() failed"); break;
    case PortEvent::StatusBackOn:
      if (!statusBackOnTold_) OutputDebugStringA("----- Set ASB ON");
      statusBackOnTold_ = true;
      break;
    case PortEvent::StatusThreadEnd:
      OutputDebugStringA("2 Status Terminated ****************************************");
      statusBackOnTold_ = false;
      break;
    case PortEvent::StatusThreadJoined:
      OutputDebugStringA("ClosePort:Start waiting terminated");
      OutputDebugStringA("----- ClosePort:End terminated");
      break;
    case PortEvent::CheckFromPrinter:
      OutputDebugStringA(value == 201 ? "Cover Open" : value == 203 ? "Paper Empty" : "Offline");
      break;
    case PortEvent::StatusBackOffLost: OutputDebugStringA("ASB OFF"); break;
    default: break;
  }
}

void NetworkLine::RefineStatusRead(const uint8_t* bytes, int count, const escpos::PrinterFlags&,
                                   escpos::PrinterFlags&, escpos::StatusReadResult& result) {
  if (count <= 0) return;
  // "[n-bytes]" and the first 24 byte values.
  char text[16 + 24 * 4];
  int at = std::snprintf(text, sizeof text, "[%d-bytes]", count);
  for (int i = 0; i < count && i < 24 && at > 0 && at < static_cast<int>(sizeof text); ++i)
    at += std::snprintf(text + at, sizeof text - at, " %d", bytes[i]);
  OutputDebugStringA(text);
  if (result.processIdSeen || result.lastConfirmation >= 0)
    OutputDebugStringA("----- m_OutputComplemetFlag !!!");
  // The rule the read's last block matched.
  const char* rule =
      escpos::NetworkBlockText(escpos::LastNetworkBlock(bytes, static_cast<size_t>(count)));
  if (rule != nullptr) OutputDebugStringA(rule);
}
