// The channel for short text messages between the engine and a platform service layer beside
// it (a host that can show an on-screen keyboard or grant permissions).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelStreams.h"
#include "base/TavrelStringUtils.h"

namespace tavrel {

// A receive handler: the items of a message and the binary data that came with it (or nullptr);
// returns true when it handled the message.
using TMessageReceivedEvent = TDelegate<bool(const TTavrelStringList& Received, TMemoryStream* ReceivedStream)>;

// The receive handlers in subscription order.
class TMessageReceivedEventList {
 public:
  void Add(const TMessageReceivedEvent& Event) { FItems.push_back(Event); }
  // Removes the first equal entry (same object and method), if any.
  void Remove(const TMessageReceivedEvent& Event);
  bool Contains(const TMessageReceivedEvent& Event) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TMessageReceivedEvent& operator[](int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }

 private:
  std::vector<TMessageReceivedEvent> FItems;
};

// Messages are lists of strings, sent as one text with the items separated by the character of
// code 1 (an item must not contain it). On this desktop platform there is no service: sending
// only logs (when Log is set) and nothing arrives by itself; the queue and its dispatch are the
// same as where a service exists.
class TMessaging {
 public:
  TMessaging() = default;
  ~TMessaging();
  TMessaging(const TMessaging&) = delete;
  TMessaging& operator=(const TMessaging&) = delete;

  TMessageReceivedEventList& OnReceive() { return FOnReceive; }
  // When set, every sent and received message is written to the log.
  bool Log() const { return FLog; }
  void SetLog(bool Value) { FLog = Value; }

  // Sends the message of these items; nothing for no items.
  void Send(const std::vector<std::string>& Items);
  // The same; the items at the indexes in Secret (a password) are written to the log as "***".
  void Send(const std::vector<std::string>& Items, const std::vector<size_t>& Secret);

  // Queues a received message text with its optional data, as the platform layer delivers it.
  void QueueReceived(const std::string& Text, std::unique_ptr<TMemoryStream> Stream = nullptr);
  int32_t QueueCount() const { return static_cast<int32_t>(FQueue.size()); }
  // Receives every queued message, oldest first (the application update's handler where a
  // service exists).
  void DrainQueue();

  static constexpr char Separator = '\1';

 private:
  void ReceiveMessage(const std::string& Text, std::unique_ptr<TMemoryStream> Stream);

  TMessageReceivedEventList FOnReceive;
  std::deque<std::pair<std::string, std::unique_ptr<TMemoryStream>>> FQueue;
  bool FLog = false;
};

// The one channel, created on first use; nullptr after FinalizeMessaging.
TMessaging* Messaging();
// Module finalisation: frees the channel; Messaging returns nullptr from then on.
void FinalizeMessaging();

}  // namespace tavrel
