/*
 * Carries text messages between the engine and a service layer through one shared channel.
 * Received texts wait in a queue until DrainQueue passes them, oldest first, to ReceiveMessage,
 * which splits each into items and offers them to the subscribed handlers. Sending goes no further
 * than the log, and only while logging is on.
 */
#include "base/TavrelMessaging.h"

#include <algorithm>

#include "base/TavrelLog.h"

namespace tavrel {

void TMessageReceivedEventList::Remove(const TMessageReceivedEvent& Event) {
  const auto It = std::find(FItems.begin(), FItems.end(), Event);
  if (It != FItems.end()) FItems.erase(It);
}

bool TMessageReceivedEventList::Contains(const TMessageReceivedEvent& Event) const {
  return std::find(FItems.begin(), FItems.end(), Event) != FItems.end();
}

TMessaging::~TMessaging() = default;

void TMessaging::Send(const std::vector<std::string>& Items) { Send(Items, {}); }

void TMessaging::Send(const std::vector<std::string>& Items, const std::vector<size_t>& Secret) {
  if (Items.empty()) return;
  if (!FLog) return;
  std::vector<std::string> Logged = Items;
  // Masks a copy, so the caller's items stay intact; an index past the end is ignored. With three
  // items and Secret {2, 7}, only the third is logged as "***".
  for (size_t I : Secret)
    if (I < Logged.size()) Logged[I] = "***";
  LogWrite("Messaging", "Tavrel code sends a message to the service: " + ReadableString(JoinStrings(Logged, Separator)));
}

void TMessaging::QueueReceived(const std::string& Text, std::unique_ptr<TMemoryStream> Stream) {
  FQueue.emplace_back(Text, std::move(Stream));
}

void TMessaging::DrainQueue() {
  while (!FQueue.empty()) {
    std::string Text = std::move(FQueue.front().first);
    std::unique_ptr<TMemoryStream> Stream = std::move(FQueue.front().second);
    // Popped before dispatch, so a handler may queue more messages; this same loop then receives
    // them.
    FQueue.pop_front();
    ReceiveMessage(Text, std::move(Stream));
  }
}

void TMessaging::ReceiveMessage(const std::string& Text, std::unique_ptr<TMemoryStream> Stream) {
  if (FLog) LogWrite("Messaging", "Tavrel code received a message from the service: " + ReadableString(Text));
  if (Text.empty()) LogWarning("Messaging", "Tavrel code received an empty message from the service");
  const std::unique_ptr<TTavrelStringList> Items = SplitString(Text, Separator);
  bool Handled = Items->Count() > 0 && ((*Items)[0] == "permission-granted" || (*Items)[0] == "permission-cancelled");
  // Every handler subscribed when the message arrived is called, all of them, unless it
  // unsubscribes during the dispatch (then it is not called any more).
  const int32_t Count = FOnReceive.Count();
  // Iterating a copy lets handlers change the subscriptions. If A removes B and adds D while A, B,
  // C are dispatched, B is skipped, C is called and D waits for the next message.
  std::vector<TMessageReceivedEvent> Handlers;
  Handlers.reserve(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) Handlers.push_back(FOnReceive[I]);
  for (const TMessageReceivedEvent& Handler : Handlers) {
    if (!FOnReceive.Contains(Handler)) continue;
    // Handlers only borrow the stream, which is freed when this method returns.
    if (Handler(*Items, Stream.get())) Handled = true;
  }
  if (!Handled) LogWarning("Messaging", "Unhandled message from service:\r\n" + Items->Text());
}

namespace {

// Stays valid after the holder below is destroyed at exit.
bool MessagingFinalized = false;

struct TMessagingHolder {
  std::unique_ptr<TMessaging> Instance;
  ~TMessagingHolder() {
    Instance.reset();
    MessagingFinalized = true;
  }
};

TMessagingHolder& Holder() {
  static TMessagingHolder H;
  return H;
}

}  // namespace

TMessaging* Messaging() {
  // Tested before Holder(), whose static object may already be destroyed during exit.
  if (MessagingFinalized) return nullptr;
  TMessagingHolder& H = Holder();
  if (!H.Instance) H.Instance = std::make_unique<TMessaging>();
  return H.Instance.get();
}

void FinalizeMessaging() {
  if (!MessagingFinalized) Holder().Instance.reset();
  MessagingFinalized = true;
}

}  // namespace tavrel
